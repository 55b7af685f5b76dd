// The Windows entry point. The command line is read again as wide text (ProgramArguments),
// so WinMain's own arguments are not used and the handle type is only declared.
#include "os/CommandLine.h"
#include "shell/Startup.h"

struct HINSTANCE__;

extern "C" int WinMain(HINSTANCE__*, HINSTANCE__*, char*, int) {
  return RunProgram(platform::ProgramArguments(0, nullptr));
}
