// The application object: CreateForm's order, the main form and Run, exceptions during
// creation, ProcessMessages' throttling.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <chrono>
#include <thread>

#include "TestForm.h"
#include "ui/Application.h"
#include "ui/Backend.h"
#include "ui/qt/QtSupport.h"

namespace platform::testing {
namespace {

class MainForm;
MainForm* TheMain = nullptr;
std::vector<std::string> Events;
std::string Saved;  // what the creation handler "loads", read by the fields afterwards

class MainForm : public TForm {
 public:
  explicit MainForm(MainForm*& self) : TForm(self) {
    RegisterHandler("FormCreate", [this](TObject*) {
      Events.push_back(TheMain == this && Application->MainForm() == this ? "create sees itself"
                                                                          : "create sees nothing");
      Saved = "/loaded/";
      Path = "written by create";  // overwritten below, as the fields come last
      throw Exception("settings unreadable");
    });
    RegisterHandler("FormDestroy",
                    [this](TObject*) { Events.push_back("destroy, path '" + Path + "'"); });
    RegisterCloseHandler("FormClose", [this](TObject*, TCloseAction& action) {
      Events.push_back("close");
      if (refuse-- > 0) action = caNone;
    });
    LoadDescriptionText(R"({"Name": "MainForm", "Caption": "Main", "ClientWidth": 100,
        "ClientHeight": 50, "Events": {"OnCreate": "FormCreate", "OnDestroy": "FormDestroy",
        "OnClose": "FormClose"}})",
                        "main form");
    DoCreate();
    Path = Saved;
  }
  ~MainForm() override {
    Path.clear();
    DoDestroy();
  }
  std::string Path;
  int refuse = 1;
};

class SecondForm : public TForm {
 public:
  explicit SecondForm(SecondForm*& self) : TForm(self) {
    LoadDescriptionText(R"({"Name": "SecondForm"})", "second form");
  }
};

TEST(ApplicationTest, CreateFormRunAndDestroyInTheirOrder) {
  ReportRecorder reports;
  Application->Initialize();
  Application->SetTitle("Ombrelith");
  Application->CreateForm(TheMain);
  ASSERT_NE(TheMain, nullptr);
  EXPECT_EQ(Application->MainForm(), TheMain);
  EXPECT_EQ(Events, std::vector<std::string>{"create sees itself"});
  ASSERT_EQ(reports.messages, std::vector<std::string>{"settings unreadable"});
  EXPECT_EQ(reports.titles[0], "Ombrelith");
  EXPECT_EQ(TheMain->Path, "/loaded/");

  SecondForm* second = nullptr;
  Application->CreateForm(second);  // not the main form
  EXPECT_EQ(Application->MainForm(), TheMain);
  EXPECT_FALSE(second->Visible());

  // The first close is refused, the second ends Run: Run returns because of it, not because
  // the guard (a generous deadline, so a failure cannot hang the test) woke the loop.
  QTimer::singleShot(20, [] {
    EXPECT_TRUE(TheMain->Visible());
    TheMain->Close();
    QTimer::singleShot(20, [] { qt::WindowOf(TheMain->Peer())->close(); });
  });
  bool guardFired = false;
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] {
    guardFired = true;
    Application->Terminate();
  });
  guard.start(30000);
  Application->Run();
  EXPECT_FALSE(guardFired) << "Run did not end on the accepted close";
  EXPECT_EQ(Events, (std::vector<std::string>{"create sees itself", "close", "close"}));

  Application->DestroyForms();
  EXPECT_EQ(Events.back(), "destroy, path ''");
  EXPECT_EQ(Application->MainForm(), nullptr);
}

TEST(ApplicationTest, ProcessMessagesSkipsBetweenDispatchesButLosesNothing) {
  using Clock = std::chrono::steady_clock;
  bool ran = false;
  Application->ProcessMessages();
  QTimer::singleShot(0, [&] { ran = true; });
  const auto deadline = Clock::now() + std::chrono::milliseconds(500);
  while (!ran && Clock::now() < deadline) Application->ProcessMessages();
  EXPECT_TRUE(ran);

  // A zero-interval timer fires once per real dispatch: many calls, few dispatches. The loop
  // runs for a fixed time, several pump intervals long, so a dispatch must fall inside it on
  // a fast machine as on a loaded one; the bound on dispatches is taken from the time it
  // really took.
  int dispatches = 0;
  QTimer every;
  QObject::connect(&every, &QTimer::timeout, [&] { ++dispatches; });
  every.start(0);
  const auto start = Clock::now();
  const auto span = 10 * TApplication::kPumpInterval;
  long calls = 0;
  while (Clock::now() - start < span || calls < 1000) {
    Application->ProcessMessages();
    ++calls;
  }
  const auto elapsed = Clock::now() - start;
  every.stop();
  const long allowed = elapsed / TApplication::kPumpInterval + 2;
  EXPECT_GT(dispatches, 0);
  EXPECT_LE(dispatches, allowed)
      << calls << " calls in "
      << std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() << " ms";
  EXPECT_LT(dispatches, calls);

  // Fast calls read the clock only now and then, but at least every kMaxClockStride calls:
  // once the interval has passed, a waiting message is dispatched within that many calls.
  for (int i = 0; i < 1000; ++i) Application->ProcessMessages();
  bool posted = false;
  QMetaObject::invokeMethod(
      qApp, [&] { posted = true; }, Qt::QueuedConnection);
  std::this_thread::sleep_for(2 * TApplication::kPumpInterval);
  int callsUntilPosted = 0;
  while (!posted && callsUntilPosted < TApplication::kMaxClockStride) {
    Application->ProcessMessages();
    ++callsUntilPosted;
  }
  EXPECT_TRUE(posted) << "not dispatched within " << TApplication::kMaxClockStride << " calls";
}

}  // namespace
}  // namespace platform::testing

namespace platform::testing {
namespace {

TEST(ApplicationTest, ShowExceptionShowsAMessageBoxThatEnterDismisses) {
  Application->SetTitle("Ombrelith");
  QString title, text;
  QTimer::singleShot(30, [&] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    for (QLabel* label : box->findChildren<QLabel*>())
      if (label->text().contains("disk")) text = label->text();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box, &enter);
  });
  // Closes any box left open after a generous deadline, so a failure cannot hang the test.
  // It may fire after Enter on a slow machine too; only a box it had to close is a failure.
  bool guardClosedBox = false;
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      guardClosedBox = true;
      w->close();
    }
  });
  guard.start(30000);
  Application->ShowException(Exception("disk unreadable"));
  EXPECT_FALSE(guardClosedBox) << "the box was not dismissed by Enter";
  EXPECT_EQ(title, "Ombrelith");
  EXPECT_EQ(text, "disk unreadable");
}

TEST(ApplicationTest, TheJapaneseFaceIsSubstitutedWhereItIsMissing) {
  if (!QFontDatabase::families().contains("IPAPGothic")) GTEST_SKIP() << "IPAPGothic missing";
  CurrentBackend();
  EXPECT_EQ(QFontInfo(qt::ToQFont(TFont())).family(), "IPAPGothic");
  EXPECT_EQ(QFontInfo(qt::ToQFont(TFont())).pixelSize(), 12);
}

}  // namespace
}  // namespace platform::testing
