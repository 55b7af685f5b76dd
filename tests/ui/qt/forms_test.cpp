// Forms built from descriptions: settings, events bound by name, input through the real
// widgets, Enter and the default button, modal loops, repaints.
#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>

#include "TestForm.h"
#include "ui/Application.h"
#include "ui/Bitmap.h"
#include "ui/FormDescription.h"
#include "ui/Menus.h"
#include "ui/Timer.h"
#include "ui/qt/QtSupport.h"

namespace platform::testing {
namespace {

QMainWindow* WindowOfForm(TCustomForm& form) {
  // The window peer is cast to QMainWindow so the tests can reach its menu bar.
  return static_cast<QMainWindow*>(qt::WindowOf(form.Peer()));
}

QAction* FindAction(QWidget* root, const QString& text) {
  // The text is compared in full, with the & mark and any tab and shortcut text. The result is
  // nullptr when no action matches.
  for (QAction* a : root->findChildren<QAction*>())
    if (a->text() == text) return a;
  return nullptr;
}

// A form with the main window's description and every handler it names.
class MainLikeForm : public TForm {
 public:
  explicit MainLikeForm(MainLikeForm*& self) : TForm(self) {
    // Every handler the loaded description names must be registered first, or loading fails. Each
    // one only records its own name in calls.
    for (const char* name : {"Exit1Click", "Open1Click", "OpenScan1Click", "SaveScan1Click",
                             "FormPaint", "About1Click", "Timer1Timer", "Contents1Click",
                             "FormDestroy", "FormCreate", "OpenButton1Click", "AboutButtonClick"})
      RegisterHandler(name, [this, name](TObject*) { calls.push_back(name); });
    RegisterCloseHandler("FormClose",
                         [this](TObject*, TCloseAction&) { calls.push_back("FormClose"); });
    RegisterMouseHandler("PaintBox1MouseDown",
                         [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
                           presses.push_back({b, s, x, y});
                         });
    RegisterKeyHandler("FormKeyDown", [this](TObject*, TKey& key, TShiftState shift) {
      keys.push_back({key, shift});
      // Setting the key to 0 marks it as used.
      if (key == vkBack) key = 0;
    });
    RegisterDropHandler("FormDropFiles", [this](TObject*, const std::vector<std::string>& paths) {
      drops.push_back(paths);
    });
    // The description is loaded by name rather than from text. DoCreate then runs FormCreate, so
    // calls begins with that name.
    LoadDescription("DuForm");
    DoCreate();
  }
  // DoDestroy runs before the fields go, so FormDestroy can still record into calls.
  ~MainLikeForm() override { DoDestroy(); }
  struct Press {
    TMouseButton button;
    TShiftState shift;
    int x, y;
  };
  std::vector<std::string> calls;
  std::vector<Press> presses;
  std::vector<TShortCut> keys;
  std::vector<std::vector<std::string>> drops;
};

// Presses and releases `key` on `target`, as the keyboard does.
void SendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  // sendEvent delivers the event before it returns, so the form's reaction can be checked right
  // after.
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers);
  QApplication::sendEvent(target, &release);
}

TEST(FormsTest, MainWindowDescriptionBuildsItsSettingsAndComponents) {
  MainLikeForm* ref = nullptr;
  auto form = std::make_unique<MainLikeForm>(ref);
  // The TForm constructor stores the new form into the reference it was given.
  EXPECT_EQ(ref, form.get());
  EXPECT_EQ(form->calls, std::vector<std::string>{"FormCreate"});
  EXPECT_EQ(form->Caption(), "Ombrelith");
  EXPECT_EQ(form->ClientWidth(), 538);
  EXPECT_EQ(form->ClientHeight(), 531);
  EXPECT_EQ(form->Color(), clBlack);
  EXPECT_EQ(form->BorderIcons(), biSystemMenu | biMaximize);
  EXPECT_EQ(form->BorderStyle(), bsSizeable);
  EXPECT_EQ(form->Font().Height, -12);
  EXPECT_EQ(form->Font().Charset, SHIFTJIS_CHARSET);
  EXPECT_EQ(form->Font().Name, TFont().Name);

  auto& tool = form->Component<TToolBar>("ToolBar1");
  auto& box1 = form->Component<TPaintBox>("PaintBox1");
  auto& box2 = form->Component<TPaintBox>("PaintBox2");
  // Here the TRect holds left, top, width and height, not right and bottom.
  EXPECT_EQ((TRect{tool.Left(), tool.Top(), tool.Width(), tool.Height()}), (TRect{0, 0, 538, 41}));
  for (TPaintBox* box : {&box1, &box2}) {
    // Both boxes start at y 41, under the 41-pixel toolbar. Their 490 rows end at the client
    // height: 41 + 490 = 531.
    EXPECT_EQ((TRect{box->Left(), box->Top(), box->Width(), box->Height()}),
              (TRect{0, 41, 538, 490}));
    // The canvas surface has the box's own width.
    EXPECT_EQ(box->Canvas().Surface().SurfaceWidth(), 538);
    EXPECT_EQ(box->Color(), clBlack);
  }
  auto& open = form->Component<TSpeedButton>("OpenButton1");
  auto& about = form->Component<TSpeedButton>("AboutButton");
  EXPECT_EQ(open.Parent(), &tool);
  EXPECT_EQ(open.Hint(), "Open");
  // The about button sits right after the open button, which is 33 pixels wide.
  EXPECT_EQ((TRect{about.Left(), about.Top(), about.Width(), about.Height()}),
            (TRect{33, 0, 33, 41}));
  auto& timer = form->Component<TTimer>("Timer1");
  EXPECT_FALSE(timer.Enabled());
  EXPECT_EQ(timer.Interval(), 100u);
  EXPECT_EQ(form->Component<TMenuItem>("Exit1").Caption(), "E&xit");
  EXPECT_TRUE(form->Component<TMenuItem>("N2").IsSeparator());
  // The name exists, but FindComponent still gives nullptr because the kind is wrong.
  EXPECT_EQ(form->FindComponent<TLabel>("PaintBox1"), nullptr);  // wrong kind

  // Both paint boxes follow the client area.
  form->SetClientWidth(600);
  form->SetClientHeight(400);
  EXPECT_EQ(box1.Width(), 600);
  // The boxes take the new client height minus the toolbar: 400 − 41 = 359.
  EXPECT_EQ(box1.Height(), 359);
  EXPECT_EQ(box2.Height(), 359);
  EXPECT_EQ(tool.Width(), 600);
  // The canvas surface is resized along with its box.
  EXPECT_EQ(box1.Canvas().Surface().SurfaceHeight(), 359);
}

TEST(FormsTest, MenuItemsAndToolbarButtonsRunTheirHandlers) {
  MainLikeForm* ref = nullptr;
  auto form = std::make_unique<MainLikeForm>(ref);
  QMainWindow* window = WindowOfForm(*form);
  QStringList bar;
  for (QAction* a : window->menuBar()->actions()) bar << a->text();
  // The menu bar holds the two top-level menus in the order the description gives them.
  EXPECT_EQ(bar, (QStringList{"&File", "&Help"}));
  form->calls.clear();
  FindAction(window, "E&xit")->trigger();
  FindAction(window, "&About...")->trigger();
  // The speed button's widget is clicked as a real button, which reaches the bound
  // OpenButton1Click.
  static_cast<QAbstractButton*>(qt::WidgetOf(form->Component<TSpeedButton>("OpenButton1").Peer()))
      ->click();
  EXPECT_EQ(form->calls,
            (std::vector<std::string>{"Exit1Click", "About1Click", "OpenButton1Click"}));
  // A disabled item or button runs nothing.
  form->calls.clear();
  form->Component<TMenuItem>("File1").SetEnabled(false);
  // Disabling the menu item also disables its action on the menu bar.
  EXPECT_FALSE(FindAction(window, "&File")->isEnabled());
  form->Component<TSpeedButton>("OpenButton1").SetEnabled(false);
  static_cast<QAbstractButton*>(qt::WidgetOf(form->Component<TSpeedButton>("OpenButton1").Peer()))
      ->click();
  // A click on the disabled widget reaches no handler.
  EXPECT_TRUE(form->calls.empty());
}

TEST(FormsTest, ShortcutsShowInTheMenusAndKeysReachTheFormFromItsControls) {
  MainLikeForm* ref = nullptr;
  auto form = std::make_unique<MainLikeForm>(ref);
  QMainWindow* window = WindowOfForm(*form);
  // The action text carries the shortcut after a tab, in the same spelling that ShortCutText
  // produces.
  ASSERT_NE(FindAction(window, "&Open...\tCtrl+O"), nullptr);
  ASSERT_NE(FindAction(window, "&Index\tF1"), nullptr);
  // Keys go to the chart area, which passes what it does not use up to the window.
  QWidget* chart = qt::WidgetOf(form->Component<TPaintBox>("PaintBox1").Peer());
  form->calls.clear();
  // Ctrl+O and F1 are menu shortcuts and run their items. The other three keys are not, so they
  // reach FormKeyDown.
  SendKey(chart, Qt::Key_O, Qt::ControlModifier);
  SendKey(chart, Qt::Key_F1);
  SendKey(chart, Qt::Key_Backspace);
  SendKey(chart, Qt::Key_Left, Qt::AltModifier);
  SendKey(chart, Qt::Key_Escape);  // no cancel button on this form: the handler has it
  EXPECT_EQ(form->calls, (std::vector<std::string>{"Open1Click", "Contents1Click"}));
  // Only keys that no menu used are recorded. Backspace and Escape come with no shift state, and
  // Alt+Left with ssAlt.
  EXPECT_EQ(form->keys, (std::vector<TShortCut>{{vkBack, 0}, {vkLeft, ssAlt}, {vkEscape, 0}}));
  // A shortcut of a greyed menu does nothing.
  form->calls.clear();
  form->Component<TMenuItem>("File1").SetEnabled(false);
  // With File1 greyed, Ctrl+O runs nothing.
  SendKey(chart, Qt::Key_O, Qt::ControlModifier);
  EXPECT_TRUE(form->calls.empty());
}

TEST(FormsTest, ShortcutTextsReadAndWriteAlike) {
  // Each text is spelled the way ShortCutText writes it, so parsing and writing back returns the
  // same text.
  for (const char* text : {"Ctrl+O", "F1", "F12", "Alt+Left", "Backspace", "Ctrl+Shift+S", "Esc"})
    EXPECT_EQ(ShortCutText(ParseShortCut(text)), text);
  // A letter key is stored as its upper-case character code.
  EXPECT_EQ(ParseShortCut("Ctrl+O"), (TShortCut{'O', ssCtrl}));
  // Each of these fails to parse: empty text, a modifier with no key, an unknown modifier, F13
  // (past F12), two letters, and a lower-case letter.
  for (const char* bad : {"", "Ctrl+", "Cmd+O", "F13", "Ctrl+OO", "o"})
    EXPECT_THROW(ParseShortCut(bad), Exception) << bad;
}

TEST(FormsTest, DropsOfLocalFilesReachTheFormByteForByte) {
  MainLikeForm* ref = nullptr;
  auto form = std::make_unique<MainLikeForm>(ref);
  QMainWindow* window = WindowOfForm(*form);
  EXPECT_TRUE(window->acceptDrops());
  // The lambda sends the enter event first. If that is refused it returns false and sends no drop.
  auto drop = [&](const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &dropped);
    return true;
  };
  // A name that is not UTF-8 (byte 0xFF) comes through as the file system spells it.
  EXPECT_TRUE(drop({QUrl::fromEncoded("file:///tmp/a%FFb"), QUrl::fromLocalFile("/tmp/c d")}));
  // A drag with nothing local in it is refused at once.
  EXPECT_FALSE(drop({QUrl("https://example.org/x")}));
  // Only the first drop reached the form; the refused one left no record.
  ASSERT_EQ(form->drops.size(), 1u);
  // The string is split so that the hex escape stops after FF. Written together, "\xFFb" would
  // read b as one more hex digit.
  EXPECT_EQ(form->drops[0], (std::vector<std::string>{"/tmp/a\xFF"
                                                      "b",
                                                      "/tmp/c d"}));
  // SetAcceptDrops switches the window's own setting both ways.
  form->SetAcceptDrops(false);
  EXPECT_FALSE(window->acceptDrops());
  form->SetAcceptDrops(true);
  EXPECT_TRUE(window->acceptDrops());
}

TEST(FormsTest, SpeedButtonsDrawTheirGlyphsUnscaledAndCentred) {
  MainLikeForm* ref = nullptr;
  auto form = std::make_unique<MainLikeForm>(ref);
  struct Case {
    const char* button;
    const char* glyph;
  };
  for (const Case& c :
       {Case{"AboutButton", "about_glyph.bmp"}, Case{"OpenButton1", "open_glyph.bmp"}}) {
    // The glyph's corner colour becomes 0, and the loop below skips those pixels.
    const TBitmapData glyph = WithTransparentCorner(EmbeddedImage(c.glyph));
    QWidget* button = qt::WidgetOf(form->Component<TSpeedButton>(c.button).Peer());
    ASSERT_EQ(button->size(), QSize(33, 41));
    const QImage shown = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // Integer halves of the spare room. For the 23-pixel glyph: left (33 − 23) / 2 = 5, top (41 −
    // 23) / 2 = 9. For a 32-pixel glyph: left 0, top 4.
    const int left = (33 - glyph.Width) / 2, top = (41 - glyph.Height) / 2;
    for (int y = 0; y < glyph.Height; ++y)
      for (int x = 0; x < glyph.Width; ++x) {
        const std::uint32_t want = glyph.Pixels[y * glyph.Width + x];
        if (want == 0) continue;  // transparent: the toolbar shows
        // Alpha is forced to full on the shown pixel to match the glyph's opaque pixels. Each
        // glyph pixel must appear one to one at its offset, with no scaling.
        ASSERT_EQ(shown.pixel(left + x, top + y) | 0xFF000000u, want)
            << c.button << " at " << x << "," << y;
      }
  }
}

TEST(FormsTest, PaintBoxReportsEveryButtonAndTheDoubleClickAsAPressOfItsOwn) {
  MainLikeForm* ref = nullptr;
  auto form = std::make_unique<MainLikeForm>(ref);
  QWidget* box = qt::WidgetOf(form->Component<TPaintBox>("PaintBox1").Peer());
  auto send = [&](QEvent::Type type, Qt::MouseButton b, QPointF at) {
    // Each event carries Shift and names the same button as both the trigger and the one held.
    QMouseEvent e(type, at, box->mapToGlobal(at), b, b, Qt::ShiftModifier);
    QApplication::sendEvent(box, &e);
  };
  send(QEvent::MouseButtonPress, Qt::LeftButton, {30, 40});
  // The double-click arrives as a press of its own, so three events give three presses.
  send(QEvent::MouseButtonDblClick, Qt::LeftButton, {30, 40});
  send(QEvent::MouseButtonPress, Qt::RightButton, {5, 6});
  ASSERT_EQ(form->presses.size(), 3u);
  EXPECT_EQ(form->presses[0].button, mbLeft);
  // Only the double-click press carries ssDouble.
  EXPECT_EQ(form->presses[0].shift & ssDouble, 0u);
  EXPECT_NE(form->presses[0].shift & ssShift, 0u);
  EXPECT_EQ(form->presses[0].x, 30);
  EXPECT_EQ(form->presses[0].y, 40);
  EXPECT_NE(form->presses[1].shift & ssDouble, 0u);
  EXPECT_EQ(form->presses[2].button, mbRight);
  EXPECT_EQ(form->presses[2].x, 5);
}

// A push button draws its caption in the button-text colour, as the system's buttons do,
// whatever its font's colour: aqua text on a light face could not be read.
TEST(FormsTest, ButtonCaptionsTakeTheButtonTextColourNotTheFontColour) {
  auto form = MakeForm(R"({"Name": "B", "ClientWidth": 100, "ClientHeight": 40,
      "Components": [{"Kind": "TButton", "Name": "Ok", "Left": 10, "Top": 5, "Width": 61,
                      "Height": 25, "Caption": "O K", "Font": {"Color": "clAqua"}}]})",
                       [](TestForm&) {});
  // The form is shown before the grab, so the button is laid out and drawn.
  form->Show();
  QWidget* button = qt::WidgetOf(form->Component<TButton>("Ok").Peer());
  const QImage shown = button->grab().toImage();
  int aqua = 0, dark = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) {
      const QColor c = shown.pixelColor(x, y);
      // A pixel counts as aqua when red is low and green and blue are high. It counts as dark when
      // all three channels are under 60.
      if (c.red() < 100 && c.green() > 200 && c.blue() > 200) ++aqua;
      if (std::max({c.red(), c.green(), c.blue()}) < 60) ++dark;
    }
  EXPECT_EQ(aqua, 0);
  EXPECT_GT(dark, 5);  // the caption, in black
}

// A progress bar moved at every step of a scan does not paint each move (the bar's own
// setValue paints at once), but the last move of a quick run is shown soon after it.
TEST(FormsTest, ProgressBarHoldsTheMovesOfAQuickRunAndShowsTheLast) {
  auto form = MakeForm(R"({"Name": "W", "ClientWidth": 200, "ClientHeight": 40,
      "Components": [{"Kind": "TProgressBar", "Name": "Bar", "Left": 10, "Top": 10,
                      "Width": 150, "Height": 16, "Min": 0, "Max": 100}]})",
                       [](TestForm&) {});
  form->Show();
  auto& bar = form->Component<TProgressBar>("Bar");
  auto* shown = static_cast<QProgressBar*>(qt::WidgetOf(bar.Peer()));
  // Sixty moves are made without running the event loop in between.
  for (int position = 1; position <= 60; ++position) bar.SetPosition(position);
  EXPECT_EQ(bar.Position(), 60);
  // Position reports the last value at once, while the widget still shows at most the first move.
  EXPECT_LE(shown->value(), 1) << "the run's moves after its first are held";
  // Running the loop brings the held last value onto the widget.
  EXPECT_TRUE(PumpUntil([&] { return shown->value() == 60; }));
  // A run downwards is held and shown at its end in the same way.
  for (int position = 59; position >= 20; --position) bar.SetPosition(position);
  EXPECT_TRUE(PumpUntil([&] { return shown->value() == 20; }));
}

// The chart's paint box takes the focus and the arrow keys, and shows the tooltip its owner
// gives for the pointer's place.
TEST(FormsTest, PaintBoxTakesTheArrowKeysAndShowsItsOwnersTips) {
  MainLikeForm* ref = nullptr;
  auto form = std::make_unique<MainLikeForm>(ref);
  auto& box = form->Component<TPaintBox>("PaintBox1");
  std::vector<TArrowKey> keys;
  box.OnArrowKey = [&](TArrowKey key) { keys.push_back(key); };
  box.OnTipText = [](int x, int y) { return std::to_string(x) + "," + std::to_string(y); };
  QWidget* widget = qt::WidgetOf(box.Peer());
  // Key_A is no arrow key and reaches no handler.
  for (int key : {Qt::Key_Down, Qt::Key_Right, Qt::Key_Up, Qt::Key_Left, Qt::Key_A}) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &e);
  }
  EXPECT_EQ(keys, (std::vector<TArrowKey>{akDown, akRight, akUp, akLeft}));
  EXPECT_EQ(widget->focusPolicy(), Qt::StrongFocus);
  // The form is shown before the help event, so the tooltip can appear.
  form->Show();
  // The help event is sent at (7, 9), and the text the owner gives for that spot must appear.
  QHelpEvent help(QEvent::ToolTip, QPoint(7, 9), widget->mapToGlobal(QPoint(7, 9)));
  QApplication::sendEvent(widget, &help);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_TRUE(QToolTip::text().contains("7,9")) << QToolTip::text().toStdString();
  // The tip is hidden so it does not carry over into later tests.
  QToolTip::hideText();
}

TEST(FormsTest, RefreshErasesTheBoxesAndRunsOnPaintBeforeReturning) {
  int paints = 0;
  QRgb underPaint = 0;
  auto form = MakeForm(R"({"Name": "P", "ClientWidth": 20, "ClientHeight": 20,
      "Events": {"OnPaint": "FormPaint"},
      "Components": [{"Kind": "TPaintBox", "Name": "Box", "Width": 20, "Height": 20,
                      "Color": "clGreen"}]})",
                       [&](TestForm& f) {
                         // pf holds the form the registrar receives, so the handler does not rely
                         // on the variable that MakeForm's result is stored in.
                         f.RegisterHandler("FormPaint", [&, pf = &f](TObject*) {
                           ++paints;
                           auto& box = pf->Component<TPaintBox>("Box");
                           // The pixel is read when the paint starts. Green there shows the white
                           // fill was erased before OnPaint ran.
                           underPaint =
                               qt::ImageOf(static_cast<PaintBoxPeer&>(box.Peer())).pixel(3, 3);
                           box.Canvas().Brush.Color = clRed;
                           box.Canvas().FillRect(TRect{0, 0, 2, 2});
                         });
                       });
  auto& box = form->Component<TPaintBox>("Box");
  box.Canvas().Brush.Color = clWhite;
  // This white fill is what the refresh must erase.
  box.Canvas().FillRect(TRect{0, 0, 20, 20});
  form->Refresh();
  // OnPaint ran once, and before Refresh returned.
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(underPaint, qRgb(0, 128, 0));
  const QImage shown = qt::WidgetOf(box.Peer())->grab().toImage();
  // (1, 1) lies in the 2 × 2 red fill, and (10, 10) still shows the erase colour.
  EXPECT_EQ(shown.pixel(1, 1), qRgb(255, 0, 0));
  EXPECT_EQ(shown.pixel(10, 10), qRgb(0, 128, 0));
}

TEST(FormsTest, DescriptionErrorsNameWhatIsWrong) {
  struct Case {
    const char* description;
    const char* mentions;
  };
  // Each case pairs a faulty description with text that the error message must contain.
  const Case cases[] = {
      {R"({"Name": "F", "Components": [{"Kind": "TGadget", "Name": "G1"}]})", "TGadget"},
      {R"({"Name": "F", "Components": [{"Kind": "TButton", "Name": "B1",
          "Events": {"OnClick": "NoSuchHandler"}}]})",
       "NoSuchHandler"},
      {R"({"Name": "F", "Components": [{"Kind": "TButton", "Name": "B1",
          "Events": {"OnWobble": "X"}}]})",
       "OnWobble"},
      {R"({"Name": "F", "Components": [{"Kind": "TLabel", "Name": "L1", "Left": "ten"}]})", "Left"},
      {R"({"Name": "F", "Color": "clPlaid"})", "Color"},
      {R"({"Name": "F", "BorderStyle": "bsWobbly"})", "BorderStyle"},
      {R"({"Name": "F", "Components": [{"Kind": "TImage", "Name": "I1",
          "Picture": "nothing.bmp"}]})",
       "nothing.bmp"},
      {R"({"Name": "F", "Components": [ )", "test form"},
      // A key nothing reads is a typo: the error names the file, the component and the key.
      {R"({"Name": "F", "Colour": "clRed"})", "test form: unknown key \"Colour\""},
      {R"({"Name": "F", "Components": [{"Kind": "TButton", "Name": "B1", "Widht": 5}]})",
       "test form.B1: unknown key \"Widht\""},
      {R"({"Name": "F", "Components": [{"Kind": "TPanel", "Name": "P1", "Components": [
          {"Kind": "TLabel", "Name": "L1", "Font": {"Height": -12, "Italic": true}}]}]})",
       "test form.L1.Font: unknown key \"Italic\""},
      {R"({"Name": "F", "Components": [{"Kind": "TMainMenu", "Name": "M", "Items": [
          {"Name": "File1", "Caption": "&File", "OnClick": "X"}]}]})",
       "test form.File1: unknown key \"OnClick\""},
      {R"({"Name": "F", "Components": [{"Kind": "TTimer", "Name": "T1", "Intreval": 5}]})",
       "test form.T1: unknown key \"Intreval\""},
  };
  for (const Case& c : cases) {
    try {
      // Only "X" is registered, so "X" binds and any other handler name is unknown.
      MakeForm(c.description, [](TestForm& f) { f.RegisterHandler("X", [](TObject*) {}); });
      ADD_FAILURE() << "loaded: " << c.description;
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
    }
  }
}

// Ok is the default button with result 1. Cancel is the cancel button with result 2. The list
// comes first in tab order.
constexpr const char* kDialog = R"({
  "Name": "Dlg", "ClientWidth": 200, "ClientHeight": 100, "BorderStyle": "bsSingle",
  "Events": {"OnClose": "FormClose"},
  "Components": [
    {"Kind": "TListBox", "Name": "List", "Left": 0, "Top": 0, "Width": 100, "Height": 60,
     "TabOrder": 0},
    {"Kind": "TButton", "Name": "Ok", "Left": 10, "Top": 70, "Width": 60, "Height": 25,
     "Caption": "O K", "ModalResult": 1, "Default": true, "TabOrder": 1,
     "Events": {"OnClick": "OkClick"}},
    {"Kind": "TButton", "Name": "Cancel", "Left": 80, "Top": 70, "Width": 60, "Height": 25,
     "Caption": "Cancel", "ModalResult": 2, "Cancel": true, "TabOrder": 2,
     "Events": {"OnClick": "CancelClick"}}]})";

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = MakeForm(kDialog, [this](TestForm& f) {
      f.RegisterHandler("OkClick", [this](TObject*) {
        // The handler logs the modal result it sees, which shows that the result is set before it
        // runs.
        log.push_back("ok, result " + std::to_string(form->ModalResult()));
        if (throwOnOk) throw Exception("ok failed");
      });
      f.RegisterHandler("CancelClick", [this](TObject*) { log.push_back("cancel"); });
      f.RegisterCloseHandler("FormClose", [this](TObject*, TCloseAction& action) {
        log.push_back("close");
        // The first refuseCloses closes are refused; after that, closes go through.
        if (refuseCloses > 0) {
          --refuseCloses;
          action = caNone;
        }
      });
    });
  }
  QPushButton* Button(const char* name) {
    return static_cast<QPushButton*>(qt::WidgetOf(form->Component<TButton>(name).Peer()));
  }
  // Runs `step` once the modal loop is running. A step that must follow the program's
  // reaction to an earlier one is started by that one: it then runs from a later pass of the
  // loop, however slow the machine. Steps still pending when the test ends are dropped.
  void Later(int ms, std::function<void()> step) { QTimer::singleShot(ms, &steps, step); }

  QObject steps;
  std::unique_ptr<TestForm> form;
  std::vector<std::string> log;
  bool throwOnOk = false;
  int refuseCloses = 0;
};

TEST_F(DialogTest, ShowModalReturnsTheButtonsModalResult) {
  // The click is scheduled first, because ShowModal blocks in its loop until the dialog closes.
  Later(10, [this] { Button("Ok")->click(); });
  EXPECT_EQ(form->ShowModal(), mrOk);
  // When the modal loop ends, the dialog is hidden.
  EXPECT_FALSE(form->Visible());
  Later(10, [this] { Button("Cancel")->click(); });
  EXPECT_EQ(form->ShowModal(), mrCancel);
  // The result is set before the handler runs, and the close comes after it.
  EXPECT_EQ(log, (std::vector<std::string>{"ok, result 1", "close", "cancel", "close"}));
}

TEST_F(DialogTest, TheCloseBoxGivesCancelAndCaNoneKeepsTheDialogOpen) {
  refuseCloses = 1;
  // The first close is refused. The nested step then closes again, and that close is accepted.
  Later(10, [this] {
    qt::WindowOf(form->Peer())->close();
    // The modal loop runs the refusing OnClose before this next step.
    Later(10, [this] {
      EXPECT_EQ(log, std::vector<std::string>{"close"});
      EXPECT_TRUE(form->Visible());
      qt::WindowOf(form->Peer())->close();
    });
  });
  // Closing from the title bar gives mrCancel.
  EXPECT_EQ(form->ShowModal(), mrCancel);
  EXPECT_EQ(log, (std::vector<std::string>{"close", "close"}));
}

TEST_F(DialogTest, EnterPressesTheDefaultButtonOrTheFocusedOne) {
  auto enter = [](QWidget* target) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
  };
  QWidget* list = qt::WidgetOf(form->Component<TCustomListBox>("List").Peer());
  // The list does not take Enter yet, so Enter goes to the default Ok button.
  Later(10, [&] { enter(list); });
  EXPECT_EQ(form->ShowModal(), mrOk);
  Later(10, [&] {
    // With Cancel focused, Enter presses Cancel instead of the default button.
    form->Component<TButton>("Cancel").SetFocus();
    enter(Button("Cancel"));
  });
  EXPECT_EQ(form->ShowModal(), mrCancel);
  // A list that takes Enter itself keeps it from the default button.
  int listEnters = 0;
  form->Component<TCustomListBox>("List").OnKeyDown = [&](TObject*, TKey& key, TShiftState) {
    if (key != vkReturn) return;
    ++listEnters;
    // Setting the key to 0 marks Enter as used by the list.
    key = 0;
  };
  Later(10, [&] {
    enter(list);
    // The click is started from the step that sent Enter, so it runs only after the Enter was
    // handled.
    Later(10, [this] { Button("Cancel")->click(); });
  });
  EXPECT_EQ(form->ShowModal(), mrCancel);
  // The list took the single Enter, and the dialog closed only through Cancel.
  EXPECT_EQ(listEnters, 1);
}

TEST_F(DialogTest, EscapePressesTheCancelButtonFromAnyControl) {
  QWidget* list = qt::WidgetOf(form->Component<TCustomListBox>("List").Peer());
  // Escape sent to the list and to the Ok button both press Cancel, running its handler and then
  // the close.
  for (QWidget* target : {list, static_cast<QWidget*>(Button("Ok"))}) {
    log.clear();
    Later(10, [&] { SendKey(target, Qt::Key_Escape); });
    EXPECT_EQ(form->ShowModal(), mrCancel);
    EXPECT_EQ(log, (std::vector<std::string>{"cancel", "close"}));
  }
  // A disabled cancel button is not pressed.
  form->Component<TButton>("Cancel").SetEnabled(false);
  log.clear();
  // KeyDown is called directly, with no modal loop. It returns false when no control used the key.
  EXPECT_FALSE(form->KeyDown(vkEscape, 0));
  EXPECT_TRUE(log.empty());
}

TEST_F(DialogTest, AnExceptionInAHandlerIsReportedAndTheProgramGoesOn) {
  // While the recorder lives, reports are recorded instead of shown.
  ReportRecorder reports;
  Application->SetTitle("Ombrelith");
  throwOnOk = true;
  Later(10, [this] { Button("Ok")->click(); });
  EXPECT_EQ(form->ShowModal(), mrOk);  // the result was set before the handler threw
  ASSERT_EQ(reports.messages.size(), 1u);
  EXPECT_EQ(reports.messages[0], "ok failed");
  EXPECT_EQ(reports.titles[0], "Ombrelith");
  throwOnOk = false;
  Later(10, [this] { Button("Ok")->click(); });
  EXPECT_EQ(form->ShowModal(), mrOk);
  // The second, clean run adds no report.
  EXPECT_EQ(reports.messages.size(), 1u);
}

TEST(FormsTest, DialogDescriptionsLoad) {
  // The folder controls are registered by their own module; stand-ins are enough here.
  RegisterComponentKind("TDirectoryListBox",
                        [](TCustomForm& f, TWinControl* p, const ComponentDesc& d) {
                          // These checks run when the loader builds the component, and they read
                          // the values from its description.
                          EXPECT_EQ(d.String("DirLabel", ""), "DirLabel");
                          EXPECT_EQ(d.Int("ItemHeight", 0), 16);
                          // The factory returns a plain list box, which is all the form needs.
                          return std::make_unique<TCustomListBox>(f, p);
                        });
  RegisterComponentKind("TDriveComboBox",
                        [](TCustomForm& f, TWinControl* p, const ComponentDesc& d) {
                          EXPECT_EQ(d.String("DirList", ""), "DirectoryListBox1");
                          return std::make_unique<TCustomComboBox>(f, p);
                        });
  struct Case {
    const char* name;
    const char* caption;
    int width, height;
    TFormBorderStyle border;
    TBorderIcons icons;
  };
  for (const Case& c :
       {Case{"SelForm", "Select Folder", 438, 325, bsSingle, biSystemMenu | biMinimize},
        Case{"AboutForm", "About", 353, 231, bsSingle, biSystemMenu},
        Case{"WaitForm", "Wait", 392, 237, bsDialog, 0}}) {
    class Plain : public TForm {
     public:
      // Both button handlers are registered before loading, so the descriptions can bind them.
      // Plain never calls DoCreate, so only the loaded settings are read.
      Plain(Plain*& self, const char* name) : TForm(self) {
        RegisterHandler("Button1Click", [](TObject*) {});
        RegisterHandler("Button2Click", [](TObject*) {});
        LoadDescription(name);
      }
    };
    Plain* ref = nullptr;
    // The form lives on the stack for this case only.
    Plain form(ref, c.name);
    EXPECT_EQ(form.Caption(), c.caption);
    EXPECT_EQ(form.ClientWidth(), c.width) << c.name;
    EXPECT_EQ(form.ClientHeight(), c.height) << c.name;
    EXPECT_EQ(form.BorderStyle(), c.border) << c.name;
    EXPECT_EQ(form.BorderIcons(), c.icons) << c.name;
    EXPECT_EQ(form.Position(), poScreenCenter) << c.name;
    // Only WaitForm is also checked component by component.
    if (std::string(c.name) == "WaitForm") {
      EXPECT_EQ(form.FormStyle(), fsStayOnTop);
      EXPECT_TRUE(form.Component<TImage>("Image1").Visible());
      EXPECT_FALSE(form.Component<TImage>("Image4").Visible());
      EXPECT_EQ(form.Component<TImage>("Image3").Width(), 32);
      EXPECT_TRUE(form.Component<TButton>("Button1").Default());
      EXPECT_EQ(form.Component<TLabel>("Label1").Font().Height, -19);
      EXPECT_TRUE(form.Component<TLabel>("Label1").Font().Bold);
      EXPECT_EQ(form.Component<TProgressBar>("ProgressBar1").Max(), 100);
    }
  }
}

}  // namespace
}  // namespace platform::testing
