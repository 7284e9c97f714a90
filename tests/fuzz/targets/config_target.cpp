// libFuzzer target: the BOOK.CFG reader on any file, read into a program
// over the headless console and compared with the model of the format.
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

// The book's files in a directory of their own. The current directory is
// left alone: libFuzzer's corpus and crash paths may be relative to it.
class BookDirectory final : public ph::BookSource {
 public:
  int Open(ph::TextFile& file, std::string_view name, bool regular_only) override {
    return file.Open(dir_.File(name), regular_only);
  }
  std::string Path(std::string_view name) const { return dir_.File(name); }

 private:
  ph::test::TempDir dir_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static BookDirectory book;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::FILE* f = std::fopen(book.Path("BOOK.CFG").c_str(), "wb");
  Require(f != nullptr, "cannot write BOOK.CFG");
  Require(std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fclose(f) == 0, "cannot write");
  auto rig = std::make_unique<ph::test::Rig>();
  rig->tk.SoundOn = 1;
  rig->shell.UseSource(book, book.Path(""));
  try {
    rig->shell.ReadBookConfig();
  } catch (const ph::ProgramExit& end) {
    Require(false, "the configuration reader ended the program");
  }
  const char* problem = ph::fuzz::CheckConfig(rig->program, ph::fuzz::ConfigModel(bytes));
  Require(problem == nullptr, problem ? problem : "");
  return 0;
}
