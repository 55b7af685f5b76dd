// Text and path conversion for the wide calls.
#include "os/win32/WideText.h"

#include <system_error>

#include "os/win32/Handles.h"

namespace platform::win32 {

std::wstring WidenText(std::string_view text) {
  // Empty input returns at once, since a zero length would make the conversion call fail rather
  // than return zero.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // The first call, with no buffer, returns the count of wide characters needed; the second fills
  // exactly that many. The length is passed explicitly, so no terminator is counted or written.
  const int n = ::MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), n);
  return wide;
}

std::string NarrowText(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int n = ::WideCharToMultiByte(CP_ACP, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, text.data(), size, narrow.data(), n, nullptr, nullptr);
  return narrow;
}

namespace {

// True when `path` needs no help from the system: "X:\" followed by backslash-separated
// names, none of them "." or "..".
bool PlainlyFull(std::wstring_view path) {
  const bool drive = path.size() >= 3 && path[1] == L':' && path[2] == L'\\';
  // Paths beginning "\\?" are not taken as plain UNC paths, so they go to the system for a full
  // path.
  const bool unc = path.size() >= 3 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'?';
  if (!drive && !unc) return false;
  if (path.find(L'/') != std::wstring_view::npos) return false;
  std::size_t start = 0;
  // The test is "<=" so the last part after the final separator is checked too. A trailing
  // separator leaves an empty last part, which passes. For "C:\a\..\b" the parts are "C:", "a",
  // "..", and ".." returns false.
  while (start <= path.size()) {
    std::size_t end = path.find(L'\\', start);
    if (end == std::wstring_view::npos) end = path.size();
    const std::wstring_view part = path.substr(start, end - start);
    if (part == L"." || part == L"..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

std::wstring ExtendedPath(std::string_view path) {
  std::wstring wide = WidenText(path);
  if (wide.starts_with(L"\\\\?\\")) return wide;
  if (!PlainlyFull(wide)) {
    // With no buffer the call returns the size needed including the terminator; the second call
    // returns the length written without it, which the resize then keeps.
    const DWORD n = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (n == 0)
      throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(),
                              "GetFullPathNameW");
    std::wstring full(n, L'\0');
    const DWORD written = ::GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
    full.resize(written);
    // The system drops a trailing separator of a folder path: keep it, callers append to it.
    if (!wide.empty() && (wide.back() == L'\\' || wide.back() == L'/') && !full.empty() &&
        full.back() != L'\\')
      full.push_back(L'\\');
    wide = std::move(full);
  }
  // For example, "\\srv\share\a" drops its two leading backslashes and becomes
  // "\\?\UNC\srv\share\a".
  if (wide.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + wide.substr(2);
  return L"\\\\?\\" + wide;
}

}  // namespace platform::win32
