/*
 * POSIX command-line helpers: the arguments after the program name, messages flushed at once to
 * stdout or stderr, and a path's kind as stat reports it, which follows links.
 */
#include "os/CommandLine.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

void TellUser(const std::string& text, bool error) {
  std::FILE* stream = error ? stderr : stdout;
  std::fputs(text.c_str(), stream);
  std::fflush(stream);
}

// On kNothing, `why` holds the system's error text or the reason below; on success it is left as
// it was.
PathKind KindOfPath(const std::string& path, std::string& why) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    why = std::strerror(errno);
    return PathKind::kNothing;
  }
  if (S_ISDIR(st.st_mode)) return PathKind::kFolder;
  if (S_ISREG(st.st_mode)) return PathKind::kFile;
  why = "neither a folder nor a file";
  return PathKind::kNothing;
}

}  // namespace platform
