// A small Windows program the end-to-end checks run beside Ombrelith, for what a person does
// through the task bar and what only the window system can tell:
//   e2e_window_tool minimize TITLE   minimizes the top-level window titled TITLE
//   e2e_window_tool close TITLE      asks it to close, as the task bar's Close does
//   e2e_window_tool exstyle TITLE    prints its extended style in hex
//   e2e_window_tool dpi TITLE        prints the DPI the window is shown at
//   e2e_window_tool text TITLE       prints the texts of its controls, one a line, in UTF-8
//                                    (what a message box says)
// It exits 1 when no such window exists.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fputs("usage: e2e_window_tool minimize|close|exstyle|dpi|text TITLE\n", stderr);
    return 2;
  }
  const std::wstring command = argv[1];
  HWND window = FindWindowW(nullptr, argv[2]);
  if (!window) return 1;
  if (command == L"minimize") {
    ShowWindow(window, SW_MINIMIZE);
  } else if (command == L"close") {
    PostMessageW(window, WM_CLOSE, 0, 0);
  } else if (command == L"exstyle") {
    std::printf("0x%llx\n",
                static_cast<unsigned long long>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
  } else if (command == L"dpi") {
    std::printf("%u\n", GetDpiForWindow(window));
  } else if (command == L"text") {
    EnumChildWindows(
        window,
        [](HWND child, LPARAM) -> BOOL {
          wchar_t text[1024] = {};
          GetWindowTextW(child, text, 1024);
          char utf8[4096] = {};
          WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
          if (utf8[0]) std::printf("%s\n", utf8);
          return TRUE;
        },
        0);
  } else {
    return 2;
  }
  return 0;
}
