// The Qt form window (a QMainWindow whose central widget is the client area) and its menu.
// The window never closes itself: a close request goes to the layer, which hides the
// window or refuses. Paints of the layer run once the event loop is back after a show or
// a size change.
#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>

#include "ui/qt/QtPeers.h"

namespace platform::qt {

void ClientArea::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  owner_.ClientResized(width(), height());
}

void FormWindow::closeEvent(QCloseEvent* e) {
  e->ignore();
  owner_.Listener().PeerCloseRequested();
}

void FormWindow::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  owner_.SchedulePaint();
}

void FormWindow::moveEvent(QMoveEvent* e) {
  QMainWindow::moveEvent(e);
  owner_.FrameMayHaveChanged();
}

void FormWindow::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  owner_.FrameMayHaveChanged();
}

void FormWindow::keyPressEvent(QKeyEvent* e) {
  if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) {
    const TKey key = ToKey(*e);
    if (key != 0 && owner_.Listener().PeerKeyDown(key, ToShift(e->modifiers())))
      e->accept();
    else
      QMainWindow::keyPressEvent(e);
    return;
  }
  // A focused button that let Enter through is pressed; otherwise the default button.
  if (auto* button = qobject_cast<QPushButton*>(focusWidget()); button && button->isEnabled()) {
    button->click();
    return;
  }
  owner_.Listener().PeerEnterKey();
}

void FormWindow::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData() && !DroppedPaths(*e->mimeData()).empty()) e->acceptProposedAction();
}

void FormWindow::dragMoveEvent(QDragMoveEvent* e) {
  e->acceptProposedAction();
}

void FormWindow::dropEvent(QDropEvent* e) {
  if (!e->mimeData()) return;
  const std::vector<std::string> paths = DroppedPaths(*e->mimeData());
  if (paths.empty()) return;
  e->acceptProposedAction();
  owner_.Listener().PeerDropFiles(paths);
}

TKey ToKey(const QKeyEvent& e) {
  const int k = e.key();
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return static_cast<TKey>('A' + (k - Qt::Key_A));
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return static_cast<TKey>('0' + (k - Qt::Key_0));
  if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return vkF1 + static_cast<TKey>(k - Qt::Key_F1);
  switch (k) {
    case Qt::Key_Backspace:
      return vkBack;
    case Qt::Key_Escape:
      return vkEscape;
    case Qt::Key_Left:
      return vkLeft;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return vkReturn;
    default:
      return 0;
  }
}

TShiftState ToShift(Qt::KeyboardModifiers modifiers) {
  TShiftState shift = 0;
  if (modifiers & Qt::ShiftModifier) shift |= ssShift;
  if (modifiers & Qt::ControlModifier) shift |= ssCtrl;
  if (modifiers & Qt::AltModifier) shift |= ssAlt;
  return shift;
}

std::vector<std::string> DroppedPaths(const QMimeData& data) {
  std::vector<std::string> paths;
  for (const QUrl& url : data.urls()) {
    if (!url.isLocalFile()) continue;
    const QByteArray path =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (!path.isEmpty()) paths.push_back(path.toStdString());
  }
  return paths;
}

namespace {

// The first form window made is the application's main window; modal forms belong to it.
QPointer<FormWindow> mainWindow;

// A modal window the user cannot see (minimised, or behind another) leaves every other window
// of the program dead: bring it back whenever one of those is activated or restored.
void BringModalForward(const QWidget* activated) {
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal || modal == activated || !modal->isVisible()) return;
  if (modal->isMinimized()) modal->showNormal();
  modal->raise();
  modal->activateWindow();
}

}  // namespace

bool AnyStayOnTopWindowShown(const QWidget* except) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != except && w->isVisible() && w->windowFlags() & Qt::WindowStaysOnTopHint) return true;
  return false;
}

void FormWindow::changeEvent(QEvent* e) {
  QMainWindow::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) BringModalForward(this);
  if (e->type() != QEvent::WindowStateChange) return;
  // A minimised modal form takes the main window with it, as an owned window goes with its
  // owner: the user restores the program as a whole, and the modal form comes back with it.
  // (A window the modal form blocks is told nothing when it is merely activated.)
  if (isMinimized() && QApplication::activeModalWidget() == this && mainWindow &&
      mainWindow != this)
    mainWindow->showMinimized();
  if (!isMinimized()) BringModalForward(this);
  const Qt::WindowStates s = windowState();
  owner_.Listener().PeerWindowStateChanged(s & Qt::WindowMinimized   ? wsMinimized
                                           : s & Qt::WindowMaximized ? wsMaximized
                                                                     : wsNormal);
}

QtFormPeer::QtFormPeer(FormListener& listener) : listener_(listener) {
  window_ = new FormWindow(*this);
  if (!mainWindow) mainWindow = window_;
  window_->setAttribute(Qt::WA_DeleteOnClose, false);
  // Tooltips also show over a window that is not the active one, as on Windows.
  window_->setAttribute(Qt::WA_AlwaysShowToolTips);
  auto* client = new ClientArea(*this);
  window_->setCentralWidget(client);
  client_ = std::make_unique<QtClientPeer>(client);
  client->setAutoFillBackground(true);
  SetStyle(style_);
}

QtFormPeer::~QtFormPeer() {
  client_.reset();
  delete window_.data();
}

void QtFormPeer::SetCaption(const std::string& caption) {
  window_->setWindowTitle(ToQString(caption));
}

void QtFormPeer::SetStyle(const FormStyleSettings& style) {
  style_ = style;
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (style.BorderIcons & biSystemMenu)
    flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (style.BorderIcons & biMinimize) flags |= Qt::WindowMinimizeButtonHint;
  if (style.BorderIcons & biMaximize && style.BorderStyle == bsSizeable)
    flags |= Qt::WindowMaximizeButtonHint;
  if (style.StayOnTop) flags |= Qt::WindowStaysOnTopHint;
  if (style.BorderStyle == bsDialog) flags |= Qt::Dialog;
  const bool wasVisible = window_->isVisible();
  window_->setWindowFlags(flags);
  if (style.BorderStyle != bsSizeable && clientWidth_ > 0)
    SetClientSize(clientWidth_, clientHeight_);
  if (wasVisible) window_->show();
}

int QtFormPeer::MenuHeight() const {
  QMenuBar* bar = window_->menuWidget() ? window_->menuBar() : nullptr;
  if (!bar) return 0;
  return bar->isVisible() ? bar->height() : bar->sizeHint().height();
}

void QtFormPeer::SetFramePosition(int left, int top) {
  window_->move(left, top);
}

void QtFormPeer::SetClientSize(int width, int height) {
  pendingFrame_.reset();
  if (style_.BorderStyle == bsSizeable) {  // no smaller than resizing may make it
    width = std::max(width, minClient_.width());
    height = std::max(height, minClient_.height());
  }
  clientWidth_ = width;
  clientHeight_ = height;
  const QSize outer(width, height + MenuHeight());
  if (style_.BorderStyle == bsSizeable) {
    window_->setMinimumSize(minClient_.width(), minClient_.height() + MenuHeight());
    window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window_->resize(outer);
  } else {
    window_->setFixedSize(outer);
  }
}

// The outer size is the client size plus the frame's borders. Before a window manager has
// framed the window its borders read as 0, so the size is applied as if there were none and
// applied again once the frame is known; without a window manager there is none to subtract.
void QtFormPeer::SetFrameSize(int width, int height) {
  const QRect frame = window_->frameGeometry();
  const QRect inner = window_->geometry();
  const bool frameKnown = window_->isVisible() && frame.size() != inner.size();
  const int dw = frame.width() - inner.width();
  const int dh = frame.height() - inner.height();
  SetClientSize(width - dw, height - dh - MenuHeight());
  if (!frameKnown) pendingFrame_ = QSize(width, height);
}

void QtFormPeer::FrameMayHaveChanged() {
  if (window_->isVisible() && window_->windowState() == Qt::WindowNoState) {
    const QRect frame = window_->frameGeometry(), inner = window_->geometry();
    frameMargins_ = QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                             frame.right() - inner.right(), frame.bottom() - inner.bottom());
  }
  if (!pendingFrame_ || !window_->isVisible()) return;
  if (window_->frameGeometry().size() == window_->geometry().size()) return;
  const QSize wanted = *pendingFrame_;
  SetFrameSize(wanted.width(), wanted.height());
}

TRect QtFormPeer::FrameRect() const {
  const QRect r = window_->frameGeometry();
  return TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// Qt keeps the geometry a minimized or maximized window is restored to; the frame's borders
// are added as they were last seen in the normal state.
TRect QtFormPeer::NormalFrameRect() const {
  if (window_->windowState() == Qt::WindowNoState || !window_->normalGeometry().isValid())
    return FrameRect();
  const QRect r = window_->normalGeometry().marginsAdded(frameMargins_);
  return TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void QtFormPeer::SetMinClientSize(int width, int height) {
  minClient_ = QSize(std::max(width, 0), std::max(height, 0));
  if (style_.BorderStyle == bsSizeable)
    window_->setMinimumSize(minClient_.width(), minClient_.height() + MenuHeight());
}

int QtFormPeer::MinFrameWidth() const {
  return minClient_.width() + window_->frameGeometry().width() - window_->geometry().width();
}

int QtFormPeer::MinFrameHeight() const {
  return minClient_.height() + MenuHeight() + window_->frameGeometry().height() -
         window_->geometry().height();
}

void QtFormPeer::SetWindowState(TWindowState state) {
  switch (state) {
    case wsNormal:
      window_->showNormal();
      break;
    case wsMinimized:
      window_->showMinimized();
      break;
    case wsMaximized:
      window_->showMaximized();
      break;
  }
}

void QtFormPeer::SetColor(TColor color) {
  client_->SetColor(color);
}

void QtFormPeer::SetIcon(const TBitmapData& icon) {
  window_->setWindowIcon(QIcon(QPixmap::fromImage(ToQImage(icon))));
}

void QtFormPeer::Show(bool modal) {
  if (!window_->isVisible()) {
    window_->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    // A modal form opened while a stay-on-top form (the progress dialog) is up must show
    // above it, or the user sees neither its buttons nor a way out.
    if (!style_.StayOnTop)
      window_->setWindowFlag(Qt::WindowStaysOnTopHint, modal && AnyStayOnTopWindowShown(window_));
    // Belonging to the main window keeps a modal form above it and off the taskbar.
    if (modal && mainWindow && mainWindow != window_) {
      window_->winId();
      if (QWindow* handle = window_->windowHandle())
        handle->setTransientParent(mainWindow->windowHandle());
    }
  }
  window_->show();
  if (QGuiApplication::platformName() != "offscreen") {  // it has no stacking to change
    window_->raise();
    window_->activateWindow();
  }
}

void QtFormPeer::Hide() {
  const bool wasModal = window_->isVisible() && window_->isModal();
  window_->hide();
  window_->setWindowModality(Qt::NonModal);
  // The window a modal form belonged to takes the input back at once, as an owner does when
  // its owned dialog closes, rather than waiting for the window manager's choice.
  if (wasModal && mainWindow && mainWindow != window_ && mainWindow->isVisible() &&
      QGuiApplication::platformName() != "offscreen")
    mainWindow->activateWindow();
}

void QtFormPeer::SetTabOrder(const std::vector<WidgetPeer*>& order) {
  for (std::size_t i = 1; i < order.size(); ++i)
    QWidget::setTabOrder(WidgetOf(*order[i - 1]), WidgetOf(*order[i]));
}

void QtFormPeer::SetAcceptDrops(bool accept) {
  window_->setAcceptDrops(accept);
}

void QtFormPeer::SchedulePaint() {
  if (paintPending_) return;
  paintPending_ = true;
  QTimer::singleShot(0, window_.data(), [this] {
    paintPending_ = false;
    if (window_->isVisible()) listener_.PeerPaint();
  });
}

void QtFormPeer::ClientResized(int width, int height) {
  if (width == clientWidth_ && height == clientHeight_) {
    SchedulePaint();
    return;
  }
  clientWidth_ = width;
  clientHeight_ = height;
  listener_.PeerClientResized(width, height);
  SchedulePaint();
}

// Menus

void QtMenuItemPeer::SetCaption(const std::string& caption) {
  action_->setText(ToQString(caption));
}

void QtMenuItemPeer::SetEnabled(bool enabled) {
  action_->setEnabled(enabled);
}

void QtMenuItemPeer::SetVisible(bool visible) {
  action_->setVisible(visible);
}

QtMenuPeer::QtMenuPeer(QtFormPeer& form) : bar_(form.Window()->menuBar()) {
  bar_->setNativeMenuBar(false);
}

MenuItemPeer& QtMenuPeer::AddItem(MenuItemPeer* parent, const std::string& caption, bool separator,
                                  bool hasChildren, ClickListener& listener) {
  QMenu* parentMenu = parent ? static_cast<QtMenuItemPeer*>(parent)->Menu() : nullptr;
  QAction* action = nullptr;
  QMenu* menu = nullptr;
  if (hasChildren) {
    menu = parentMenu ? parentMenu->addMenu(ToQString(caption)) : bar_->addMenu(ToQString(caption));
    action = menu->menuAction();
  } else if (separator) {
    action = parentMenu ? parentMenu->addSeparator() : bar_->addSeparator();
  } else {
    action = parentMenu ? parentMenu->addAction(ToQString(caption))
                        : bar_->addAction(ToQString(caption));
    QObject::connect(action, &QAction::triggered, [&listener] { listener.PeerClick(); });
  }
  items_.push_back(std::make_unique<QtMenuItemPeer>(action, menu));
  return *items_.back();
}

}  // namespace platform::qt
