// The Qt 6 backend: owns the QApplication, runs its event loop for the layer's loops,
// creates the peers and converts the layer's colours, fonts, texts and images.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPalette>
#include <QScreen>
#include <cstdlib>

#include "ui/qt/QtPeers.h"
#include "ui/qt/Utf8Repair.h"

namespace platform::qt {

namespace {

// The desktop's classic system colours, 0x00BBGGRR, by index.
TColor SystemColor(TColor color) {
  // Only the low byte, the index, is looked at. clBtnFace (flag | 15) gives 0xF0F0F0, and any
  // index not listed gives silver.
  switch (color & 0xFF) {
    case 5:
      return 0xFFFFFF;  // window
    case 8:
      return 0x000000;  // window text
    case 11:
      return 0xFCF7F4;  // inactive border
    case 13:
      return 0xA05000;  // highlight
    case 14:
      return 0xFFFFFF;  // highlighted text
    case 15:
      return 0xF0F0F0;  // button face
    case 17:
      return 0x606060;  // grey (disabled) text
    case 18:
      return 0x000000;  // button text
    case 22:
      return 0xE3E3E3;  // 3-D light
    default:
      return 0xC0C0C0;
  }
}

// The forms are designed in the classic colours above, and their own colours (black chart,
// aqua on black, black list text) only read well on them: every widget takes its colours from
// this palette, never from the desktop's (a dark desktop palette would leave black text on
// dark lists and light dialogs with white text). Each text on its background has a contrast
// of at least 4.5:1.
QPalette ClassicPalette() {
  // c(n) is classic system colour n, resolved through ToQColor and SystemColor.
  const auto c = [](int index) { return ToQColor(kSystemColorFlag | index); };
  // The two-colour constructor derives every role; the lines below then overwrite each role the
  // widgets use.
  QPalette p(c(18), c(15));
  p.setColor(QPalette::Window, c(15));
  p.setColor(QPalette::WindowText, c(8));
  p.setColor(QPalette::Base, c(5));
  p.setColor(QPalette::AlternateBase, QColor(0xF7, 0xF7, 0xF7));
  p.setColor(QPalette::Text, c(8));
  p.setColor(QPalette::Button, c(15));
  p.setColor(QPalette::ButtonText, c(18));
  p.setColor(QPalette::BrightText, QColor(0xFF, 0xFF, 0xFF));
  p.setColor(QPalette::Light, QColor(0xFF, 0xFF, 0xFF));
  p.setColor(QPalette::Midlight, c(22));
  p.setColor(QPalette::Mid, QColor(0xA0, 0xA0, 0xA0));
  p.setColor(QPalette::Dark, QColor(0xA0, 0xA0, 0xA0));
  p.setColor(QPalette::Shadow, QColor(0x69, 0x69, 0x69));
  p.setColor(QPalette::Highlight, c(13));
  p.setColor(QPalette::HighlightedText, c(14));
  p.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
  p.setColor(QPalette::ToolTipText, QColor(0, 0, 0));
  p.setColor(QPalette::PlaceholderText, c(17));
  p.setColor(QPalette::Link, QColor(0, 0x66, 0xCC));
  p.setColor(QPalette::LinkVisited, QColor(0x55, 0x1A, 0x8B));
  // Without a group, setColor above sets every colour group. This loop comes after those lines so
  // the disabled texts keep their grey instead of being overwritten.
  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, c(17));
  return p;
}

// These are the same bytes as TFont's default Name, so the substitution made in the backend's
// constructor applies to the layer's standard font.
const char kJapaneseFace[] =
    "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF";

}  // namespace

QColor ToQColor(TColor color) {
  // System colours are resolved first, then the 0x00BBGGRR bytes are picked apart: clYellow
  // 0x00FFFF becomes QColor(255, 255, 0). The top byte is never used as alpha.
  if (IsSystemColor(color)) color = SystemColor(color);
  return QColor(RedOf(color), GreenOf(color), BlueOf(color));
}

QFont ToQFont(const TFont& font) {
  QFont f(ToQString(font.Name));
  // Height is taken as a pixel size whatever its sign: -12 gives 12 px, and 0 gives 1. Charset and
  // Color are not used here.
  f.setPixelSize(std::max(1, std::abs(font.Height)));
  f.setBold(font.Bold);
  return f;
}

QString ToQString(const std::string& text) {
  // Text passes through RepairUtf8 before decoding, and the explicit length keeps an embedded NUL
  // from ending the string.
  const std::string repaired = RepairUtf8(text);
  return QString::fromUtf8(repaired.data(), static_cast<qsizetype>(repaired.size()));
}

QImage ToQImage(const TBitmapData& bitmap) {
  if (bitmap.Empty()) return QImage();
  // Both sides use 0xAARRGGBB, so each pixel is copied unchanged. Pixels must hold Width * Height
  // entries; pixel (x 1, y 2) of a 4-wide bitmap is entry 2 * 4 + 1 = 9.
  QImage image(bitmap.Width, bitmap.Height, QImage::Format_ARGB32);
  for (int y = 0; y < bitmap.Height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < bitmap.Width; ++x)
      line[x] = bitmap.Pixels[static_cast<std::size_t>(y) * bitmap.Width + x];
  }
  return image;
}

QWidget* WidgetOf(WidgetPeer& peer) {
  // Null for a peer that has no Qt widget.
  auto* has = dynamic_cast<HasWidget*>(&peer);
  return has ? has->Widget() : nullptr;
}

QWidget* WindowOf(FormPeer& peer) {
  // Every FormPeer here must come from CreateForm below, which makes a QtFormPeer; ImageOf assumes
  // the same of paint boxes and QtPaintBoxPeer.
  return static_cast<QtFormPeer&>(peer).Window();
}

const QImage& ImageOf(PaintBoxPeer& peer) {
  return static_cast<QtPaintBoxPeer&>(peer).Image();
}

namespace {

class QtBackend final : public Backend {
 public:
  QtBackend() {
    // A QApplication that already exists is used and not owned. Otherwise one is made from the
    // members argc_ and argv_.
    if (!QApplication::instance()) app_ = std::make_unique<QApplication>(argc_, argv_);
    // Closing the last window does not end the Qt application; the layer's own loops decide when
    // to stop.
    QApplication::setQuitOnLastWindowClosed(false);
    // One style and one palette whatever the desktop's theme says (see ClassicPalette).
    QApplication::setStyle("Fusion");
    QApplication::setPalette(ClassicPalette());
    InstallAccessibility();
    // Where that face is missing, Qt draws text in the face named in this call instead.
    QFont::insertSubstitution(kJapaneseFace, "IPAPGothic");
    TFont standard;
    // The application font is the default TFont, so widgets without a font of their own match the
    // canvas text.
    QApplication::setFont(ToQFont(standard));
  }

  void ProcessEvents() override { QCoreApplication::processEvents(QEventLoop::AllEvents); }
  void WaitEvents() override {
    // Blocks until at least one event arrives, then handles what is queued; WakeUp makes a waiting
    // call return.
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  void WakeUp() override {
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->wakeUp();
  }

  std::unique_ptr<FormPeer> CreateForm(FormListener& listener) override {
    return std::make_unique<QtFormPeer>(listener);
  }
  std::unique_ptr<MenuPeer> CreateMenu(FormPeer& form) override {
    return std::make_unique<QtMenuPeer>(static_cast<QtFormPeer&>(form));
  }
  std::unique_ptr<PaintBoxPeer> CreatePaintBox(WidgetPeer& parent,
                                               MouseListener& listener) override {
    return std::make_unique<QtPaintBoxPeer>(WidgetOf(parent), listener);
  }
  std::unique_ptr<LabelPeer> CreateLabel(WidgetPeer& parent) override {
    return std::make_unique<QtLabelPeer>(WidgetOf(parent));
  }
  std::unique_ptr<ButtonPeer> CreateButton(WidgetPeer& parent, ClickListener& listener) override {
    return std::make_unique<QtButtonPeer>(WidgetOf(parent), listener);
  }
  std::unique_ptr<PanelPeer> CreatePanel(WidgetPeer& parent) override {
    return std::make_unique<QtPanelPeer>(WidgetOf(parent));
  }
  std::unique_ptr<ImagePeer> CreateImage(WidgetPeer& parent) override {
    return std::make_unique<QtImagePeer>(WidgetOf(parent));
  }
  std::unique_ptr<ProgressBarPeer> CreateProgressBar(WidgetPeer& parent) override {
    return std::make_unique<QtProgressBarPeer>(WidgetOf(parent));
  }
  std::unique_ptr<ToolBarPeer> CreateToolBar(WidgetPeer& parent) override {
    return std::make_unique<QtToolBarPeer>(WidgetOf(parent));
  }
  std::unique_ptr<SpeedButtonPeer> CreateSpeedButton(WidgetPeer& parent,
                                                     ClickListener& listener) override {
    return std::make_unique<QtSpeedButtonPeer>(WidgetOf(parent), listener);
  }
  std::unique_ptr<ListBoxPeer> CreateListBox(WidgetPeer& parent, ListListener& listener) override {
    return std::make_unique<QtListBoxPeer>(WidgetOf(parent), listener);
  }
  std::unique_ptr<ComboBoxPeer> CreateComboBox(WidgetPeer& parent,
                                               ComboListener& listener) override {
    return std::make_unique<QtComboBoxPeer>(WidgetOf(parent), listener);
  }
  std::unique_ptr<TimerDriver> CreateTimerDriver(std::function<void()> tick) override {
    return std::make_unique<QtTimerDriver>(std::move(tick));
  }

  void MessageBox(const std::string& title, const std::string& text) override {
    QMessageBox box(QMessageBox::Critical, ToQString(title), ToQString(text), QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    // When AnyStayOnTopWindowShown reports such a window, the box is also kept on top so it is not
    // hidden behind it.
    if (AnyStayOnTopWindowShown(&box)) box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
  }

  std::string ChooseFile(bool save, const std::string& title,
                         const std::string& suggested) override {
    const QString filter =
        QStringLiteral("Scan files (*.json *.json.gz *.json.zst *.gz *.zst);;All files (*)");
    // The active window parents the dialog and may be null. The suggested path is decoded from
    // file-system bytes.
    QWidget* parent = QApplication::activeWindow();
    const QString start = QFile::decodeName(QByteArray::fromStdString(suggested));
    const QString chosen =
        save ? QFileDialog::getSaveFileName(parent, ToQString(title), start, filter)
             : QFileDialog::getOpenFileName(parent, ToQString(title), start, filter);
    // The path's bytes as the file system takes them, not as display text.
    return chosen.isEmpty() ? std::string() : QFile::encodeName(chosen).toStdString();
  }

  void SetCursor(TCursor cursor) override {
    // Qt's override cursors stack, so the earlier one is restored first and at most one is ever
    // pushed. crHourGlass twice, then crDefault, leaves none; any cursor but crHourGlass just
    // clears the override.
    if (overridden_) {
      QGuiApplication::restoreOverrideCursor();
      overridden_ = false;
    }
    if (cursor == crHourGlass) {
      QGuiApplication::setOverrideCursor(Qt::WaitCursor);
      overridden_ = true;
    }
  }

  int ScreenWidth() const override {
    QScreen* s = QGuiApplication::primaryScreen();
    // 0 when Qt reports no primary screen.
    return s ? s->geometry().width() : 0;
  }
  int ScreenHeight() const override {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 0;
  }

  std::vector<TRect> Monitors() const override {
    std::vector<TRect> rects;
    for (const QScreen* s : QGuiApplication::screens()) {
      const QRect g = s->geometry();
      // QRect::right() is left + width - 1, so Right is built as left + width to stay exclusive as
      // TRect expects: a 1920-wide screen at x 0 gives Right 1920.
      rects.push_back({g.left(), g.top(), g.left() + g.width(), g.top() + g.height()});
    }
    return rects;
  }

  std::vector<TRect> WorkAreas() const override {
    std::vector<TRect> rects;
    for (const QScreen* s : QGuiApplication::screens()) {
      // availableGeometry leaves out the desktop's panels. The loop runs over the same screens()
      // list as Monitors, so the entries match by index.
      const QRect g = s->availableGeometry();
      rects.push_back({g.left(), g.top(), g.left() + g.width(), g.top() + g.height()});
    }
    return rects;
  }

  void MeasureText(const TFont& font, const std::string& text, int& width,
                   int& height) const override {
    const QFontMetrics m(ToQFont(font));
    // width is the text's advance and height is the font's line height, not the text's inked box.
    width = m.horizontalAdvance(ToQString(text));
    height = m.height();
  }

 private:
  // QApplication keeps references to argc and argv for its whole life. They are members declared
  // before app_, so app_ is destroyed first.
  int argc_ = 1;
  // argv needs writable chars, so the name is held in a char array.
  char name_[10] = "ombrelith";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
  bool overridden_ = false;
};

}  // namespace

}  // namespace platform::qt

namespace platform {

// The backend lives until the process ends: forms destroyed at exit still find it.
Backend& CurrentBackend() {
  // Made on the first call and never deleted, so its QApplication is never destroyed either. The
  // static is initialised once even if threads race.
  static Backend* backend = new qt::QtBackend();
  return *backend;
}

}  // namespace platform
