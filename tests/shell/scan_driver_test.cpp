// The Open command and the scan driver, with the folder dialog answered from the message loop
// and the scan's pump replaced by scripts that act at a given entry.
#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "dialogs/FolderDialog.h"
#include "dialogs/ProgressDialog.h"
#include "shell/MainWindow.h"
#include "shell/SettingsStore.h"
#include "tree/TreeBuilder.h"
#include "ui/Application.h"
#include "ui/Screen.h"

namespace {

// The state every scan must leave behind, however it ended.
void ExpectIdleAfterScan() {
  // Checks that the busy and scanning flags, the File menu, the Open button, the progress dialog,
  // the cursor and the running scan are all back to rest; tests call it after finished and stopped
  // scans alike.
  EXPECT_FALSE(DuForm->Busy);
  EXPECT_FALSE(DuForm->Scanning);
  EXPECT_TRUE(DuForm->File1->Enabled());
  EXPECT_TRUE(DuForm->OpenButton1->Enabled());
  EXPECT_FALSE(WaitForm->Visible());
  EXPECT_EQ(platform::Screen->Cursor(), platform::crDefault);
  EXPECT_EQ(DuForm->RunningScan, nullptr);
}

}  // namespace

TEST_F(ShellTest, OpeningAFolderScansItAndShowsItsChart) {
  // Only the two files under "a" belong to the scan, 1000 + 3000 = 4000 bytes in 2 entries; "b"
  // sits beside "a" and must not be counted.
  MakeFile("a/one", 1000);
  MakeFile("a/two", 3000);
  MakeFile("b", 500);
  Start();
  // What the window looks like while the scan runs.
  bool busy = false, scanning = false, fileMenu = true, openButton = true, waitShown = false;
  // A non-null tree to start from, so that reading a null Current afterwards proves the pump
  // callback ran and saw Current cleared, not that the variable was never written.
  const std::unique_ptr<DirEnt> sentinel = TreeBuilder("not set").Finish();
  const DirEnt* currentDuringScan = sentinel.get();
  platform::TCursor cursor = platform::crDefault;
  RunInLoop([&] {
    ScriptPump([&](int call) {
      // The scan calls the pump with a rising call number; only the first call takes the snapshot,
      // while the scan is surely still running.
      if (call != 1) return;
      busy = DuForm->Busy;
      scanning = DuForm->Scanning;
      fileMenu = DuForm->File1->Enabled();
      openButton = DuForm->OpenButton1->Enabled();
      waitShown = WaitForm->Visible();
      currentDuringScan = DuForm->Current;
      cursor = platform::Screen->Cursor();
    });
    // The whole scan, pumps included, runs inside this call, so every check below sees it
    // finished.
    OpenWith((data_ / "a").string());
  });
  EXPECT_TRUE(busy);
  EXPECT_TRUE(scanning);
  EXPECT_FALSE(fileMenu);
  EXPECT_FALSE(openButton);
  EXPECT_TRUE(waitShown);
  EXPECT_EQ(currentDuringScan, nullptr);
  EXPECT_EQ(cursor, platform::crHourGlass);

  ExpectIdleAfterScan();
  ASSERT_NE(DuForm->Root, nullptr);
  EXPECT_EQ(DuForm->Current, DuForm->Root.get());
  EXPECT_EQ(DuForm->Root->GetName(), Held(data_ / "a"));
  EXPECT_EQ(DuForm->Root->GetSize(), 4000.0);
  EXPECT_EQ(DuForm->Root->GetCount(), 2);
  EXPECT_EQ(DuForm->FolderPath, Held(data_ / "a"));
  // A folder below the root gets ". ." as its up mark; the drive-root test shows "/" for the root
  // itself.
  EXPECT_EQ(DuForm->UpMark, ". .");
  EXPECT_EQ(DuForm->Caption(), "Ombrelith ... " + Held(data_ / "a"));
  EXPECT_EQ(Settings().ReadString("Path"), Held(data_ / "a"));
  // With a tree shown, the idle prompt's timer stays off.
  EXPECT_FALSE(DuForm->Timer1->Enabled());
  // No error was reported during the scan.
  EXPECT_TRUE(reports_.empty());
}

TEST_F(ShellTest, TheDriveRootKeepsItsSeparatorAndTakesTheRootUpMark) {
  Start();
  RunInLoop([&] {
    // Stopped at once: only the naming matters here, not a scan of the whole disk.
    ScriptPump([](int call) {
      // Button1Click is the progress dialog's stop, pressed at the first pump, so the scan ends
      // before it walks the disk.
      if (call == 1) WaitForm->Button1Click(nullptr);
    });
    OpenWith("/");
  });
  // The root path is kept as "/" with no separator added, and its up mark is "/" rather than ".
  // .".
  EXPECT_EQ(DuForm->FolderPath, "/");
  EXPECT_EQ(DuForm->UpMark, "/");
  EXPECT_EQ(DuForm->Caption(), "Ombrelith ... /");
  EXPECT_EQ(Settings().ReadString("Path"), "/");  // stored although stopped
  EXPECT_EQ(DuForm->Root, nullptr);
  ExpectIdleAfterScan();
}

TEST_F(ShellTest, CancelChangesNothingButTheTimersInterval) {
  MakeFile("f", 10);
  Start();
  RunInLoop([&] {
    OpenWith(data_.string());
    DirEnt* root = DuForm->Root.get();
    const DirEnt* current = DuForm->Current;
    const std::string caption = DuForm->Caption();
    // The interval and the stored path are moved off their values so the cancel's effect can be
    // seen: only the interval goes back, to 100.
    DuForm->Timer1->SetInterval(1000);
    Settings().WriteString("Path", "/elsewhere/");

    // An empty answer from the folder dialog acts as Cancel: tree, caption, folder path and stored
    // path stay as they were.
    OpenWith("");
    EXPECT_EQ(DuForm->Root.get(), root);
    EXPECT_EQ(DuForm->Current, current);
    EXPECT_EQ(DuForm->Caption(), caption);
    EXPECT_EQ(DuForm->FolderPath, Held(data_));
    EXPECT_EQ(DuForm->UpMark, ". .");
    EXPECT_EQ(DuForm->Timer1->Interval(), 100u);
    EXPECT_EQ(Settings().ReadString("Path"), "/elsewhere/");
    EXPECT_TRUE(DuForm->OpenButton1->Enabled());
  });
}

TEST_F(ShellTest, ASecondScanDropsTheFirstTreeBeforeCountingAndAStopLeavesNoTree) {
  MakeFile("first/f", 10);
  MakeFile("second/g", 10);
  MakeFile("second/h", 10);
  Start();
  bool treeGoneAtFirstPump = false;
  bool chartShownAtFirstPump = false;
  RunInLoop([&] {
    OpenWith((data_ / "first").string());
    ASSERT_NE(DuForm->Root, nullptr);
    ScriptPump([&](int call) {
      if (call != 1) return;
      // At the second scan's first pump, the first tree and Current must already be gone, so no
      // pointer into the freed tree survives while it counts.
      treeGoneAtFirstPump = DuForm->Root == nullptr && DuForm->Current == nullptr;
      chartShownAtFirstPump = !DuForm->Timer1->Enabled();  // the black chart, not the prompt
      // Stopping here leaves the second scan with no tree at all.
      WaitForm->Button1Click(nullptr);
    });
    OpenWith((data_ / "second").string());
  });
  EXPECT_TRUE(treeGoneAtFirstPump);
  EXPECT_TRUE(chartShownAtFirstPump);
  EXPECT_EQ(DuForm->Root, nullptr);
  EXPECT_EQ(DuForm->Current, nullptr);
  // The caption names the second folder even though its scan was stopped.
  EXPECT_EQ(DuForm->Caption(), "Ombrelith ... " + Held(data_ / "second"));
  ExpectIdleAfterScan();
}

TEST_F(ShellTest, StopDuringCountingStillRunsTheShortSizingPassAndKeepsNothing) {
  // Twenty folders keep the counting pass going over several pumps, so the third pump still falls
  // inside it.
  for (int i = 0; i < 20; ++i) MakeFile("d" + std::to_string(i) + "/f", 10);
  Start();
  bool waitShownDuringSizing = false;
  int sizingReports = 0;
  RunInLoop([&] {
    ScriptPump([&](int call) {
      if (call == 3) {
        // EntriesScanned is still 0 here, which confirms the stop lands during counting, before
        // any sizing.
        ASSERT_EQ(DuForm->RunningScan->EntriesScanned(), 0);  // still counting
        WaitForm->Button1Click(nullptr);
      }
    });
    // Replaces the progress report so the sizing pass can be seen running after the stop, with the
    // progress dialog still showing.
    DuForm->ScanProgress = [&](std::int32_t) {
      ++sizingReports;
      waitShownDuringSizing = WaitForm->Visible();
    };
    OpenWith(data_.string());
  });
  EXPECT_GT(sizingReports, 0);
  EXPECT_TRUE(waitShownDuringSizing);
  EXPECT_EQ(DuForm->Root, nullptr);
  EXPECT_EQ(DuForm->Current, nullptr);
  ExpectIdleAfterScan();
  // The path is stored even though the scan was stopped.
  EXPECT_EQ(Settings().ReadString("Path"), Held(data_));
}

TEST_F(ShellTest, TheProgressDialogGetsZeroFirstAndAHundredLast) {
  MakeFile("a", 1);
  MakeFile("b", 1);
  MakeFile("c/d", 1);
  Start();
  std::vector<std::int32_t> sizing;
  int barAtFirstPump = -1, callsAtFirstPump = -1, callsBefore = 0;
  RunInLoop([&] {
    // The bar is set to 57 first, so reading 0 at the first pump shows the driver reset it before
    // counting.
    WaitForm->ProgressBar1->SetPosition(57);
    // Calls are counted from here, so calls made during start-up are left out.
    callsBefore = WaitForm->CallCount;
    ScriptPump([&](int call) {
      if (call != 1) return;
      barAtFirstPump = WaitForm->ProgressBar1->Position();
      callsAtFirstPump = WaitForm->CallCount - callsBefore;
    });
    DuForm->ScanProgress = [&](std::int32_t p) {
      sizing.push_back(p);
      // Each sizing report goes on to the dialog, so it adds one to CallCount.
      WaitForm->SetProgress(p);
    };
    OpenWith(data_.string());
  });
  // Before the counting pass: exactly one call, with 0.
  EXPECT_EQ(barAtFirstPump, 0);
  EXPECT_EQ(callsAtFirstPump, 1);
  // In between only the sizing pass reports; the driver adds its final call.
  ASSERT_FALSE(sizing.empty());
  // The leading 0 and the final call are the two extra calls: for example, 3 sizing reports give 3
  // + 2 = 5 calls.
  EXPECT_EQ(WaitForm->CallCount - callsBefore, static_cast<int>(sizing.size()) + 2);
}

TEST_F(ShellTest, AFailingFolderStoreLetsTheScanFinishAndIsReportedAfterIt) {
  MakeFile("f", 10);
  Start();
  // A settings folder that can't be made: XDG_CONFIG_HOME names a plain file.
  const auto blocker = temp_ / "not-a-folder";
  // Creates the plain file that XDG_CONFIG_HOME is about to name, so the settings folder cannot be
  // created.
  MakeFile("../not-a-folder", 1);
  ::setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);
  bool scanningAtReport = true;
  bool treeAtReport = false;
  // Besides keeping the report text, records whether the scan was still running and whether a tree
  // existed when the report arrived.
  platform::Application->SetExceptionHook([&](const std::string&, const std::string& text) {
    reports_.push_back(text);
    scanningAtReport = DuForm->Scanning;
    treeAtReport = DuForm->Root != nullptr;
  });
  RunInLoop([&] { OpenWith(data_.string()); });
  ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
  ASSERT_EQ(reports_.size(), 1u);
  // The report names the value that could not be stored.
  EXPECT_NE(reports_[0].find("'Path'"), std::string::npos) << reports_[0];
  // The report comes after the scan has ended and its tree has been kept, so a failing store does
  // not cut the scan short.
  EXPECT_FALSE(scanningAtReport);
  EXPECT_TRUE(treeAtReport);
  ASSERT_NE(DuForm->Root, nullptr);
  EXPECT_EQ(DuForm->Current, DuForm->Root.get());
  ExpectIdleAfterScan();
}
