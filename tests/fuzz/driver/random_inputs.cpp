// Runs a libFuzzer target (LLVMFuzzerTestOneInput) on seeded random inputs,
// so that a build without libFuzzer runs it briefly as a test. Inputs are
// rich in the bytes the readers and the decoder treat specially.
// Usage: TARGET ITERATIONS [SEED]
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

constexpr std::string_view kSpecial = "\r\n\x1a\x1b[O;~$^@<?M0123456789ACDFHPZmq \t\xff\xc3\xa9";

std::vector<std::uint8_t> RandomInput(std::mt19937& rng) {
  std::size_t size = rng() % 8 == 0 ? rng() % 4096 : rng() % 160;
  std::vector<std::uint8_t> input(size);
  for (std::uint8_t& byte : input)
    byte = rng() % 4 == 0 ? static_cast<std::uint8_t>(rng()) : static_cast<std::uint8_t>(kSpecial[rng() % kSpecial.size()]);
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long iterations = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000;
  unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 20261220u;
  std::mt19937 rng(seed);
  for (unsigned long i = 0; i < iterations; ++i) {
    std::vector<std::uint8_t> input = RandomInput(rng);
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  std::printf("%s: %lu random inputs passed\n", argv[0], iterations);
  return 0;
}
