// The paint box: a widget that shows its backing image. Canvas calls draw on the image with
// the GDI pixel rules (a rectangle covers x1..x2-1 and y1..y2-1, fills cover
// [Left,Right) x [Top,Bottom), text sits on an opaque box of the brush colour), without
// antialiasing, clipped to the image, and then ask for the widget to be shown again.
// Tooltips show the text the listener gives for the pointer's place. Callers give logical pixels;
// the image holds the screen's device pixels (twice as many each way at scale 2), so edges land on
// whole device pixels and text is drawn at full resolution.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "ui/qt/QtPeers.h"

namespace platform::qt {

PaintBoxWidget::PaintBoxWidget(QWidget* parent, MouseListener& listener)
    : QWidget(parent), listener_(listener) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  image_ = QImage(1, 1, QImage::Format_RGB32);
  image_.fill(Qt::black);
}

void PaintBoxWidget::ResizeImage(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  const qreal ratio = devicePixelRatioF();
  const int deviceWidth = static_cast<int>(std::ceil(width * ratio));
  const int deviceHeight = static_cast<int>(std::ceil(height * ratio));
  if (image_.width() == deviceWidth && image_.height() == deviceHeight &&
      image_.devicePixelRatio() == ratio)
    return;
  QImage next(deviceWidth, deviceHeight, QImage::Format_RGB32);
  next.setDevicePixelRatio(ratio);
  next.fill(Qt::black);
  QPainter p(&next);
  p.drawImage(0, 0, image_);
  p.end();
  image_ = std::move(next);
}

int PaintBoxWidget::ToDevice(int logical) const {
  return static_cast<int>(std::lround(logical * image_.devicePixelRatio()));
}

void PaintBoxWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, image_);
}

void PaintBoxWidget::Report(QMouseEvent* e, bool isDouble) {
  TMouseButton button = mbLeft;
  if (e->button() == Qt::RightButton)
    button = mbRight;
  else if (e->button() == Qt::MiddleButton)
    button = mbMiddle;
  else if (e->button() != Qt::LeftButton)
    return;
  TShiftState shift = 0;
  const Qt::KeyboardModifiers mods = e->modifiers();
  if (mods & Qt::ShiftModifier) shift |= ssShift;
  if (mods & Qt::ControlModifier) shift |= ssCtrl;
  if (mods & Qt::AltModifier) shift |= ssAlt;
  const Qt::MouseButtons held = e->buttons();
  if (held & Qt::LeftButton) shift |= ssLeft;
  if (held & Qt::RightButton) shift |= ssRight;
  if (held & Qt::MiddleButton) shift |= ssMiddle;
  if (isDouble) shift |= ssDouble;
  const QPoint pos = e->position().toPoint();
  listener_.PeerMouseDown(button, shift, pos.x(), pos.y());
}

void PaintBoxWidget::mousePressEvent(QMouseEvent* e) {
  Report(e, false);
}

void PaintBoxWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  Report(e, true);
}

void PaintBoxWidget::keyPressEvent(QKeyEvent* e) {
  // Plain arrows walk the bands; with a modifier (Alt+Left: up one folder) they go to the form.
  const bool plain = (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  switch (plain ? e->key() : 0) {
    case Qt::Key_Up:
      listener_.PeerArrowKey(akUp);
      break;
    case Qt::Key_Down:
      listener_.PeerArrowKey(akDown);
      break;
    case Qt::Key_Left:
      listener_.PeerArrowKey(akLeft);
      break;
    case Qt::Key_Right:
      listener_.PeerArrowKey(akRight);
      break;
    default:
      QWidget::keyPressEvent(e);
      return;
  }
  e->accept();
}

namespace {

// A tip shown as plain text (a name may look like markup), line for line, never wrapped.
QString TipHtml(const std::string& tip) {
  return "<p style='white-space:pre'>" + ToQString(tip).toHtmlEscaped() + "</p>";
}

}  // namespace

bool PaintBoxWidget::event(QEvent* e) {
  if (e->type() != QEvent::ToolTip) return QWidget::event(e);
  const auto* help = static_cast<QHelpEvent*>(e);
  const std::string tip = listener_.PeerTipText(help->pos().x(), help->pos().y());
  if (tip.empty()) {
    QToolTip::hideText();
    e->ignore();
  } else {
    QToolTip::showText(help->globalPos(), TipHtml(tip), this);
  }
  return true;
}

QtPaintBoxPeer::QtPaintBoxPeer(QWidget* parent, MouseListener& listener)
    : QtPeer(new PaintBoxWidget(parent, listener)) {}

void QtPaintBoxPeer::SetBounds(int left, int top, int width, int height) {
  widget()->ResizeImage(width, height);
  QtPeer::SetBounds(left, top, width, height);
}

int QtPaintBoxPeer::SurfaceWidth() const {
  return widget()->width();
}
int QtPaintBoxPeer::SurfaceHeight() const {
  return widget()->height();
}

namespace {

// The device pixels of the logical [x1,x2) x [y1,y2) inside the image, or an empty rectangle.
// Every edge is rounded the same way, so neighbouring fills meet without gap or overlap.
QRect Clip(const PaintBoxWidget& box, int x1, int y1, int x2, int y2) {
  const QImage& image = box.Image();
  const int l = std::max(box.ToDevice(x1), 0), t = std::max(box.ToDevice(y1), 0);
  const int r = std::min(box.ToDevice(x2), image.width());
  const int b = std::min(box.ToDevice(y2), image.height());
  if (r <= l || b <= t) return QRect();
  return QRect(l, t, r - l, b - t);
}

void Fill(PaintBoxWidget& box, int x1, int y1, int x2, int y2, const QColor& color) {
  const QRect r = Clip(box, x1, y1, x2, y2);
  if (r.isEmpty()) return;
  QImage& image = box.Image();
  const QRgb rgb = color.rgb();
  for (int y = r.top(); y <= r.bottom(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    std::fill(line + r.left(), line + r.left() + r.width(), rgb);
  }
}

}  // namespace

void QtPaintBoxPeer::FillRect(const TRect& r, TColor brush) {
  Fill(*widget(), r.Left, r.Top, r.Right, r.Bottom, ToQColor(brush));
  widget()->update();
}

void QtPaintBoxPeer::Rectangle(int x1, int y1, int x2, int y2, TColor pen, TColor brush) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  PaintBoxWidget& box = *widget();
  const QColor p = ToQColor(pen);
  Fill(box, x1, y1, x2, y1 + 1, p);  // top edge
  Fill(box, x1, y2 - 1, x2, y2, p);  // bottom edge
  Fill(box, x1, y1, x1 + 1, y2, p);  // left edge
  Fill(box, x2 - 1, y1, x2, y2, p);  // right edge
  Fill(box, x1 + 1, y1 + 1, x2 - 1, y2 - 1, ToQColor(brush));
  widget()->update();
}

void QtPaintBoxPeer::TextOut(int x, int y, const std::string& text, const TFont& font,
                             TColor brush) {
  DrawText(TRect{x, y, x + TextWidth(text, font), y + QFontMetrics(ToQFont(font)).height()}, x, y,
           text, font, brush);
}

void QtPaintBoxPeer::TextRect(const TRect& clip, int x, int y, const std::string& text,
                              const TFont& font, TColor brush) {
  const int right = std::min(clip.Right, x + TextWidth(text, font));
  const int bottom = std::min(clip.Bottom, y + QFontMetrics(ToQFont(font)).height());
  DrawText(TRect{std::max(clip.Left, x), std::max(clip.Top, y), right, bottom}, x, y, text, font,
           brush);
}

void QtPaintBoxPeer::ShowTip(int x, int y, const std::string& text) {
  if (text.empty())
    QToolTip::hideText();
  else
    QToolTip::showText(widget()->mapToGlobal(QPoint(x, y)), TipHtml(text), widget());
}

int QtPaintBoxPeer::TextWidth(const std::string& text, const TFont& font) {
  return QFontMetrics(ToQFont(font)).horizontalAdvance(ToQString(text));
}

// The text's box is filled with the brush and its glyphs drawn over it, both kept inside
// `box`. The line is laid out left to right whatever its first letter, as GDI's TextOut does.
void QtPaintBoxPeer::DrawText(const TRect& box, int x, int y, const std::string& text,
                              const TFont& font, TColor brush) {
  if (box.Right <= box.Left || box.Bottom <= box.Top) return;
  QImage& image = widget()->Image();
  const QFont f = ToQFont(font);
  const QFontMetrics metrics(f);
  Fill(*widget(), box.Left, box.Top, box.Right, box.Bottom, ToQColor(brush));
  QPainter painter(&image);
  painter.setClipRect(QRect(box.Left, box.Top, box.Width(), box.Height()));
  painter.setLayoutDirection(Qt::LeftToRight);
  painter.setFont(f);
  painter.setPen(ToQColor(font.Color));
  painter.drawText(x, y + metrics.ascent(), ToQString(text));
  painter.end();
  widget()->update();
}

void QtPaintBoxPeer::CopyRect(const TRect& dest, CanvasSurface& from, const TRect& source) {
  auto* other = dynamic_cast<QtPaintBoxPeer*>(&from);
  if (!other) return;
  const PaintBoxWidget& src = *other->widget();
  const QRect srcDevice(src.ToDevice(source.Left), src.ToDevice(source.Top),
                        src.ToDevice(source.Right) - src.ToDevice(source.Left),
                        src.ToDevice(source.Bottom) - src.ToDevice(source.Top));
  const QRect destDevice(widget()->ToDevice(dest.Left), widget()->ToDevice(dest.Top),
                         widget()->ToDevice(dest.Right) - widget()->ToDevice(dest.Left),
                         widget()->ToDevice(dest.Bottom) - widget()->ToDevice(dest.Top));
  // Copy through a snapshot so a copy within one surface reads the pixels as they were; both
  // rectangles in device pixels, drawn on a painter that does no scaling of its own.
  QImage snapshot = other->Image().copy(srcDevice);
  snapshot.setDevicePixelRatio(1);
  QImage& image = widget()->Image();
  const qreal ratio = image.devicePixelRatio();
  image.setDevicePixelRatio(1);
  QPainter painter(&image);
  painter.setClipRect(QRect(0, 0, image.width(), image.height()));
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  if (destDevice.size() == snapshot.size())
    painter.drawImage(destDevice.topLeft(), snapshot);
  else
    painter.drawImage(destDevice, snapshot);
  painter.end();
  image.setDevicePixelRatio(ratio);
  widget()->update();
}

}  // namespace platform::qt
