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

namespace {

// Writes to `out` when it leads somewhere: wide text to a console, the bytes as they are to a
// file or a pipe. False when there is nothing to write to or the write failed.
bool WriteTo(HANDLE out, const std::string& text, const std::wstring& wide) {
  if (!out || out == INVALID_HANDLE_VALUE) return false;
  DWORD mode = 0, written = 0;
  if (::GetConsoleMode(out, &mode))
    return ::WriteConsoleW(out, wide.c_str(), static_cast<DWORD>(wide.size()), &written, nullptr);
  if (::GetFileType(out) == FILE_TYPE_UNKNOWN) return false;
  return ::WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size();
}

}  // namespace

void TellUser(const std::string& text, bool error) {
  const std::wstring wide = win32::WidenText(text);
  // A window program has no console of its own. It writes where its starter pointed its
  // standard handles (a redirection, a pipe), else to the console it was started from, and
  // with neither (started from Explorer) it shows the text.
  if (WriteTo(::GetStdHandle(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE), text, wide)) return;
  if (::AttachConsole(ATTACH_PARENT_PROCESS)) {
    HANDLE out = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    const bool written = WriteTo(out, text, wide);
    if (out != INVALID_HANDLE_VALUE) ::CloseHandle(out);
    ::FreeConsole();
    if (written) return;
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
