// The Windows entry point. Its arguments (the instance, the previous instance, the command
// line and the show state) are not used, so the handle type is only declared.
#include "shell/Startup.h"

struct HINSTANCE__;

extern "C" int WinMain(HINSTANCE__*, HINSTANCE__*, char*, int) {
  return RunProgram();
}
