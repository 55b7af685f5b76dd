// Conversions between the layer's values and Qt's, shared by the Qt peers, and access to a
// peer's widget for the Qt backend's tests.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "ui/Backend.h"

namespace platform::qt {

// Resolves system colours (top byte 0xFF) to the desktop's classic values.
QColor ToQColor(TColor color);
// The face at |Height| pixels; the Japanese face is substituted where it is missing.
QFont ToQFont(const TFont& font);
// 8-bit text to Qt's text, for display: the Qt backend's one conversion (UTF-8, each invalid
// piece shown as U+FFFD).
QString ToQString(const std::string& text);
QImage ToQImage(const TBitmapData& bitmap);
// The layer's code for a pressed key (0 for one it has no name for) and the modifiers held.
TKey ToKey(const QKeyEvent& e);
TShiftState ToShift(Qt::KeyboardModifiers modifiers);
// The local files and folders a drag carries, each path byte for byte as the file system has
// it (a URL's percent-encoded bytes are kept even where they are not UTF-8).
std::vector<std::string> DroppedPaths(const QMimeData& data);

// The QWidget behind a widget peer (or a form's window behind its client peer's parent).
QWidget* WidgetOf(WidgetPeer& peer);
QWidget* WindowOf(FormPeer& peer);
// The backing image of a paint box peer.
const QImage& ImageOf(PaintBoxPeer& peer);

// Lets a widget peer find its QWidget.
class HasWidget {
 public:
  virtual ~HasWidget() = default;
  virtual QWidget* Widget() const = 0;
};

}  // namespace platform::qt
