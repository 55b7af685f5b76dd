// Path conventions in one place: the separator, what a drive root is, and how an entry's path
// is joined to its folder's. A folder path held by the program always ends in the separator.
#pragma once

#include <string>
#include <string_view>

namespace platform {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// True for a folder path that names a drive root: "/" on POSIX, "X:\" on Windows (the
// character before the trailing separator is a colon).
bool IsDriveRoot(std::string_view folderPath);

// `path` with one separator appended unless it already ends in one.
std::string AppendSeparator(std::string path);

// The path of entry `name` in the folder `folderPath` (which ends in the separator): the two
// joined as they are, no separator added.
std::string JoinPath(std::string_view folderPath, std::string_view name);

// True when `path` is a symbolic link whose target is a folder. The scan never follows links,
// but the folder dialog lists them so a user can go through them (/bin on many systems).
bool IsLinkToFolder(const std::string& path);

// The order in which the folder dialog lists names: case-blind on Windows, where "big" comes
// before "ProgramData" (names differing only in case then by their bytes); by bytes on POSIX.
bool FolderNameLess(std::string_view a, std::string_view b);

// The process's working folder as 8-bit text; throws std::system_error when it can't be read.
std::string CurrentFolder();

// The full form of the folder path `path`, worked out on the text alone so that every name
// keeps its bytes: a relative path is taken from CurrentFolder(), "." and empty parts are
// dropped, ".." removes the part before it (never the root), and the result has no trailing
// separator unless it is a root ("/", "C:\", "\\server\share\"). Windows also takes "/" as a
// separator.
std::string FullFolderPath(std::string_view path);

}  // namespace platform
