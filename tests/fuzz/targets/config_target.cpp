// libFuzzer target: the BOOK.CFG reader on any file, read into a program
// over the headless console and compared with the model of the format.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "fuzz/config_model.h"
#include "fuzz/targets/fuzz_check.h"
#include "support/program_rig.h"

namespace {

using ph::fuzz::Require;

// The book directory, made once and made current.
void EnterBookDirectory() {
  static const bool entered = [] {
    static ph::test::TempDir dir;
    return ::chdir(dir.Path().c_str()) == 0;
  }();
  Require(entered, "no book directory");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EnterBookDirectory();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::FILE* f = std::fopen("BOOK.CFG", "wb");
  Require(f != nullptr, "cannot write BOOK.CFG");
  Require(std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fclose(f) == 0, "cannot write");
  auto rig = std::make_unique<ph::test::Rig>();
  rig->tk.SoundOn = 1;
  try {
    rig->shell.ReadBookConfig();
  } catch (const ph::ProgramExit& end) {
    Require(false, "the configuration reader ended the program");
  }
  const char* problem = ph::fuzz::CheckConfig(rig->program, ph::fuzz::ConfigModel(bytes));
  Require(problem == nullptr, problem ? problem : "");
  return 0;
}
