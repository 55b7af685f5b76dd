// The POSIX entry point: the command line goes to RunProgram as it is.
#include "os/CommandLine.h"
#include "shell/Startup.h"

int main(int argc, char** argv) {
  return RunProgram(platform::ProgramArguments(argc, argv));
}
