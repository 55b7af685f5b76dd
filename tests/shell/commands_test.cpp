// The About command, and an error escaping a command half-way.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ShellFixture.h"
#include "dialogs/AboutBox.h"
#include "dialogs/FolderDialog.h"
#include "dialogs/ProgressDialog.h"
#include "shell/MainWindow.h"
#include "ui/Application.h"
#include "ui/Screen.h"

// Each case gets its own RunInLoop pass, which ends with Terminate, so the next case starts a
// fresh Run; the four cases cross the two ways of opening the box with the two ways of closing it.
TEST_F(ShellTest, AboutGreysItsButtonWhileOpenWhicheverWayItOpensAndCloses) {
  struct Case {
    const char* what;
    bool fromButton;
    bool withOk;
  };
  const Case cases[] = {
      {"menu, OK", false, true},
      {"menu, close box", false, false},
      {"button, OK", true, true},
      {"button, close box", true, false},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // enabledWhileOpen starts true so that, if the queued action never runs, the later
    // EXPECT_FALSE fails instead of passing by default.
    bool enabledWhileOpen = true, shown = false;
    RunInLoop([&] {
      // The action is queued before the click because the click blocks in the About box's modal
      // loop; the one-shot timer fires inside that loop, while the box is up.
      Soon([&] {
        enabledWhileOpen = DuForm->AboutButton->Enabled();
        shown = AboutForm->Visible();
        if (c.withOk) {
          AboutForm->Button1->Click();
        } else {
          AboutForm->Close();
        }
      });
      if (c.fromButton) {
        DuForm->AboutButton->Click();
      } else {
        DuForm->About1->Click();
      }
      EXPECT_FALSE(AboutForm->Visible());
      EXPECT_EQ(AboutForm->ModalResult(), c.withOk ? platform::mrOk : platform::mrCancel);
    });
    EXPECT_TRUE(shown);
    EXPECT_FALSE(enabledWhileOpen);
    // Once the box has closed, the button is enabled again whichever way it was opened or closed.
    EXPECT_TRUE(DuForm->AboutButton->Enabled());
  }
}

TEST_F(ShellTest, TheAboutBoxNamesTheProgramAndItsButtonClosesIt) {
  Start();
  platform::TModalResult result = platform::mrNone;
  bool shownWithText = false;
  RunInLoop([&] {
    Soon([&] {
      shownWithText = AboutForm->Visible() && AboutForm->Caption() == "About" &&
                      AboutForm->Label1->Caption() == "Ombrelith Ver.1.0";
      AboutForm->Button1->Click();
    });
    // ShowModal is called directly, not through a command, and returns the result that Button1's
    // click sets.
    result = AboutForm->ShowModal();
  });
  EXPECT_TRUE(shownWithText);
  EXPECT_EQ(result, platform::mrOk);
  EXPECT_FALSE(AboutForm->Visible());
}

TEST_F(ShellTest, AnErrorInsideTheScanIsReportedAndLeavesTheWindowUsable) {
  MakeFile("f", 10);
  Start();
  RunInLoop([&] {
    // The progress dialog's folder name fails while the scan is being prepared.
    WaitForm->FolderPathSource = []() -> std::string {
      throw platform::Exception("folder name unavailable");
    };
    Soon([&] {
      SelForm->PrimeFolder(data_.string());
      SelForm->OkButton->Click();
    });
    // GuardedCall turns the escaping exception into a report, which the exception hook set up in
    // SetUp records in reports_; the checks after it see the command's half-done state undone.
    platform::GuardedCall([] { DuForm->Open1->Click(); });
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0], "folder name unavailable");
    EXPECT_FALSE(DuForm->Busy);
    EXPECT_FALSE(DuForm->Scanning);
    EXPECT_TRUE(DuForm->File1->Enabled());
    EXPECT_TRUE(DuForm->OpenButton1->Enabled());
    EXPECT_FALSE(WaitForm->Visible());
    EXPECT_EQ(platform::Screen->Cursor(), platform::crDefault);

    // The program goes on: the next Open scans, and the window closes.
    WaitForm->FolderPathSource = [] { return DuForm->FolderPath; };
    // FolderPathSource is restored first, so this Open prepares and scans as usual.
    OpenWith(data_.string());
    EXPECT_NE(DuForm->Root, nullptr);
    DuForm->Close();
    EXPECT_TRUE(platform::Application->Terminated());
  });
}

TEST_F(ShellTest, AVanishedRememberedFolderStillOpensTheDialog) {
  const auto gone = MakeFolder("kept/gone");
  Settings().WriteString("Path", Held(gone));
  std::filesystem::remove_all(gone);
  Start();
  std::string offered;
  std::string shownFirst;
  RunInLoop([&] {
    Soon([&] {
      // The dialog is up at once; the nearest readable parent opens when its listing answers.
      shownFirst = SelForm->SelectedFolder();
      // Waits at most 4000 rounds of 5 ms (about 20 s) for the listing, pumping messages so its
      // answer can arrive.
      for (int i = 0; i < 4000 && SelForm->DirectoryListBox1->ListingPending(); ++i) {
        platform::Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      offered = SelForm->SelectedFolder();
      SelForm->Button2->Click();
    });
    DuForm->OpenButton1->Click();
  });
  EXPECT_FALSE(shownFirst.empty());
  // The offered folder is compared without a trailing separator, unlike the Held form.
  EXPECT_EQ(offered, (data_ / "kept").string());
  EXPECT_TRUE(DuForm->OpenButton1->Enabled());
  EXPECT_TRUE(reports_.empty());
}

TEST_F(ShellTest, APressOnTheChartWithNoTreeRunsTheOpenCommand) {
  MakeFile("f", 10);
  Start();
  bool dialogShown = false;
  RunInLoop([&] {
    Soon([&] {
      dialogShown = SelForm->Visible();
      SelForm->PrimeFolder(data_.string());
      SelForm->OkButton->Click();
    });
    // With no tree, a press anywhere on the chart runs Open, whose dialog the queued action
    // answers.
    DuForm->PaintBox1->OnMouseDown(DuForm->PaintBox1, platform::mbLeft, 0, 200, 200);
  });
  EXPECT_TRUE(dialogShown);
  ASSERT_NE(DuForm->Root, nullptr);
  // FolderPath is stored with its trailing separator, as Held gives it.
  EXPECT_EQ(DuForm->FolderPath, Held(data_));
}
