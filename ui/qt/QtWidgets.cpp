// The Qt peers of the simple controls: label, button, panel, image, progress bar, toolbar,
// speed button, list box, combo box, and the timer driver.
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "ui/qt/QtPeers.h"

namespace platform::qt {

// Label

QtLabelPeer::QtLabelPeer(QWidget* parent) : QtPeer(new QLabel(parent)) {
  // Plain text shows a caption's characters as written, and with no wrap, margin or indent the
  // size Fit measures from the font is the size the text actually takes.
  widget()->setTextFormat(Qt::PlainText);
  widget()->setWordWrap(false);
  widget()->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  widget()->setMargin(0);
  widget()->setIndent(0);
}

// Fit runs after every text change so an auto-sized label grows or shrinks to the new caption.
void QtLabelPeer::SetCaption(const std::string& caption) {
  widget()->setText(ToQString(caption));
  Fit();
}

void QtLabelPeer::SetAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  Fit();
}

void QtLabelPeer::SetTransparent(bool transparent) {
  transparent_ = transparent;
  // With background filling off the parent shows through; with it on the label paints the
  // palette's Window colour that SetColor chose.
  widget()->setAutoFillBackground(!transparent);
}

void QtLabelPeer::SetFont(const TFont& font) {
  QtPeer::SetFont(font);
  Fit();
}

void QtLabelPeer::SetColor(TColor color) {
  QtPeer::SetColor(color);
  // QtPeer::SetColor always turns background filling on, so it is set back here; otherwise a
  // colour given to a transparent label would make it opaque.
  widget()->setAutoFillBackground(!transparent_);
}

void QtLabelPeer::SetBounds(int left, int top, int width, int height) {
  // While auto size is on, the given width and height are dropped: only the position is used and
  // Fit takes the size from the text.
  if (autoSize_) {
    widget()->move(left, top);
    Fit();
  } else {
    QtPeer::SetBounds(left, top, width, height);
  }
}

void QtLabelPeer::Fit() {
  if (!autoSize_) return;
  const QFontMetrics m(widget()->font());
  const QString text = widget()->text();
  // Width is the caption's advance in the label's own font, but at least 1, and height is one line
  // of that font; an empty caption gives 1 x the font's line height.
  widget()->resize(std::max(1, m.horizontalAdvance(text)), m.height());
}

// Button

QtButtonPeer::QtButtonPeer(QWidget* parent, ClickListener& listener)
    : QtPeer(new QPushButton(parent)) {
  // A button does not become the default just by taking focus; only SetDefault marks the one Enter
  // presses.
  widget()->setAutoDefault(false);
  widget()->setFocusPolicy(Qt::StrongFocus);
  // The listener is captured by reference, so it has to outlive the button.
  QObject::connect(widget(), &QPushButton::clicked, [&listener] { listener.PeerClick(); });
}

void QtButtonPeer::SetCaption(const std::string& caption) {
  widget()->setText(ToQString(caption));
}

void QtButtonPeer::SetDefault(bool isDefault) {
  widget()->setDefault(isDefault);
}

// Panel

QtPanelPeer::QtPanelPeer(QWidget* parent) : QtPeer(new QFrame(parent)) {
  widget()->setLineWidth(1);
}

void QtPanelPeer::SetBevelLowered(bool lowered) {
  // Lowered gives a sunken panel one pixel wide (the line width set in the constructor); otherwise
  // no frame is drawn at all.
  widget()->setFrameStyle(lowered ? (QFrame::Panel | QFrame::Sunken) : QFrame::NoFrame);
}

// Image

void ImageWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The picture is drawn at its own size from the top-left corner, never scaled, and whatever lies
  // past the widget's edge is clipped.
  p.drawImage(0, 0, image);
}

QtImagePeer::QtImagePeer(QWidget* parent) : QtPeer(new ImageWidget(parent)) {}

void QtImagePeer::SetPicture(const TBitmapData& picture) {
  widget()->image = ToQImage(picture);
  widget()->update();
}

// Progress bar

// A scan moves the bar once per entry, and the bar's setValue paints it at once whenever it
// moves by a step. A move is shown at once; the moves that follow it within kBarShownMs are
// shown together when that time is up, so a fast scan paints the bar a few dozen times a
// second rather than at every step, and the last position is always shown.
constexpr int kBarShownMs = 40;

QtProgressBarPeer::QtProgressBarPeer(QWidget* parent) : QtPeer(new QProgressBar(parent)) {
  widget()->setTextVisible(false);
  shown_.setSingleShot(true);
  shown_.setInterval(kBarShownMs);
  // With the widget as context the callback is dropped once the widget is gone. When the wait
  // ends, a newer pending position is shown and the wait starts again; if nothing moved, the timer
  // stays stopped so the next move paints at once.
  QObject::connect(&shown_, &QTimer::timeout, widget(), [this] {
    if (widget()->value() == pending_) return;
    widget()->setValue(pending_);
    shown_.start();
  });
}

// Example: moves to 1, 2 and 3 within 40 ms paint 1 at once and 3 at the first timeout; the second
// timeout sees 3 already shown and stops.
void QtProgressBarPeer::SetPosition(int position) {
  pending_ = position;
  if (shown_.isActive()) return;
  widget()->setValue(position);
  shown_.start();
}

// Toolbar: a filled strip with raised edge lines on the chosen sides.

void ToolBarWidget::paintEvent(QPaintEvent* e) {
  // The frame's fill is painted first so the edge lines land on top of it.
  QFrame::paintEvent(e);
  QPainter p(this);
  const int w = width(), h = height();
  const QColor light(255, 255, 255), dark(160, 160, 160);
  // The entries are left, top, right, bottom, as SetEdgeBorders stores them; left and top are
  // light and right and bottom dark, which makes the strip look raised.
  if (edges[0]) {
    p.setPen(light);
    p.drawLine(0, 0, 0, h - 1);
  }
  if (edges[1]) {
    p.setPen(light);
    p.drawLine(0, 0, w - 1, 0);
  }
  if (edges[2]) {
    p.setPen(dark);
    p.drawLine(w - 1, 0, w - 1, h - 1);
  }
  if (edges[3]) {
    p.setPen(dark);
    p.drawLine(0, h - 1, w - 1, h - 1);
  }
}

QtToolBarPeer::QtToolBarPeer(QWidget* parent) : QtPeer(new ToolBarWidget(parent)) {}

void QtToolBarPeer::SetEdgeBorders(bool left, bool top, bool right, bool bottom) {
  widget()->edges[0] = left;
  widget()->edges[1] = top;
  widget()->edges[2] = right;
  widget()->edges[3] = bottom;
  widget()->update();
}

// Speed button

void SpeedButtonWidget::SetGlyph(const QImage& glyph) {
  // ARGB32 makes each scan line one QRgb per pixel, which the loop below relies on.
  glyph_ = glyph.convertToFormat(QImage::Format_ARGB32);
  greyed_ = glyph_;
  for (int y = 0; y < greyed_.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(greyed_.scanLine(y));
    for (int x = 0; x < greyed_.width(); ++x) {
      // Grey lands in 128..255, a washed-out look: black becomes 128 and white 255. Alpha is kept,
      // so transparent pixels stay transparent.
      const int grey = 128 + qGray(line[x]) / 2;
      line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
    }
  }
  update();
}

void SpeedButtonWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const bool down = isDown();
  // Dark top and left edges with light right and bottom edges draw the button sunken.
  if (down) {
    p.setPen(QColor(128, 128, 128));
    p.drawLine(0, 0, width() - 1, 0);
    p.drawLine(0, 0, 0, height() - 1);
    p.setPen(QColor(255, 255, 255));
    p.drawLine(width() - 1, 0, width() - 1, height() - 1);
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
  }
  const QImage& image = isEnabled() ? glyph_ : greyed_;
  const int shift = down ? 1 : 0;
  // Centred by integer division: a 16-pixel glyph on a 24-pixel button starts at x 4, or at 5
  // while pressed.
  p.drawImage((width() - image.width()) / 2 + shift, (height() - image.height()) / 2 + shift,
              image);
}

QtSpeedButtonPeer::QtSpeedButtonPeer(QWidget* parent, ClickListener& listener)
    : QtPeer(new SpeedButtonWidget(parent)) {
  // Clicking a toolbar button leaves keyboard focus where it was.
  widget()->setFocusPolicy(Qt::NoFocus);
  QObject::connect(widget(), &QAbstractButton::clicked, [&listener] { listener.PeerClick(); });
}

void QtSpeedButtonPeer::SetGlyph(const TBitmapData& glyph) {
  widget()->SetGlyph(ToQImage(glyph));
}

// List box

void ListWidget::keyPressEvent(QKeyEvent* e) {
  const TKey key = ToKey(*e);
  // Only Enter and unmodified Backspace are offered to the listener; every other key keeps the
  // list's own navigation. An ignored event travels on to the parent.
  if (key == vkReturn || (key == vkBack && e->modifiers() == Qt::NoModifier)) {
    if (listener_.PeerKey(key))
      e->accept();
    else
      e->ignore();  // the form has it: Enter presses its default button
    return;
  }
  QListWidget::keyPressEvent(e);
}

namespace {

// A line's indent in pixels per level, the same step as the Windows list's.
constexpr int kIndentPixels = 10;
// The per-item role that holds each line's indent level for the delegate.
constexpr int kIndentRole = Qt::UserRole + 1;

// Draws each line shifted right by its indent, glyph and text together, as a tree of folders
// reads.
class IndentDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem shifted = option;
    // Example: indent 2 moves the rectangle's left edge 20 pixels right.
    shifted.rect.adjust(index.data(kIndentRole).toInt() * kIndentPixels, 0, 0, 0);
    QStyledItemDelegate::paint(painter, shifted, index);
  }
};

}  // namespace

QtListBoxPeer::QtListBoxPeer(QWidget* parent, ListListener& listener)
    : QtPeer(new ListWidget(parent, listener)) {
  ListWidget* list = widget();
  // Parented to the list, the delegate is deleted with it.
  list->setItemDelegate(new IndentDelegate(list));
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setUniformItemSizes(true);
  list->setFocusPolicy(Qt::StrongFocus);
  QObject::connect(list, &QListWidget::itemDoubleClicked, [list, &listener](QListWidgetItem* item) {
    listener.PeerDoubleClick(list->row(item));
  });
  QObject::connect(list, &QListWidget::currentRowChanged, [this, &listener](int row) {
    // quiet_ is set while the peer moves the current row itself, so the listener hears only the
    // user's moves.
    if (!quiet_) listener.PeerHighlight(row);
  });
}

void QtListBoxPeer::SetLines(const std::vector<TListLine>& lines) {
  // Clearing and refilling both change the current row, so reports stay off across the whole
  // rebuild.
  quiet_ = true;
  ListWidget* list = widget();
  list->clear();
  int iconSize = 0;
  for (const TListLine& line : lines) {
    auto* item = new QListWidgetItem(ToQString(line.Text));
    item->setData(kIndentRole, line.Indent);
    if (line.Glyph && !line.Glyph->Empty()) {
      item->setIcon(QIcon(QPixmap::fromImage(ToQImage(*line.Glyph))));
      iconSize = std::max(iconSize, line.Glyph->Height);
    }
    item->setSizeHint(QSize(0, lineHeight_));
    list->addItem(item);
  }
  if (iconSize > 0) list->setIconSize(QSize(iconSize, std::min(iconSize, lineHeight_)));
  // After a refill no line is highlighted.
  list->setCurrentRow(-1);
  quiet_ = false;
}

void QtListBoxPeer::SetLineHeight(int pixels) {
  lineHeight_ = pixels;
  // Lines already in the list are resized as well; SetLines gives later lines the stored height.
  for (int i = 0; i < widget()->count(); ++i) widget()->item(i)->setSizeHint(QSize(0, pixels));
}

void QtListBoxPeer::SetHighlighted(int index) {
  quiet_ = true;
  widget()->setCurrentRow(index);
  // An index of -1 clears the highlight without scrolling.
  if (index >= 0) widget()->scrollToItem(widget()->item(index));
  quiet_ = false;
}

// Combo box

QtComboBoxPeer::QtComboBoxPeer(QWidget* parent, ComboListener& listener)
    : QtPeer(new QComboBox(parent)) {
  widget()->setEditable(false);
  widget()->setFocusPolicy(Qt::StrongFocus);
  // activated comes only from the user's choice, not from setCurrentIndex, so SetLines and
  // SetSelected don't reach the listener.
  QObject::connect(widget(), &QComboBox::activated,
                   [&listener](int index) { listener.PeerChange(index); });
}

void QtComboBoxPeer::SetLines(const std::vector<TListLine>& lines) {
  QComboBox* combo = widget();
  combo->clear();
  for (const TListLine& line : lines) {
    if (line.Glyph && !line.Glyph->Empty())
      combo->addItem(QIcon(QPixmap::fromImage(ToQImage(*line.Glyph))), ToQString(line.Text));
    else
      combo->addItem(ToQString(line.Text));
  }
  combo->setCurrentIndex(-1);
}

void QtComboBoxPeer::SetSelected(int index) {
  widget()->setCurrentIndex(index);
}

// Timer

QtTimerDriver::QtTimerDriver(std::function<void()> tick) {
  // A precise timer keeps its interval to the millisecond instead of letting Qt round it.
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [tick = std::move(tick)] { tick(); });
}

void QtTimerDriver::Start(unsigned intervalMs) {
  // QTimer::start restarts a running timer, so calling Start again replaces the previous interval.
  timer_.start(static_cast<int>(intervalMs));
}

void QtTimerDriver::Stop() {
  timer_.stop();
}

}  // namespace platform::qt
