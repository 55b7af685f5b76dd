// What the program was started with, and the way back to the user who started it. POSIX
// takes main's arguments as the bytes they are; Windows reads its own command line as wide
// text, so any name arrives whole, in the program's 8-bit text. Text for the user (--help,
// an error in the arguments) goes to the terminal the program was started from; a Windows
// program started from Explorer has none and shows it in a message box instead.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The arguments after the program's own name. `argc` and `argv` are main's (ignored on
// Windows).
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Writes `text` to standard output, or to standard error when `error` is set.
void TellUser(const std::string& text, bool error);

// What a path names, and when it names nothing usable, why (the system's words).
enum class PathKind { kFolder, kFile, kNothing };
PathKind KindOfPath(const std::string& path, std::string& why);

}  // namespace platform
