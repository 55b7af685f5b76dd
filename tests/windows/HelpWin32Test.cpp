// The help seam over the system's HTML Help: the help file beside the executable opens in a
// window titled with the project's title and CloseHelpWindows closes it; a missing file, or a name
// with a folder in it, shows nothing. Needs a display (Xvfb under Wine).
#include <gtest/gtest.h>
#include <windows.h>

#include "ui/Help.h"

namespace {

HWND HelpWindow() {
  return FindWindowW(nullptr, L"Ombrelith Help");
}

// Lets the help window's messages run until `done` holds, for up to `ms`: a generous deadline,
// since the help control loads slowly under Wine on a busy machine.
template <class Pred>
bool PumpUntil(Pred done, int ms = 30000) {
  for (int waited = 0; waited < ms; waited += 20) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (done()) return true;
    Sleep(20);
  }
  return done();
}

TEST(Help, OpensTheFileBesideTheExecutableAndClosesAll) {
  platform::HelpSession session;

  ASSERT_EQ(HelpWindow(), nullptr);
  EXPECT_TRUE(platform::OpenHelpFile("Ombrelith.chm"));
  EXPECT_TRUE(PumpUntil([] { return HelpWindow() != nullptr; })) << "no help window";

  platform::CloseHelpWindows();
  EXPECT_TRUE(PumpUntil([] { return HelpWindow() == nullptr; })) << "help window stays open";
}

TEST(Help, MissingOrFolderNamedFilesShowNothing) {
  for (const char* name : {"Missing.chm", "..\\Ombrelith.chm", "sub\\Ombrelith.chm", ""}) {
    EXPECT_FALSE(platform::OpenHelpFile(name)) << name;
  }
  EXPECT_FALSE(platform::OpenHelpFile(nullptr));
  EXPECT_FALSE(PumpUntil([] { return HelpWindow() != nullptr; }, 300));
}

}  // namespace
