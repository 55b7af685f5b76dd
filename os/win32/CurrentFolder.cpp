// The process's working folder on Windows, read as wide text and given in the program's
// 8-bit text, without a trailing separator unless it is a drive root.
#include <string>
#include <system_error>

#include "os/Paths.h"
#include "os/win32/Handles.h"
#include "os/win32/WideText.h"

namespace platform {

std::string CurrentFolder() {
  std::wstring folder(::GetCurrentDirectoryW(0, nullptr), L'\0');
  const DWORD n = ::GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
  if (n == 0 || n >= folder.size())
    throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(),
                            "GetCurrentDirectoryW");
  folder.resize(n);
  if (folder.starts_with(L"\\\\?\\UNC\\"))
    folder = L"\\\\" + folder.substr(8);
  else if (folder.starts_with(L"\\\\?\\"))
    folder = folder.substr(4);
  while (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
  return win32::NarrowText(folder);
}

}  // namespace platform
