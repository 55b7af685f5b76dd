// Forms: placement, showing, the modal loop, closing and repainting. The description loader
// is in FormLoader.cpp.
#include "ui/Forms.h"

#include <algorithm>

#include "ui/Application.h"
#include "ui/Bitmap.h"
#include "ui/Menus.h"

namespace platform {

TCustomForm::TCustomForm() {
  peer_ = CurrentBackend().CreateForm(*this);
}

// OnDestroy is not run here: the derived part is gone by now and its handlers would touch
// it. A form with an OnDestroy handler calls DoDestroy in its own destructor.
TCustomForm::~TCustomForm() {
  // Windows are hidden before teardown. The raw-pointer lists (paint boxes, top controls, names)
  // are emptied before the components they point into are destroyed. Popping from the back
  // destroys the newest component first.
  if (visible_) peer_->Hide();
  paintBoxes_.clear();
  topControls_.clear();
  byName_.clear();
  while (!components_.empty()) components_.pop_back();
}

// The caption is cached so Caption() needs no call to the peer.
void TCustomForm::SetCaption(const std::string& caption) {
  caption_ = caption;
  peer_->SetCaption(caption);
}

// Position and size are not cached; each getter asks the peer for the current outer frame, so they
// follow user moves and resizes.
int TCustomForm::Left() const {
  return peer_->FrameRect().Left;
}
int TCustomForm::Top() const {
  return peer_->FrameRect().Top;
}
int TCustomForm::Width() const {
  return peer_->FrameRect().Width();
}
int TCustomForm::Height() const {
  return peer_->FrameRect().Height();
}

// Only one coordinate changes; the other is read back from the peer so the frame keeps its current
// value for it.
void TCustomForm::SetLeft(int left) {
  peer_->SetFramePosition(left, Top());
}
void TCustomForm::SetTop(int top) {
  peer_->SetFramePosition(Left(), top);
}
// A new frame size changes the client area, so the aligned controls are laid out again at once.
void TCustomForm::SetWidth(int width) {
  peer_->SetFrameSize(width, Height());
  LayoutAligned();
}
void TCustomForm::SetHeight(int height) {
  peer_->SetFrameSize(Width(), height);
  LayoutAligned();
}

int TCustomForm::ClientWidth() const {
  return peer_->ClientWidth();
}
int TCustomForm::ClientHeight() const {
  return peer_->ClientHeight();
}
// The other client dimension is read back from the peer and passed unchanged.
void TCustomForm::SetClientWidth(int width) {
  peer_->SetClientSize(width, ClientHeight());
  LayoutAligned();
}
void TCustomForm::SetClientHeight(int height) {
  peer_->SetClientSize(ClientWidth(), height);
  LayoutAligned();
}

void TCustomForm::SetMinClientSize(int width, int height) {
  peer_->SetMinClientSize(width, height);
  LayoutAligned();
}
int TCustomForm::MinWidth() const {
  return peer_->MinFrameWidth();
}
int TCustomForm::MinHeight() const {
  return peer_->MinFrameHeight();
}
TRect TCustomForm::NormalBounds() const {
  return peer_->NormalFrameRect();
}

// While hidden the state is only stored; Show applies it once the window is on screen.
void TCustomForm::SetWindowState(TWindowState state) {
  windowState_ = state;
  if (visible_) peer_->SetWindowState(state);
}

void TCustomForm::SetBorderStyle(TFormBorderStyle style) {
  style_.BorderStyle = style;
  peer_->SetStyle(style_);
}

void TCustomForm::SetBorderIcons(TBorderIcons icons) {
  style_.BorderIcons = icons;
  peer_->SetStyle(style_);
}

// Only the stay-on-top flag is kept; any style other than fsStayOnTop ends up as fsNormal.
void TCustomForm::SetFormStyle(TFormStyle style) {
  style_.StayOnTop = style == fsStayOnTop;
  peer_->SetStyle(style_);
}

void TCustomForm::SetColor(TColor color) {
  color_ = color;
  peer_->SetColor(color);
}

void TCustomForm::LoadIcon(const std::string& resourceName) {
  peer_->SetIcon(EmbeddedImage(resourceName));
}

// Runs on the first show only, so later shows keep wherever the user moved the window. Centering
// example: a 1920x1080 screen and an 800x600 frame give (560, 240). Controls with a negative
// TabOrder or not Focusable are skipped. On equal TabOrder the earlier-created one wins, since the
// comparison is strict.
void TCustomForm::ApplyPlacementBeforeShow() {
  if (shownOnce_) return;
  shownOnce_ = true;
  if (position_ == poScreenCenter) {
    Backend& backend = CurrentBackend();
    peer_->SetFramePosition((backend.ScreenWidth() - Width()) / 2,
                            (backend.ScreenHeight() - Height()) / 2);
  }
  // The control with the lowest tab order holds the focus when the form first shows.
  TControl* first = nullptr;
  for (auto& c : components_) {
    auto* control = dynamic_cast<TControl*>(c.get());
    if (!control || !control->Focusable() || control->TabOrder() < 0) continue;
    if (!first || control->TabOrder() < first->TabOrder()) first = control;
  }
  if (first) first->Peer().SetFocus();
}

// Placement runs before the window appears; a non-normal window state is applied after, because
// the peer must be shown first.
void TCustomForm::Show() {
  if (visible_) return;
  ApplyPlacementBeforeShow();
  visible_ = true;
  peer_->Show(false);
  if (windowState_ != wsNormal) peer_->SetWindowState(windowState_);
}

void TCustomForm::Hide() {
  if (!visible_) return;
  visible_ = false;
  peer_->Hide();
}

// A visible non-modal form is hidden first so it can be reshown as modal, and ModalResult starts
// at mrNone each time. The inner loop waits for events until a result is set or the application
// terminates. In that case mrNone is returned. OnClose runs with caHide preset. If it sets caNone,
// the result is cleared and waiting resumes, so the handler can refuse the close.
TModalResult TCustomForm::ShowModal() {
  if (modal_) throw Exception("Form " + Name + " is already shown modally");
  if (visible_) Hide();
  modalResult_ = mrNone;
  ApplyPlacementBeforeShow();
  visible_ = true;
  modal_ = true;
  peer_->Show(true);
  Backend& backend = CurrentBackend();
  for (;;) {
    while (modalResult_ == mrNone && !Application->Terminated()) backend.WaitEvents();
    if (modalResult_ == mrNone) break;  // the application is ending
    TCloseAction action = caHide;
    if (OnClose) GuardedCall([&] { OnClose(this, action); });
    if (action != caNone) break;
    modalResult_ = mrNone;
  }
  modal_ = false;
  visible_ = false;
  peer_->Hide();
  return modalResult_;
}

// The wake-up lets WaitEvents return so ShowModal's loop sees the new value. Outside a modal loop
// the value is only stored.
void TCustomForm::SetModalResult(TModalResult result) {
  modalResult_ = result;
  if (modal_) CurrentBackend().WakeUp();
}

// On a modal form OnClose is not called here; ShowModal calls it once the mrCancel result stops
// its wait.
void TCustomForm::Close() {
  if (modal_) {
    SetModalResult(mrCancel);
    return;
  }
  TCloseAction action = caHide;
  // Called without a guard; PeerCloseRequested wraps the whole Close in GuardedCall.
  if (OnClose) OnClose(this, action);
  if (action == caNone) return;
  // The main form is never hidden here: terminating the application ends its loop instead.
  if (this == Application->MainForm()) {
    Application->Terminate();
    return;
  }
  // caFree hides as well: the application owns its forms until it ends.
  Hide();
}

// Unlike PeerPaint, each paint box is also refreshed after OnPaint so its content is drawn before
// returning.
void TCustomForm::Refresh() {
  for (TPaintBox* box : paintBoxes_) box->Erase();
  if (OnPaint) GuardedCall([&] { OnPaint(this); });
  for (TPaintBox* box : paintBoxes_) box->Refresh();
}

void TCustomForm::PeerCloseRequested() {
  GuardedCall([&] { Close(); });
}

void TCustomForm::PeerPaint() {
  for (TPaintBox* box : paintBoxes_) box->Erase();
  if (OnPaint) GuardedCall([&] { OnPaint(this); });
}

void TCustomForm::PeerClientResized(int, int) {
  LayoutAligned();
}

void TCustomForm::PeerWindowStateChanged(TWindowState state) {
  windowState_ = state;
}

// Enter presses the default button only when it is enabled and visible; otherwise nothing happens.
void TCustomForm::PeerEnterKey() {
  TButton* button = DefaultButton();
  if (button && button->Enabled() && button->Visible()) GuardedCall([&] { button->Click(); });
}

bool TCustomForm::PeerKeyDown(TKey key, TShiftState shift) {
  return KeyDown(key, shift);
}

// If the handler throws, the exception is shown by GuardedCall and the key counts as unused.
bool TCustomForm::KeyDown(TKey key, TShiftState shift) {
  bool used = false;
  GuardedCall([&] { used = UseKey(key, shift); });
  return used;
}

bool TCustomForm::UseKey(TKey key, TShiftState shift) {
  // Escape only without modifiers; when no usable cancel button exists it falls through to the
  // shortcut search and OnKeyDown.
  if (key == vkEscape && shift == 0) {
    TButton* button = CancelButton();
    if (button && button->Enabled() && button->Visible()) {
      button->Click();
      return true;
    }
  }
  const TShortCut pressed{key, shift};
  // The first menu item in creation order with a matching shortcut takes the key.
  for (auto& c : components_)
    if (auto* item = dynamic_cast<TMenuItem*>(c.get()); item && item->ShortCut() == pressed) {
      // A greyed item (the File menu during a scan) takes its key and does nothing.
      if (item->Usable()) item->Click();
      return true;
    }
  if (!OnKeyDown) return false;
  OnKeyDown(this, key, shift);
  // After OnKeyDown returns, the key counts as used only if it is now 0.
  return key == 0;
}

void TCustomForm::PeerDropFiles(const std::vector<std::string>& paths) {
  DropFiles(paths);
}

void TCustomForm::DropFiles(const std::vector<std::string>& paths) {
  // An empty path list or no handler does nothing.
  if (!onDropFiles_ || paths.empty()) return;
  GuardedCall([&] { onDropFiles_(this, paths); });
}

void TCustomForm::SetDropHandler(TDropFilesEvent handler) {
  onDropFiles_ = std::move(handler);
  // Acceptance follows the handler: setting an empty handler stops the form taking drops.
  peer_->SetAcceptDrops(static_cast<bool>(onDropFiles_));
}

void TCustomForm::SetAcceptDrops(bool accept) {
  // Drops cannot be turned on without a drop handler.
  peer_->SetAcceptDrops(accept && onDropFiles_);
}

// The first button in creation order with Cancel set is returned.
TButton* TCustomForm::CancelButton() const {
  for (auto& c : components_)
    if (auto* button = dynamic_cast<TButton*>(c.get()); button && button->Cancel()) return button;
  return nullptr;
}

TButton* TCustomForm::DefaultButton() const {
  for (auto& c : components_)
    if (auto* button = dynamic_cast<TButton*>(c.get()); button && button->Default()) return button;
  return nullptr;
}

// Only controls without a parent are placed. alTop controls stack from the top at full client
// width and keep their own heights. Each alClient control fills what is left. Example: a 400x300
// client with top bars of 30 and 20 gives (0, 50, 400, 250). Other Align values are not touched.
void TCustomForm::LayoutAligned() {
  TRect area{0, 0, ClientWidth(), ClientHeight()};
  for (TControl* c : topControls_) {
    if (c->Align() != alTop) continue;
    c->SetBounds(0, area.Top, area.Width(), c->Height());
    area.Top += c->Height();
  }
  for (TControl* c : topControls_)
    if (c->Align() == alClient)
      c->SetBounds(area.Left, area.Top, area.Width(), std::max(0, area.Height()));
}

void TCustomForm::ApplyTabOrder() {
  std::vector<TControl*> focusable;
  for (auto& c : components_)
    if (auto* control = dynamic_cast<TControl*>(c.get()); control && control->Focusable())
      focusable.push_back(control);
  // stable_sort keeps creation order among controls with equal TabOrder.
  std::stable_sort(focusable.begin(), focusable.end(),
                   [](TControl* a, TControl* b) { return a->TabOrder() < b->TabOrder(); });
  std::vector<WidgetPeer*> order;
  for (TControl* c : focusable) order.push_back(&c->Peer());
  // A single focusable control or none needs no order, so the peer is not told.
  if (order.size() > 1) peer_->SetTabOrder(order);
}

TObject& TCustomForm::Adopt(std::unique_ptr<TObject> component, const std::string& name) {
  // The reference is taken before ownership moves into components_. A repeated name replaces the
  // earlier mapping while both components stay owned.
  TObject& ref = *component;
  components_.push_back(std::move(component));
  if (!name.empty()) byName_[name] = &ref;
  if (auto* control = dynamic_cast<TControl*>(&ref)) {
    // Parent must already be set when adopting; controls without one join the layout list. Paint
    // boxes are listed whatever their parent.
    if (!control->Parent()) topControls_.push_back(control);
    if (auto* box = dynamic_cast<TPaintBox*>(control)) paintBoxes_.push_back(box);
  }
  return ref;
}

void TCustomForm::RegisterHandler(const std::string& name, TNotifyEvent handler) {
  // Registering a name again replaces the earlier handler.
  notifyHandlers_[name] = std::move(handler);
}

void TCustomForm::RegisterCloseHandler(const std::string& name, TCloseEvent handler) {
  closeHandlers_[name] = std::move(handler);
}

void TCustomForm::RegisterMouseHandler(const std::string& name, TMouseEvent handler) {
  mouseHandlers_[name] = std::move(handler);
}

void TCustomForm::RegisterKeyHandler(const std::string& name, TKeyEvent handler) {
  keyHandlers_[name] = std::move(handler);
}

void TCustomForm::RegisterDropHandler(const std::string& name, TDropFilesEvent handler) {
  dropHandlers_[name] = std::move(handler);
}

const TKeyEvent& TCustomForm::KeyHandler(const std::string& name) const {
  auto it = keyHandlers_.find(name);
  // Missing names raise an exception naming the form and the handler.
  if (it == keyHandlers_.end()) throw Exception("Form " + Name + " has no key handler " + name);
  return it->second;
}

const TDropFilesEvent& TCustomForm::DropHandler(const std::string& name) const {
  auto it = dropHandlers_.find(name);
  if (it == dropHandlers_.end()) throw Exception("Form " + Name + " has no drop handler " + name);
  return it->second;
}

const TNotifyEvent& TCustomForm::NotifyHandler(const std::string& name) const {
  auto it = notifyHandlers_.find(name);
  if (it == notifyHandlers_.end()) throw Exception("Form " + Name + " has no handler " + name);
  return it->second;
}

const TCloseEvent& TCustomForm::CloseHandler(const std::string& name) const {
  auto it = closeHandlers_.find(name);
  if (it == closeHandlers_.end()) throw Exception("Form " + Name + " has no close handler " + name);
  return it->second;
}

const TMouseEvent& TCustomForm::MouseHandler(const std::string& name) const {
  auto it = mouseHandlers_.find(name);
  if (it == mouseHandlers_.end()) throw Exception("Form " + Name + " has no mouse handler " + name);
  return it->second;
}

void TCustomForm::DoCreate() {
  if (OnCreate) GuardedCall([&] { OnCreate(this); });
}

void TCustomForm::DoDestroy() {
  // The flag is set before OnDestroy runs, so a nested or second call returns at once.
  if (destroyed_) return;
  destroyed_ = true;
  if (OnDestroy) GuardedCall([&] { OnDestroy(this); });
}

}  // namespace platform
