#include "os/CommandLine.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <shellapi.h>

#include "os/win32/WideText.h"

namespace platform {

std::vector<std::string> ProgramArguments(int, char**) {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (!words) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(win32::NarrowText(words[i]));
  ::LocalFree(words);
  return arguments;
}

void TellUser(const std::string& text, bool error) {
  const std::wstring wide = win32::WidenText(text);
  // A window program has no console of its own: it writes to the one it was started from, if
  // any, and otherwise shows the text.
  if (::AttachConsole(ATTACH_PARENT_PROCESS)) {
    HANDLE out = ::GetStdHandle(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD written = 0;
    if (out && out != INVALID_HANDLE_VALUE &&
        ::WriteConsoleW(out, wide.c_str(), static_cast<DWORD>(wide.size()), &written, nullptr)) {
      ::FreeConsole();
      return;
    }
    // Redirected to a file or a pipe: the bytes as they are.
    DWORD done = 0;
    if (out && out != INVALID_HANDLE_VALUE)
      ::WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
    ::FreeConsole();
    if (done == text.size()) return;
  }
  ::MessageBoxW(nullptr, wide.c_str(), L"Ombrelith",
                MB_OK | (error ? MB_ICONERROR : MB_ICONINFORMATION));
}

PathKind KindOfPath(const std::string& path, std::string& why) {
  const DWORD attributes = ::GetFileAttributesW(win32::ExtendedPath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    wchar_t* message = nullptr;
    ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<LPWSTR>(&message), 0, nullptr);
    why = message ? win32::NarrowText(message) : "error " + std::to_string(error);
    if (message) ::LocalFree(message);
    while (!why.empty() && (why.back() == '\n' || why.back() == '\r' || why.back() == '.'))
      why.pop_back();
    return PathKind::kNothing;
  }
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::kFolder : PathKind::kFile;
}

}  // namespace platform
