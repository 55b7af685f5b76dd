// The controls: each stores its settings and forwards them to its peer; the peer's reports
// run the control's events through GuardedCall.
#include "ui/Controls.h"

#include "ui/Application.h"
#include "ui/Bitmap.h"
#include "ui/Forms.h"

namespace platform {

// By default no event can be bound. Returning false lets the form loader report the name as
// unknown; subclasses accept their own event names.
bool TComponent::BindEvent(const std::string&, const std::string&, TCustomForm&) {
  return false;
}

void TComponent::Loaded(TCustomForm&) {}

// TControl

TControl::TControl(TCustomForm& form, TWinControl* parent)
    : form_(&form), parent_(parent), font_(form.Font()) {}

// Controls call this in their constructors, before their own peer exists, to create that peer in
// the right place.
WidgetPeer& TControl::ParentPeer() const {
  return parent_ ? parent_->Peer() : form_->Peer().Client();
}

// The subclass owns the peer through its own pointer; this gives the base class a plain pointer to
// it. From then on every setter below forwards to the peer, and the current settings are pushed to
// it at once.
void TControl::AttachPeer(WidgetPeer& peer) {
  peer_ = &peer;
  peer.SetFont(font_);
  peer.SetColor(color_);
  peer.SetBounds(left_, top_, width_, height_);
  peer.SetEnabled(enabled_);
  peer.SetVisible(visible_);
}

// Negative sizes are stored as 0, so SetBounds(0, 0, -5, 10) keeps a width of 0. Unchanged bounds
// cause no peer call.
void TControl::SetBounds(int left, int top, int width, int height) {
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  left_ = left;
  top_ = top;
  width_ = width < 0 ? 0 : width;
  height_ = height < 0 ? 0 : height;
  if (peer_) peer_->SetBounds(left_, top_, width_, height_);
}

void TControl::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (peer_) peer_->SetEnabled(enabled);
}

void TControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  if (peer_) peer_->SetVisible(visible);
}

// Unlike the other setters, this has no check for an unchanged value: every call reaches the peer.
void TControl::SetColor(TColor color) {
  color_ = color;
  if (peer_) peer_->SetColor(color);
}

// FontChanged runs after the peer has the new font, so subclasses can copy the font into state of
// their own, such as TPaintBox's canvas.
void TControl::SetFont(const TFont& font) {
  font_ = font;
  if (peer_) peer_->SetFont(font);
  FontChanged();
}

// The value is only stored; the form does the layout.
void TControl::SetAlign(TAlign align) {
  align_ = align;
}

void TControl::Refresh() {
  if (peer_) peer_->Repaint();
}

// Calls the peer through Peer(), so the control must already have one attached.
void TWinControl::SetFocus() {
  Peer().SetFocus();
}

// TPaintBox

TPaintBox::TPaintBox(TCustomForm& form, TWinControl* parent) : TControl(form, parent) {
  // The peer is created with this control as its listener. The canvas draws on that peer and
  // starts with the control's font.
  peer_ = CurrentBackend().CreatePaintBox(ParentPeer(), *this);
  canvas_ = std::make_unique<TCanvas>(*peer_);
  canvas_->Font = Font();
  AttachPeer(*peer_);
}

void TPaintBox::FontChanged() {
  canvas_->Font = Font();
}

// The fill uses the peer's surface size, not the control's stored Width and Height.
void TPaintBox::Erase() {
  peer_->FillRect(TRect{0, 0, peer_->SurfaceWidth(), peer_->SurfaceHeight()}, Color());
}

void TPaintBox::PeerMouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // Each peer report runs the handler inside GuardedCall. An unset handler is simply skipped.
  GuardedCall([&] {
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
  });
}

// If OnTipText is unset, the tip stays empty, which means no tooltip.
std::string TPaintBox::PeerTipText(int x, int y) {
  std::string tip;
  GuardedCall([&] {
    if (OnTipText) tip = OnTipText(x, y);
  });
  return tip;
}

void TPaintBox::PeerArrowKey(TArrowKey key) {
  GuardedCall([&] {
    if (OnArrowKey) OnArrowKey(key);
  });
}

std::vector<TAccessibleItem> TPaintBox::PeerAccessibleItems() {
  std::vector<TAccessibleItem> items;
  GuardedCall([&] {
    if (OnAccessibleItems) items = OnAccessibleItems();
  });
  return items;
}

// Only OnMouseDown can be bound from a form description; the other handlers are assigned in code.
bool TPaintBox::BindEvent(const std::string& event, const std::string& handler, TCustomForm& form) {
  if (event != "OnMouseDown") return false;
  OnMouseDown = form.MouseHandler(handler);
  return true;
}

// TLabel

TLabel::TLabel(TCustomForm& form, TWinControl* parent) : TControl(form, parent) {
  peer_ = CurrentBackend().CreateLabel(ParentPeer());
  AttachPeer(*peer_);
  // Sent after AttachPeer because the auto-size setting is specific to labels, and autoSize_
  // starts as true.
  peer_->SetAutoSize(autoSize_);
}

void TLabel::SetCaption(const std::string& caption) {
  // An unchanged caption is not sent again.
  if (caption == caption_) return;
  caption_ = caption;
  peer_->SetCaption(caption);
}

void TLabel::SetAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  peer_->SetAutoSize(autoSize);
}

void TLabel::SetTransparent(bool transparent) {
  transparent_ = transparent;
  peer_->SetTransparent(transparent);
}

// TButton

TButton::TButton(TCustomForm& form, TWinControl* parent) : TWinControl(form, parent) {
  peer_ = CurrentBackend().CreateButton(ParentPeer(), *this);
  AttachPeer(*peer_);
}

void TButton::SetCaption(const std::string& caption) {
  caption_ = caption;
  peer_->SetCaption(caption);
}

void TButton::SetDefault(bool isDefault) {
  default_ = isDefault;
  peer_->SetDefault(isDefault);
}

// The modal result is set before OnClick runs, so the handler runs with the form's ModalResult
// already set.
void TButton::Click() {
  if (modalResult_ != mrNone) Form().SetModalResult(modalResult_);
  if (OnClick) OnClick(this);
}

void TButton::PeerClick() {
  GuardedCall([&] { Click(); });
}

bool TButton::BindEvent(const std::string& event, const std::string& handler, TCustomForm& form) {
  if (event != "OnClick") return false;
  OnClick = form.NotifyHandler(handler);
  return true;
}

// TPanel

TPanel::TPanel(TCustomForm& form, TWinControl* parent) : TWinControl(form, parent) {
  peer_ = CurrentBackend().CreatePanel(ParentPeer());
  AttachPeer(*peer_);
}

void TPanel::SetBevelLowered(bool lowered) {
  bevelLowered_ = lowered;
  peer_->SetBevelLowered(lowered);
}

// TImage

TImage::TImage(TCustomForm& form, TWinControl* parent) : TControl(form, parent) {
  peer_ = CurrentBackend().CreateImage(ParentPeer());
  AttachPeer(*peer_);
}

void TImage::LoadPicture(const std::string& resourceName, bool autoSize) {
  SetPicture(EmbeddedImage(resourceName), autoSize);
}

// The peer receives the stored copy, picture_, rather than the argument. With autoSize the control
// keeps its Left and Top and takes the picture's size.
void TImage::SetPicture(const TBitmapData& picture, bool autoSize) {
  picture_ = picture;
  peer_->SetPicture(picture_);
  if (autoSize) SetBounds(Left(), Top(), picture_.Width, picture_.Height);
}

// TProgressBar

TProgressBar::TProgressBar(TCustomForm& form, TWinControl* parent) : TWinControl(form, parent) {
  peer_ = CurrentBackend().CreateProgressBar(ParentPeer());
  AttachPeer(*peer_);
  // The range goes to the peer before the position.
  peer_->SetRange(min_, max_);
  peer_->SetSmooth(smooth_);
  peer_->SetPosition(position_);
}

// The value is clamped before the unchanged check. With the range 0..100, SetPosition(150) stores
// 100, and a second SetPosition(150) makes no peer call.
void TProgressBar::SetPosition(int position) {
  if (position < min_) position = min_;
  if (position > max_) position = max_;
  if (position == position_) return;
  position_ = position;
  peer_->SetPosition(position);
}

// Min may equal Max. The position is re-clamped and always re-sent: at 80, SetRange(0, 50) moves
// it to 50.
void TProgressBar::SetRange(int min, int max) {
  if (max < min) throw Exception("Progress bar " + Name + ": Max below Min");
  min_ = min;
  max_ = max;
  peer_->SetRange(min, max);
  const int clamped = position_ < min ? min : (position_ > max ? max : position_);
  position_ = clamped;
  peer_->SetPosition(clamped);
}

void TProgressBar::SetSmooth(bool smooth) {
  smooth_ = smooth;
  peer_->SetSmooth(smooth);
}

// TToolBar

TToolBar::TToolBar(TCustomForm& form, TWinControl* parent) : TWinControl(form, parent) {
  peer_ = CurrentBackend().CreateToolBar(ParentPeer());
  AttachPeer(*peer_);
}

void TToolBar::SetEdgeBorders(bool left, bool top, bool right, bool bottom) {
  // The borders are not stored; they only reach the peer.
  peer_->SetEdgeBorders(left, top, right, bottom);
}

// TSpeedButton

TSpeedButton::TSpeedButton(TCustomForm& form, TWinControl* parent) : TControl(form, parent) {
  peer_ = CurrentBackend().CreateSpeedButton(ParentPeer(), *this);
  AttachPeer(*peer_);
}

void TSpeedButton::LoadGlyph(const std::string& resourceName) {
  // The decoded image comes from the cache, and the glyph is a recoloured copy of it.
  peer_->SetGlyph(WithTransparentCorner(EmbeddedImage(resourceName)));
}

void TSpeedButton::SetHint(const std::string& hint) {
  hint_ = hint;
  peer_->SetHint(hint);
}

void TSpeedButton::Click() {
  if (OnClick) OnClick(this);
}

void TSpeedButton::PeerClick() {
  GuardedCall([&] {
    // Clicks reported by the peer are ignored while the button is disabled; a direct call to Click
    // still runs OnClick.
    if (Enabled()) Click();
  });
}

bool TSpeedButton::BindEvent(const std::string& event, const std::string& handler,
                             TCustomForm& form) {
  if (event != "OnClick") return false;
  OnClick = form.NotifyHandler(handler);
  return true;
}

// TCustomListBox

TCustomListBox::TCustomListBox(TCustomForm& form, TWinControl* parent) : TWinControl(form, parent) {
  peer_ = CurrentBackend().CreateListBox(ParentPeer(), *this);
  AttachPeer(*peer_);
}

// Replacing the lines resets ItemIndex to -1.
void TCustomListBox::SetLines(std::vector<TListLine> lines) {
  lines_ = std::move(lines);
  itemIndex_ = -1;
  peer_->SetLines(lines_);
}

void TCustomListBox::SetItemIndex(int index) {
  // Any index outside -1..count-1 becomes -1: with 3 lines, both 3 and -2 give -1. The peer is
  // sent the adjusted index.
  if (index < -1 || index >= static_cast<int>(lines_.size())) index = -1;
  itemIndex_ = index;
  peer_->SetHighlighted(index);
}

void TCustomListBox::SetLineHeight(int pixels) {
  peer_->SetLineHeight(pixels);
}

void TCustomListBox::PeerDoubleClick(int index) {
  // ItemIndex is updated before the handler runs, so inside OnDblClick it names the clicked line.
  itemIndex_ = index;
  GuardedCall([&] {
    if (OnDblClick) OnDblClick(this);
  });
}

void TCustomListBox::PeerHighlight(int index) {
  itemIndex_ = index;
  GuardedCall([&] {
    if (OnHighlight) OnHighlight(this);
  });
}

// The handler gets a local copy of the key, with an empty shift state. Returning true means the
// handler used the key by setting it to 0. With no handler the method returns false at once.
bool TCustomListBox::PeerKey(TKey key) {
  if (!OnKeyDown) return false;
  GuardedCall([&] { OnKeyDown(this, key, 0); });
  return key == 0;
}

bool TCustomListBox::BindEvent(const std::string& event, const std::string& handler,
                               TCustomForm& form) {
  // Only OnDblClick and OnHighlight can be bound by name; OnKeyDown is set in code.
  if (event == "OnDblClick")
    OnDblClick = form.NotifyHandler(handler);
  else if (event == "OnHighlight")
    OnHighlight = form.NotifyHandler(handler);
  else
    return false;
  return true;
}

// TCustomComboBox

TCustomComboBox::TCustomComboBox(TCustomForm& form, TWinControl* parent)
    : TWinControl(form, parent) {
  peer_ = CurrentBackend().CreateComboBox(ParentPeer(), *this);
  AttachPeer(*peer_);
}

void TCustomComboBox::SetLines(std::vector<TListLine> lines) {
  lines_ = std::move(lines);
  itemIndex_ = -1;
  peer_->SetLines(lines_);
}

void TCustomComboBox::SetItemIndex(int index) {
  // As in the list box, an out-of-range index becomes -1 before it reaches the peer.
  if (index < -1 || index >= static_cast<int>(lines_.size())) index = -1;
  itemIndex_ = index;
  peer_->SetSelected(index);
}

void TCustomComboBox::PeerChange(int index) {
  // ItemIndex takes the chosen line before OnChange runs.
  itemIndex_ = index;
  GuardedCall([&] {
    if (OnChange) OnChange(this);
  });
}

bool TCustomComboBox::BindEvent(const std::string& event, const std::string& handler,
                                TCustomForm& form) {
  if (event != "OnChange") return false;
  OnChange = form.NotifyHandler(handler);
  return true;
}

}  // namespace platform
