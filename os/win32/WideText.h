// The program's 8-bit text (the ANSI code page, UTF-8 under the manifest) to and from the
// system's wide text, and the extended form of a path that the wide calls take past 260
// characters. Every wide call of os/win32 goes through these.
#pragma once

#include <string>
#include <string_view>

namespace platform::win32 {

std::wstring WidenText(std::string_view text);
std::string NarrowText(std::wstring_view text);

// `path` (a full path held by the program, a trailing separator allowed) as the wide calls
// take it without a length limit: "C:\a\b" becomes "\\?\C:\a\b", "\\server\share\a" becomes
// "\\?\UNC\server\share\a". A path that is not plainly full (relative, with "/", "." or ".."
// parts) is made full by the system first; one already in the extended form is kept.
std::wstring ExtendedPath(std::string_view path);

}  // namespace platform::win32
