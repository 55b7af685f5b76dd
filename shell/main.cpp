// The POSIX entry point: the program takes no arguments.
#include "shell/Startup.h"

int main() {
  return RunProgram();
}
