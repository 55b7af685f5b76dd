// The directory list, the drive selector, the label shortening and the mount-table reading.
#include <gtest/gtest.h>

#include <QComboBox>
#include <filesystem>
#include <memory>

#include "DialogTesting.h"
#include "os/Drives.h"
#include "ui/FileCtrl.h"

namespace dialogs_test {
namespace {

// The label is the list's DirLabel and the combo's DirList is the list, so changing the folder or
// the drive updates the other two controls.
constexpr const char* kControlsForm = R"({
  "Name": "Controls", "ClientWidth": 400, "ClientHeight": 300,
  "Components": [
    {"Kind": "TLabel", "Name": "Shown", "Left": 0, "Top": 0, "Width": 390, "Height": 20,
     "AutoSize": false},
    {"Kind": "TDirectoryListBox", "Name": "Dirs", "Left": 0, "Top": 30, "Width": 390,
     "Height": 150, "DirLabel": "Shown", "ItemHeight": 16},
    {"Kind": "TDriveComboBox", "Name": "Drives", "Left": 0, "Top": 200, "Width": 200,
     "Height": 20, "DirList": "Dirs"}
  ]})";

class ControlsForm : public platform::TForm {
 public:
  // The file controls are registered before the description is loaded, because the description
  // names their kinds. The creation event runs only after all components exist.
  explicit ControlsForm(ControlsForm*& self) : TForm(self) {
    platform::RegisterFileControls();
    LoadDescriptionText(kControlsForm, "controls test form");
    DoCreate();
  }
  ~ControlsForm() override { DoDestroy(); }
};

class FileControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<ControlsForm>(ref);
    dirs = &form->Component<platform::TDirectoryListBox>("Dirs");
    drives = &form->Component<platform::TDriveComboBox>("Drives");
    label = &form->Component<platform::TLabel>("Shown");
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const auto& line : dirs->Lines()) t.push_back(line.Text);
    return t;
  }

  // `tree` is declared before `form`, so it is destroyed after it: the form and its controls are
  // gone before the folders are removed.
  TempTree tree;
  ControlsForm* ref = nullptr;
  std::unique_ptr<ControlsForm> form;
  platform::TDirectoryListBox* dirs = nullptr;
  platform::TDriveComboBox* drives = nullptr;
  platform::TLabel* label = nullptr;
};

TEST_F(FileControlsTest, TheListShowsThePathThenTheSortedSubFoldersAndLinksToFolders) {
  const std::string top = tree.Folder("top");
  tree.Folder("top/zeta");
  tree.Folder("top/Alpha beta");
  tree.Folder("top/mid");
  tree.File("top/a file");
  // A link to a folder is listed, so the user can go through it; links to a file or to
  // nothing are not.
  std::filesystem::create_directory_symlink(tree.Root() / "top" / "zeta",
                                            tree.Root() / "top" / "link to zeta");
  // The link to a file and the link to a missing target are both left out of `expected`.
  std::filesystem::create_symlink(tree.Root() / "top" / "a file", tree.Root() / "top" / "lf");
  std::filesystem::create_symlink(tree.Root() / "top" / "gone", tree.Root() / "top" / "ld");
  dirs->SetDirectory(top);

  std::vector<std::string> expected{"/"};
  for (const auto& part : std::filesystem::path(top).relative_path()) expected.push_back(part);
  const int pathLines = static_cast<int>(expected.size());
  for (const char* sub : {"Alpha beta", "link to zeta", "mid", "zeta"}) expected.push_back(sub);
  EXPECT_EQ(Texts(), expected);
  EXPECT_EQ(dirs->PathLineCount(), pathLines);
  EXPECT_EQ(dirs->ItemIndex(), pathLines - 1);  // the current folder is highlighted
  EXPECT_EQ(dirs->LineFolder(0), "/");
  EXPECT_EQ(dirs->LineFolder(pathLines - 2), tree.Root().string());
  EXPECT_EQ(dirs->LineFolder(pathLines), top + "/Alpha beta");
  for (const auto& line : dirs->Lines()) EXPECT_NE(line.Glyph, nullptr);

  // Line pathLines + 1 is "link to zeta"; Directory keeps the link's own path, not the path of
  // zeta.
  dirs->OpenLine(pathLines + 1);  // through the link: the chosen path, its target's content
  EXPECT_EQ(dirs->Directory(), top + "/link to zeta");
  dirs->OpenLine(pathLines - 1);  // back to top

  // Back at `top`, line pathLines - 2 is the tree's root again, and the label follows the list.
  dirs->OpenLine(pathLines - 2);  // up to the parent
  EXPECT_EQ(dirs->Directory(), tree.Root().string());
  EXPECT_EQ(label->Caption(), tree.Root().string());
}

// "." and ".." parts, doubled separators and a trailing one are resolved on the path's bytes:
// a name outside ASCII, in UTF-8 or not, comes back as it is.
TEST_F(FileControlsTest, PathsAreResolvedOnTheirBytes) {
  const std::string top = tree.Folder("top");
  tree.Folder("top/na\xC3\xAFve dir");
  tree.Folder("top/latin\xE9");
  // "/./" is dropped, ".." removes the part before it and the trailing separator goes, leaving
  // top/latin followed by the raw byte.
  dirs->SetDirectory(top + "/./na\xC3\xAFve dir/../latin\xE9/");
  EXPECT_EQ(dirs->Directory(), top + "/latin\xE9");
  dirs->SetDirectory(top + "//na\xC3\xAFve dir");
  EXPECT_EQ(dirs->Directory(), top + "/na\xC3\xAFve dir");
}

// The error names the path that failed. After both a missing folder and a file are refused, the
// folder, the lines and the label are as they were.
TEST_F(FileControlsTest, AFolderThatCantBeOpenedRaisesAndChangesNothing) {
  const std::string here = tree.Folder("here");
  dirs->SetDirectory(here);
  const auto lines = Texts();
  const std::string missing = tree.Root().string() + "/not there";
  try {
    dirs->SetDirectory(missing);
    FAIL() << "no exception";
  } catch (const platform::Exception& e) {
    EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
  }
  tree.File("a file");
  EXPECT_THROW(dirs->SetDirectory(tree.Root().string() + "/a file"), platform::Exception);
  EXPECT_EQ(dirs->Directory(), here);
  EXPECT_EQ(Texts(), lines);
  EXPECT_EQ(label->Caption(), here);
}

TEST_F(FileControlsTest, ChoosingADriveOpensItOrReportsAndStays) {
  const std::string mounted = tree.Folder("mounted");
  const std::string gone = tree.Root().string() + "/unplugged/";
  // Roots carry a trailing separator. "mounted/inside" lies under both "/" and mounted/, and the
  // longer root, mounted/, is chosen.
  drives->SetDrives({"/", mounted + "/", gone});
  dirs->SetDirectory(tree.Folder("mounted/inside"));
  EXPECT_EQ(drives->Drive(), mounted + "/");  // the longest root that holds the folder

  auto* combo = static_cast<QComboBox*>(WidgetOf(*drives));
  emit combo->activated(0);  // the user picks "/"
  EXPECT_EQ(dirs->Directory(), "/");
  EXPECT_EQ(drives->ItemIndex(), 0);

  // Installed only here, so that only the failing choice's report is collected.
  ReportRecorder reports;
  combo->setCurrentIndex(2);
  emit combo->activated(2);
  ASSERT_EQ(reports.messages.size(), 1u);
  EXPECT_NE(reports.messages[0].find(gone), std::string::npos) << reports.messages[0];
  EXPECT_EQ(dirs->Directory(), "/");
  EXPECT_EQ(drives->ItemIndex(), 0);
  EXPECT_EQ(combo->currentIndex(), 0);
}

TEST(ShortenPathTest, DropsLeadingFoldersAfterTheRootUntilItFits) {
  // Width is measured as a byte count, so a path fits when its length is at most `width`. For
  // example, "/aa/bb/cc/dd" is 12 long. At 11, "/.../bb/cc/dd" (13) is still too long, and
  // "/.../cc/dd" (10) fits.
  const auto chars = [](const std::string& s) { return static_cast<int>(s.size()); };
  const struct {
    std::string path;
    int width;
    std::string shown;
  } cases[] = {
      {"/aa/bb/cc/dd", 12, "/aa/bb/cc/dd"},  // fits
      {"/aa/bb/cc/dd", 13, "/aa/bb/cc/dd"},
      {"/aa/bb/cc/dd", 11, "/.../cc/dd"},
      {"/aaaa/bb/cc/dd", 13, "/.../bb/cc/dd"},
      {"/aa/bb/cc/dd", 3, "/.../dd"},  // the last folder stays, whatever the width
      {"/abcdefgh", 3, "/abcdefgh"},   // nothing to drop
      {"/", 0, "/"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::ShortenPathForWidth(c.path, c.width, chars), c.shown)
        << c.path << " in " << c.width;
}

TEST(DrivesTest, TheMountTableGivesRootFirstWithoutPseudoFileSystems) {
  // Root comes first although /home precedes it, the duplicate /home appears once, "\040" becomes
  // a space and every entry ends in '/'. The sysfs, proc, cgroup2, autofs, overlay and devpts
  // entries and the tmpfs under /proc are left out, while the tmpfs at /run stays.
  const char* table =
      "sysfs /sys sysfs rw 0 0\n"
      "proc /proc proc rw 0 0\n"
      "/dev/sda2 /home ext4 rw 0 0\n"
      "/dev/sda1 / ext4 rw 0 0\n"
      "tmpfs /proc/acpi tmpfs ro 0 0\n"
      "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
      "systemd-1 /proc/sys/fs/binfmt_misc autofs rw 0 0\n"
      "/dev/sdb1 /media/usb\\040stick vfat rw 0 0\n"
      "overlay /var/lib/containers/x/merged overlay rw 0 0\n"
      "devpts /dev/pts devpts rw 0 0\n"
      "/dev/sda2 /home ext4 rw 0 0\n"
      "tmpfs /run tmpfs rw 0 0\n"
      "\n";
  EXPECT_EQ(platform::DrivesFromMountTable(table),
            (std::vector<std::string>{"/", "/home/", "/media/usb stick/", "/run/"}));
  // An overlay mounted at / still yields the root.
  EXPECT_EQ(platform::DrivesFromMountTable("overlay / overlay rw 0 0\n"),
            std::vector<std::string>{"/"});
}

TEST(DrivesTest, TheSystemsDrivesStartAtRootAndLeaveOutProc) {
  const std::vector<std::string> drives = platform::ListDrives();
  ASSERT_FALSE(drives.empty());
  EXPECT_EQ(drives.front(), "/");
  for (const std::string& d : drives) {
    EXPECT_EQ(d.back(), '/') << d;
    // rfind(prefix, 0) returns 0 only when `d` starts with that prefix.
    EXPECT_NE(d.rfind("/proc/", 0), 0u) << d;
    EXPECT_NE(d.rfind("/sys/", 0), 0u) << d;
  }
}

}  // namespace
}  // namespace dialogs_test
