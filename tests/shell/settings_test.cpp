// The settings store's load and save rules, seen through the main window.
#include <gtest/gtest.h>

#include <algorithm>

#include "ShellFixture.h"
#include "shell/MainWindow.h"
#include "shell/SettingsStore.h"
#include "ui/Application.h"
#include "ui/Screen.h"

TEST_F(ShellTest, PlacementLoadsWhatIsStoredAndSkipsWhatIsMissing) {
  // One placement case: store writes the values before start-up, and a null store means the key is
  // never created.
  struct Case {
    const char* what;
    std::function<void(platform::TRegistry&)> store;
    int left, top, width;  // expected; width -1: the designed width
  };
  const Case cases[] = {
      {"no key", nullptr, 0, 0, -1},
      {"only Width", [](platform::TRegistry& r) { r.WriteInteger("Width", 640); }, 0, 0, 640},
      {"negative Left",
       [](platform::TRegistry& r) {
         r.WriteInteger("Left", -300);
         r.WriteInteger("Top", 25);
       },
       -300, 25, -1},
      // Sizes that make no usable window are not applied; the rest of the placement is.
      {"Width 0",
       [](platform::TRegistry& r) {
         r.WriteInteger("Left", 30);
         r.WriteInteger("Width", 0);
       },
       30, 0, -1},
      {"negative Width", [](platform::TRegistry& r) { r.WriteInteger("Width", -640); }, 0, 0, -1},
      {"Width ffffffff", [](platform::TRegistry& r) { r.WriteInteger("Width", -1); }, 0, 0, -1},
      {"both sizes 7fffffff",
       [](platform::TRegistry& r) {
         r.WriteInteger("Width", 0x7fffffff);
         r.WriteInteger("Height", 0x7fffffff);
       },
       0, 0, -1},
      // Below the smallest usable window (no chart, no menu), or beyond the work area.
      {"Width 1, Height 1",
       [](platform::TRegistry& r) {
         r.WriteInteger("Width", 1);
         r.WriteInteger("Height", 1);
       },
       0, 0, -1},
      {"wider than the work area",
       [](platform::TRegistry& r) {
         // The widest work area plus one: with a single 1920-wide work area, 1921 is stored and
         // rejected.
         int widest = 0;
         for (const platform::TRect& a : platform::Screen->WorkAreas())
           widest = std::max(widest, a.Width());
         r.WriteInteger("Width", widest + 1);
       },
       0, 0, -1},
      // A position that leaves the title bar on no monitor goes back to the designed one.
      {"right of every monitor",
       [](platform::TRegistry& r) {
         int right = 0;
         for (const platform::TRect& m : platform::Screen->Monitors())
           right = std::max(right, m.Right);
         // The left edge lies 10 pixels right of the rightmost monitor, so Left and Top fall back
         // to 0, 0 while the stored width of 640 is still applied.
         r.WriteInteger("Left", right + 10);
         r.WriteInteger("Top", 40);
         r.WriteInteger("Width", 640);
       },
       0, 0, 640},
      {"above every monitor", [](platform::TRegistry& r) { r.WriteInteger("Top", -5000); }, 0, 0,
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty config folder, so values from an earlier case or its Stop
    // never carry over.
    std::filesystem::remove_all(config_);
    std::filesystem::create_directories(config_);
    if (c.store) c.store(Settings());
    Start();
    EXPECT_EQ(DuForm->Left(), c.left);
    // The whole window is taller than its client area, so the frame and menu are present.
    EXPECT_GT(DuForm->Height(), DuForm->ClientHeight());
    EXPECT_EQ(DuForm->Top(), c.top);
    if (c.width < 0) {
      // 538 is the designed client width, the same value a first start shows.
      EXPECT_EQ(DuForm->ClientWidth(), 538);
    } else {
      EXPECT_EQ(DuForm->Width(), c.width);
    }
    EXPECT_TRUE(reports_.empty());
    // Loading never creates the key.
    if (!c.store) {
      EXPECT_FALSE(std::filesystem::exists(config_ / "Halvardyn" / "Ombrelith.reg"));
    }
    Stop();
  }
}

TEST_F(ShellTest, AnEmptyStoredPathLeavesFolderPathEmpty) {
  Settings().WriteString("Path", "");
  Start();
  EXPECT_EQ(DuForm->FolderPath, "");
  EXPECT_TRUE(reports_.empty());
}

TEST_F(ShellTest, ALeftStoredAsAStringIsReportedByNameAndSkipsTheRestOfTheLoad) {
  // Left is read before Width and Path, so its type error stops the load before either is applied.
  Settings().WriteString("Left", "100");
  Settings().WriteInteger("Width", 700);
  Settings().WriteString("Path", "/kept/out/");
  Start();
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find("'Left'"), std::string::npos) << reports_[0];
  // Width 700 was not applied, and the Path below stays unloaded.
  EXPECT_NE(DuForm->Width(), 700);
  EXPECT_EQ(DuForm->FolderPath, "");
  // Start-up went on: the window is complete.
  EXPECT_EQ(DuForm->Caption(), "Ombrelith");
  EXPECT_NE(DuForm->PaintBox1, nullptr);
}

TEST_F(ShellTest, ClosingMaximizedKeepsTheStoredPlacementAndNormalStoresTheCurrentOne) {
  Settings().WriteInteger("Left", 7);
  Settings().WriteInteger("Width", 600);
  Start();
  // Closing while maximized writes nothing: the stored Left 7 and Width 600 remain and Height is
  // never added.
  DuForm->SetWindowState(platform::wsMaximized);
  Stop();
  EXPECT_EQ(Settings().ReadInteger("Left"), 7);
  EXPECT_EQ(Settings().ReadInteger("Width"), 600);
  EXPECT_FALSE(Settings().ValueExists("Height"));

  Start();
  // A negative Left is stored as it is, once the window is in its normal state.
  DuForm->SetLeft(-40);
  DuForm->SetTop(30);
  const int width = DuForm->Width(), height = DuForm->Height();
  Stop();
  EXPECT_EQ(Settings().ReadInteger("Left"), -40);
  EXPECT_EQ(Settings().ReadInteger("Top"), 30);
  EXPECT_EQ(Settings().ReadInteger("Width"), width);
  EXPECT_EQ(Settings().ReadInteger("Height"), height);
}
