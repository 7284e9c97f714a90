#include "shell/shell.h"

namespace ph {

ProgramExit Program::Run() {
  try {
    printer.Prepare();
    shell.Run();
  } catch (const ProgramExit& end) {
    return end;
  }
}

ProgramExit Program::RunText(const std::string& path) {
  try {
    printer.Prepare();
    shell.RunSingleText(path);
  } catch (const ProgramExit& end) {
    return end;
  }
}

}  // namespace ph
