// The folder dialog brought forward by a click on the main window it disables: it becomes the
// active window again, and it is not left above every other program's windows (WS_EX_TOPMOST),
// neither after the click nor once it has been closed and opened again.
#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "dialogs/FolderDialog.h"
#include "shell/MainWindow.h"

#include <windows.h>

namespace {

struct Seen {
  LONG_PTR shownStyle = -1, forwardStyle = -1;
  bool mainDisabled = false, dialogActive = false;
};

// Clicks the disabled main window as the system reports it (WM_SETCURSOR with HTERROR for a
// press), notes the dialog's state, then cancels the dialog.
void ClickMainThenCancel(Seen& seen) {
  HWND main = FindWindowW(L"OmbrelithForm", L"Ombrelith");
  HWND dialog = FindWindowW(L"OmbrelithForm", L"Select Folder");
  ASSERT_NE(main, nullptr);
  ASSERT_NE(dialog, nullptr);
  seen.shownStyle = GetWindowLongPtrW(dialog, GWL_EXSTYLE);
  seen.mainDisabled = !IsWindowEnabled(main);
  SetActiveWindow(main);  // as the user's click on it would try
  SendMessageW(main, WM_SETCURSOR, reinterpret_cast<WPARAM>(main),
               MAKELPARAM(HTERROR, WM_LBUTTONDOWN));
  seen.forwardStyle = GetWindowLongPtrW(dialog, GWL_EXSTYLE);
  seen.dialogActive = GetActiveWindow() == dialog;
  SelForm->Button2->Click();
}

}  // namespace

TEST_F(ShellTest, AClickOnTheDisabledMainWindowBringsTheFolderDialogForwardNotTopmost) {
  Start();
  Seen rounds[2];
  RunInLoop([&] {
    for (Seen& seen : rounds) {
      Soon([&seen] { ClickMainThenCancel(seen); });
      DuForm->Open1Click(nullptr);
    }
  });
  for (const Seen& seen : rounds) {
    EXPECT_TRUE(seen.mainDisabled);
    EXPECT_TRUE(seen.dialogActive);
    EXPECT_EQ(seen.shownStyle & WS_EX_TOPMOST, 0) << std::hex << seen.shownStyle;
    EXPECT_EQ(seen.forwardStyle & WS_EX_TOPMOST, 0) << std::hex << seen.forwardStyle;
  }
}
