// The Qt help window on the compiled help file, driven through the help seam as the main window
// drives it. Runs with QT_QPA_PLATFORM=offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <fstream>
#include <memory>
#include <vector>

#include "TempFolder.h"
#include "ui/Help.h"
#include "ui/qt/HelpViewer.h"

namespace {

using platform::qt::HelpViewer;

// `topLevelWidgets` still lists hidden windows until they are deleted, so an empty result means
// the help windows were destroyed, not just closed.
std::vector<HelpViewer*> HelpWindows() {
  std::vector<HelpViewer*> windows;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* viewer = dynamic_cast<HelpViewer*>(widget)) windows.push_back(viewer);
  return windows;
}

// Where the link to `href` lies in the browser's viewport, scrolled into view.
QPoint LinkPosition(QTextBrowser* browser, const QString& href) {
  // Walks every text fragment of every block and compares the href exactly as written in the page,
  // e.g. "chart.html", not as a resolved URL.
  for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.charFormat().isAnchor() || fragment.charFormat().anchorHref() != href) continue;
      QTextCursor cursor(browser->document());
      // One past the fragment's start puts the cursor inside the link text, so the centre of its
      // rectangle lands on the link after `ensureCursorVisible` has scrolled it into view.
      cursor.setPosition(fragment.position() + 1);
      browser->setTextCursor(cursor);
      browser->ensureCursorVisible();
      return browser->cursorRect(cursor).center();
    }
  }
  // Callers treat a negative x as "no such link".
  return {-1, -1};
}

// Defined before the fixture's tests so that it runs while no QApplication exists.
TEST(HelpWithoutApplication, ShowsNothingAndDoesNotFail) {
  // Without an application, opening help must report false rather than make one, and closing must
  // cope with there being no windows.
  ASSERT_EQ(QCoreApplication::instance(), nullptr);
  EXPECT_FALSE(platform::OpenHelpFile(OMBRELITH_HELP_FILE));
  EXPECT_NO_THROW(platform::CloseHelpWindows());
}

class HelpViewerTest : public ::testing::Test {
 protected:
  // A single QApplication serves the whole suite; its argc and argv are static because Qt needs
  // them to outlive the application.
  static void SetUpTestSuite() { app_ = std::make_unique<QApplication>(argc_, argv_); }
  static void TearDownTestSuite() { app_.reset(); }

  // Deleted-later windows are flushed here so the next test's `HelpWindows` does not count them.
  void TearDown() override {
    platform::CloseHelpWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  static bool ShowHelp(const char* file) { return platform::OpenHelpFile(file); }

  static inline int argc_ = 1;
  static inline char name_[] = "help_viewer_test";
  static inline char* argv_[] = {name_, nullptr};
  static inline std::unique_ptr<QApplication> app_;
};

TEST_F(HelpViewerTest, DefaultTopicOpensInOneTitledWindow) {
  EXPECT_TRUE(ShowHelp(OMBRELITH_HELP_FILE));
  std::vector<HelpViewer*> windows = HelpWindows();
  ASSERT_EQ(windows.size(), 1u);
  HelpViewer* viewer = windows.front();
  EXPECT_TRUE(viewer->isVisible());
  EXPECT_EQ(viewer->windowTitle(), "Ombrelith Help");
  EXPECT_EQ(viewer->Browser()->source().path(), "/index.html");
  EXPECT_TRUE(viewer->Browser()->toPlainText().contains(
      "Ombrelith shows where the disk space inside a folder goes"));

  // Asking again reuses the window and brings back the default topic.
  viewer->Browser()->setSource(HelpViewer::UrlOf("/menu.html"));
  EXPECT_TRUE(ShowHelp(OMBRELITH_HELP_FILE));
  EXPECT_EQ(HelpWindows().size(), 1u);
  EXPECT_EQ(viewer->Browser()->source().path(), "/index.html");
}

TEST_F(HelpViewerTest, ClickingALinkShowsTheLinkedPageFromTheFile) {
  ASSERT_TRUE(ShowHelp(OMBRELITH_HELP_FILE));
  ASSERT_EQ(HelpWindows().size(), 1u);
  HelpViewer* viewer = HelpWindows().front();
  // Link positions and clicks need a laid-out, exposed window.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer));
  QTextBrowser* browser = viewer->Browser();

  const QPoint link = LinkPosition(browser, "chart.html");
  ASSERT_GE(link.x(), 0) << "no link to chart.html on the default topic";
  QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, link);
  EXPECT_EQ(browser->source().path(), "/chart.html");
  EXPECT_TRUE(browser->toPlainText().contains("Bands and columns"));
  // On failure the page text is printed to show what was shown instead.
  EXPECT_TRUE(browser->toPlainText().contains("name : size"))
      << browser->toPlainText().toStdString();

  // The page's relative link back leads home again.
  const QPoint back = LinkPosition(browser, "index.html");
  ASSERT_GE(back.x(), 0);
  QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, back);
  EXPECT_EQ(browser->source().path(), "/index.html");
}

TEST_F(HelpViewerTest, PagesLoadTheirStyleSheetFromTheFile) {
  ASSERT_TRUE(ShowHelp(OMBRELITH_HELP_FILE));
  QTextBrowser* browser = HelpWindows().front()->Browser();
  // The document keeps what it loaded while laying out the page.
  const QVariant sheet =
      browser->document()->resource(QTextDocument::StyleSheetResource, QUrl("chm:/help.css"));
  EXPECT_TRUE(sheet.toByteArray().contains("font-family"));
  // Nothing outside the file is read, however a page names it.
  EXPECT_FALSE(
      browser->loadResource(QTextDocument::HtmlResource, QUrl("file:///etc/hostname")).isValid());
  // An invalid QVariant means the browser refused the resource: here a name missing from the help
  // file, above a `file:` URL outside it.
  EXPECT_FALSE(
      browser->loadResource(QTextDocument::HtmlResource, QUrl("chm:/missing.html")).isValid());
}

TEST_F(HelpViewerTest, CloseAllClosesAndDeletesEveryHelpWindow) {
  ASSERT_TRUE(ShowHelp(OMBRELITH_HELP_FILE));
  ASSERT_EQ(HelpWindows().size(), 1u);
  platform::CloseHelpWindows();
  // Closing may schedule deletion, so posted deletes are flushed before checking the windows are
  // gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(HelpWindows().empty());

  // A window the user closed is gone too, and the next request opens a new one.
  ASSERT_TRUE(ShowHelp(OMBRELITH_HELP_FILE));
  // This mimics the user closing the window rather than the program doing it.
  HelpWindows().front()->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(HelpWindows().empty());
  EXPECT_TRUE(ShowHelp(OMBRELITH_HELP_FILE));
  EXPECT_EQ(HelpWindows().size(), 1u);
}

TEST_F(HelpViewerTest, MissingOrUnreadableFileOpensNothing) {
  TempFolder folder;
  // The inputs are 4096 bytes of 'g', an empty file, the real help file's first 1024 bytes, a path
  // that does not exist, a directory, an empty name and a null pointer.
  const std::string garbage = folder.Write("garbage.chm", std::string(4096, 'g')).string();
  const std::string empty = folder.Write("empty.chm", "").string();
  std::string head(1024, '\0');
  std::ifstream(OMBRELITH_HELP_FILE, std::ios::binary).read(head.data(), head.size());
  const std::string truncated = folder.Write("truncated.chm", head).string();
  const std::string missing = (folder.Path() / "Ombrelith.chm").string();
  const std::string directory = folder.Path().string();
  for (const char* file : {missing.c_str(), garbage.c_str(), empty.c_str(), truncated.c_str(),
                           directory.c_str(), "", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(file ? file : "(null)");
    bool result = true;
    // `result` starts true, so a throw that skips the assignment also fails the check below.
    EXPECT_NO_THROW(result = ShowHelp(file));
    EXPECT_FALSE(result);
    EXPECT_TRUE(HelpWindows().empty());
  }
}

}  // namespace
