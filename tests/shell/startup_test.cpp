// Start-up order, the first state of the main window, and closing it.
#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "dialogs/AboutBox.h"
#include "dialogs/FolderDialog.h"
#include "dialogs/ProgressDialog.h"
#include "shell/MainWindow.h"
#include "shell/SettingsStore.h"
#include "shell/Startup.h"
#include "ui/Application.h"

TEST_F(ShellTest, FirstStartShowsTheDesignedWindowWithNoTreeAndNoFolder) {
  Start();
  // Without a stored key the window takes its designed placement: 0, 0 with a 538 x 531 client
  // area.
  EXPECT_EQ(platform::Application->MainForm(), DuForm);
  EXPECT_EQ(DuForm->Caption(), "Ombrelith");
  EXPECT_EQ(DuForm->Left(), 0);
  EXPECT_EQ(DuForm->Top(), 0);
  EXPECT_EQ(DuForm->ClientWidth(), 538);
  EXPECT_EQ(DuForm->ClientHeight(), 531);
  EXPECT_EQ(DuForm->Root, nullptr);
  EXPECT_EQ(DuForm->Current, nullptr);
  EXPECT_FALSE(DuForm->Busy);
  EXPECT_FALSE(DuForm->Scanning);
  EXPECT_EQ(DuForm->UpMark, "");
  EXPECT_EQ(DuForm->FolderPath, "");
  EXPECT_EQ(DuForm->PromptState, 0);
  EXPECT_TRUE(reports_.empty());
  // The dialogs exist, hidden.
  ASSERT_NE(SelForm, nullptr);
  ASSERT_NE(AboutForm, nullptr);
  ASSERT_NE(WaitForm, nullptr);
  EXPECT_FALSE(SelForm->Visible());
  EXPECT_FALSE(AboutForm->Visible());
  EXPECT_FALSE(WaitForm->Visible());

  // The first paint finds no tree and starts the idle prompt's timer.
  RunInLoop([] { DuForm->Refresh(); });
  EXPECT_TRUE(DuForm->Timer1->Enabled());
}

TEST_F(ShellTest, StoredPathReachesFolderPathThoughFormCreateRunsBeforeTheFields) {
  Settings().WriteString("Path", "/some/where/");
  Start();
  // The stored path reaches FolderPath, but no scan runs, so UpMark stays empty.
  EXPECT_EQ(DuForm->FolderPath, "/some/where/");
  EXPECT_EQ(DuForm->UpMark, "");
}

TEST_F(ShellTest, CloseWithATreeDeletesItEndsTheLoopAndStoresThePlacement) {
  MakeFile("a/f", 100);
  Start();
  RunInLoop([&] {
    OpenWith(data_.string());
    ASSERT_NE(DuForm->Root, nullptr);
    // Moved so that the stored Left can be checked against the current placement.
    DuForm->SetLeft(12);
    // Exit ends the loop and frees the tree at once, inside the loop.
    DuForm->Exit1Click(nullptr);
    EXPECT_TRUE(platform::Application->Terminated());
    EXPECT_EQ(DuForm->Root, nullptr);
    EXPECT_EQ(DuForm->Current, nullptr);
  });
  const int width = DuForm->Width();
  Stop();
  EXPECT_EQ(Settings().ReadInteger("Left"), 12);
  EXPECT_EQ(Settings().ReadInteger("Width"), width);
  // The stored path is the folder that was scanned.
  EXPECT_EQ(Settings().ReadString("Path"), Held(data_));
  EXPECT_TRUE(reports_.empty());
}

TEST_F(ShellTest, ClosingMinimizedStoresThePlacementItIsRestoredTo) {
  Start();
  RunInLoop([] {
    DuForm->SetLeft(40);
    DuForm->SetTop(30);
    DuForm->SetWidth(600);
    DuForm->SetHeight(500);
    // The values written on close are the ones set before minimizing, not the minimized window's.
    DuForm->SetWindowState(platform::wsMinimized);
    DuForm->Close();
  });
  Stop();
  EXPECT_EQ(Settings().ReadInteger("Left"), 40);
  EXPECT_EQ(Settings().ReadInteger("Top"), 30);
  EXPECT_EQ(Settings().ReadInteger("Width"), 600);
  EXPECT_EQ(Settings().ReadInteger("Height"), 500);
}

TEST_F(ShellTest, TheMainWindowKeepsItsMenuToolbarAndSomeChartWhenSizedDown) {
  Start();
  // The least height leaves room for the toolbar and at least 100 more pixels.
  const int least = DuForm->MinHeight();
  EXPECT_GT(least, DuForm->ToolBar1->Height() + 100);
  // Asking for a size of 1 x 1 is clamped to the window's minimum size.
  DuForm->SetWidth(1);
  DuForm->SetHeight(1);
  EXPECT_EQ(DuForm->Width(), DuForm->MinWidth());
  EXPECT_EQ(DuForm->Height(), least);
  EXPECT_GE(DuForm->ClientWidth(), 200);
  EXPECT_GE(DuForm->PaintBox1->Height(), 100);
  Stop();
}

TEST_F(ShellTest, CloseWithoutATreeEndsTheLoop) {
  Start();
  RunInLoop([] {
    DuForm->Close();
    EXPECT_TRUE(platform::Application->Terminated());
  });
}

TEST_F(ShellTest, CloseDuringAScanBecomesAStopAndASecondCloseSucceeds) {
  // Thirty folders keep the scan running past its fifth pump.
  for (int i = 0; i < 30; ++i) MakeFile("d" + std::to_string(i) + "/f", 10);
  Start();
  bool terminatedByFirstClose = true;
  bool stoppedAfterClose = false;
  RunInLoop([&] {
    ScriptPump([&](int call) {
      if (call == 5) {
        // A Close during a scan only asks the scan to stop; the loop keeps running.
        DuForm->Close();
        terminatedByFirstClose = platform::Application->Terminated();
        stoppedAfterClose = DuForm->RunningScan && DuForm->RunningScan->StopRequested();
      }
    });
    OpenWith(data_.string());
    EXPECT_FALSE(platform::Application->Terminated());
    // Once the scan is over, the second Close ends the loop.
    DuForm->Close();
    EXPECT_TRUE(platform::Application->Terminated());
  });
  EXPECT_FALSE(terminatedByFirstClose);
  EXPECT_TRUE(stoppedAfterClose);
  EXPECT_EQ(DuForm->Root, nullptr);
  EXPECT_EQ(DuForm->RunningScan, nullptr);
  EXPECT_FALSE(DuForm->Scanning);
}

// The whole program as its entry point runs it: it starts, runs its loop and returns 0 when the
// main window is closed from within the loop.
TEST_F(ShellTest, TheProgramRunsUntilTheMainWindowClosesAndReturnsZero) {
  bool sawWindows = false;
  // Soon runs the callback once the program's loop is going, so the window is closed from within
  // it.
  Soon([&] {
    sawWindows = DuForm && SelForm && AboutForm && WaitForm && DuForm->Visible();
    DuForm->Close();
  });
  // Runs the program with no arguments; it returns 0 once the main window is closed.
  EXPECT_EQ(RunProgram({}), 0);
  EXPECT_TRUE(sawWindows);
  // The windows are gone and the placement was stored on the way out.
  EXPECT_EQ(platform::Application->MainForm(), nullptr);
  // Height is only written when the placement is stored, so its presence shows the store happened
  // on the way out.
  EXPECT_TRUE(Settings().ValueExists("Height"));
}
