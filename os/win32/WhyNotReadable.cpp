/*
 * Explains why a folder could not be listed by trying the listing again with a wildcard search. If
 * the folder lists now, the failure is said to have been passing. Otherwise the reason is the
 * system's message for the error, narrowed to the program's text, or "error" and the number when
 * the system gives no message.
 */
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "os/FileSystem.h"
#include "os/win32/WideText.h"

namespace platform {

std::string WhyNotReadable(const std::string& path) {
  std::wstring pattern = win32::ExtendedPath(path);
  // The separator is added only when missing, so "C:\a" and "C:\a\" both become the pattern
  // "\\?\C:\a\*".
  if (!pattern.empty() && pattern.back() != L'\\') pattern.push_back(L'\\');
  pattern.push_back(L'*');
  WIN32_FIND_DATAW data;
  HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                   nullptr, 0);
  if (find != INVALID_HANDLE_VALUE) {
    ::FindClose(find);
    return "it could not be read at the time of the scan";
  }
  // Read right after the failed search, before any other call can replace the error.
  const DWORD error = ::GetLastError();
  wchar_t* message = nullptr;
  ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<LPWSTR>(&message), 0, nullptr);
  std::string why = message ? win32::NarrowText(message) : "error " + std::to_string(error);
  if (message) ::LocalFree(message);
  // System messages end in a period and a CR LF pair; all of them are stripped from the end, so
  // "Access is denied.\r\n" becomes "Access is denied".
  while (!why.empty() && (why.back() == '\n' || why.back() == '\r' || why.back() == '.'))
    why.pop_back();
  return why;
}

}  // namespace platform
