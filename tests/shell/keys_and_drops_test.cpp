// The keyboard on the main window and its dialogs (Escape, the menus' shortcuts, the keys that
// go up the chart) and folders dropped on the main window. Keys and drops enter through the
// form's KeyDown and DropFiles, where each backend hands over what the user pressed or dropped.
#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "dialogs/AboutBox.h"
#include "dialogs/FolderDialog.h"
#include "shell/MainWindow.h"
#include "ui/Application.h"

namespace {

// The sub-folder of `folder` held as `path`.
const DirEnt* SubFolder(const DirEnt& folder, const std::string& path) {
  for (std::int32_t i = 0; i < folder.GetCount(); ++i) {
    const ObjEnt* entry = folder.GetEntry(i);
    if (!entry->IsFile() && entry->GetName() == path) return static_cast<const DirEnt*>(entry);
  }
  return nullptr;
}

}  // namespace

TEST_F(ShellTest, EscapeDismissesTheAboutBoxAndTheFolderDialog) {
  Start();
  bool aboutShown = false, selShown = false;
  platform::TModalResult about = platform::mrNone;
  RunInLoop([&] {
    Soon([&] {
      aboutShown = AboutForm->Visible();
      AboutForm->KeyDown(platform::vkEscape, 0);
    });
    about = AboutForm->ShowModal();
    Soon([&] {
      selShown = SelForm->Visible();
      SelForm->KeyDown(platform::vkEscape, 0);
    });
    DuForm->Open1Click(nullptr);
  });
  EXPECT_TRUE(aboutShown);
  EXPECT_NE(about, platform::mrNone);
  EXPECT_FALSE(AboutForm->Visible());
  EXPECT_TRUE(selShown);
  EXPECT_EQ(SelForm->ModalResult(), platform::mrCancel);
  EXPECT_FALSE(SelForm->Visible());
  EXPECT_EQ(DuForm->Root, nullptr);  // a cancelled Open scans nothing
}

TEST_F(ShellTest, BackspaceAndAltLeftGoUpTheChartAndCtrlOOpens) {
  MakeFile("top/mid/low/f", 100);
  MakeFile("top/g", 100);
  Start();
  const std::string top = Held(data_ / "top");
  const std::string mid = Held(data_ / "top" / "mid");
  const std::string low = Held(data_ / "top" / "mid" / "low");
  bool dialogShown = false, dialogWithNoTree = false;
  RunInLoop([&] {
    // With no tree the keys do nothing (a press on the chart would open the dialog).
    bool inStep = true;
    Soon([&] {
      if (!inStep || !SelForm->Visible()) return;
      dialogWithNoTree = true;
      SelForm->Button2->Click();
    });
    DuForm->KeyDown(platform::vkBack, 0);
    inStep = false;
    EXPECT_EQ(DuForm->Root, nullptr);
    OpenWith(top);
    ASSERT_NE(DuForm->Root, nullptr);
    const DirEnt* midEnt = SubFolder(*DuForm->Root, mid);
    ASSERT_NE(midEnt, nullptr);
    DuForm->Current = SubFolder(*midEnt, low);
    ASSERT_NE(DuForm->Current, nullptr);

    EXPECT_TRUE(DuForm->KeyDown(platform::vkBack, 0));
    EXPECT_EQ(DuForm->Current, midEnt);
    EXPECT_EQ(DuForm->Caption(), "Ombrelith ... " + mid);
    EXPECT_TRUE(DuForm->KeyDown(platform::vkLeft, platform::ssAlt));
    EXPECT_EQ(DuForm->Current, DuForm->Root.get());
    EXPECT_EQ(DuForm->Caption(), "Ombrelith ... " + top);
    // At the scanned folder there is nothing above to show.
    DuForm->KeyDown(platform::vkBack, 0);
    EXPECT_EQ(DuForm->Current, DuForm->Root.get());
    // Left without Alt and Alt with Backspace are not the way up.
    DuForm->Current = midEnt;
    EXPECT_FALSE(DuForm->KeyDown(platform::vkLeft, 0));
    EXPECT_FALSE(DuForm->KeyDown(platform::vkBack, platform::ssAlt));
    EXPECT_EQ(DuForm->Current, midEnt);

    Soon([&] {
      dialogShown = SelForm->Visible();
      SelForm->Button2->Click();
    });
    EXPECT_TRUE(DuForm->KeyDown('O', platform::ssCtrl));
  });
  EXPECT_TRUE(dialogShown);
  EXPECT_FALSE(dialogWithNoTree);
  EXPECT_TRUE(reports_.empty());
}

TEST_F(ShellTest, ADropScansTheFirstFolderAndIsRefusedDuringAScan) {
  MakeFile("first/a", 1000);
  MakeFile("second/b", 1000);
  MakeFile("not a folder", 10);
  Start();
  const std::string first = Held(data_ / "first");
  bool droppedDuringScan = false;
  RunInLoop([&] {
    ScriptPump([&](int call) {
      if (call != 1) return;
      // A second drop while this scan runs is refused: it starts nothing nested.
      DuForm->DropFiles({(data_ / "second").string()});
      droppedDuringScan = true;
    });
    DuForm->DropFiles({(data_ / "not a folder").string(), (data_ / "first").string(),
                       (data_ / "second").string()});
  });
  EXPECT_TRUE(droppedDuringScan);
  ASSERT_NE(DuForm->Root, nullptr);
  EXPECT_EQ(DuForm->Root->GetName(), first);
  EXPECT_EQ(DuForm->Current, DuForm->Root.get());
  EXPECT_EQ(DuForm->Caption(), "Ombrelith ... " + first);
  EXPECT_EQ(DuForm->FolderPath, first);  // remembered as a folder chosen through Open is
  EXPECT_FALSE(DuForm->Busy);
  EXPECT_TRUE(reports_.empty());

  // A drop of something that is not there names it, and leaves the chart as it was.
  const std::string gone = (data_ / "gone").string();
  RunInLoop([&] { DuForm->DropFiles({gone}); });
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find(gone), std::string::npos) << reports_[0];
  EXPECT_EQ(DuForm->Root->GetName(), first);
}
