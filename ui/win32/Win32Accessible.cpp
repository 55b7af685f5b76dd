// Screen readers' view of a paint box on Windows (MSAA): the box answers WM_GETOBJECT with an
// IAccessible that is a list whose items are what the box's listener names (for the chart,
// its bands with name, size and share). The items are asked of the listener on every call,
// so they always match the picture; each item is a simple element (a child id, no object).
#include "ui/win32/Win32Accessible.h"

#include <oleacc.h>

#include <vector>

namespace platform::win32 {
namespace {

// A reference-counted COM object whose count starts at 1, the creator's reference. Nothing is
// cached: each question about the items goes back to the listener, so answers follow the picture
// as it changes.
class PaintBoxAccessible final : public IAccessible {
 public:
  PaintBoxAccessible(HWND box, MouseListener& listener) : box_(box), listener_(listener) {}

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    // IAccessible derives from IDispatch, which derives from IUnknown, so one pointer answers all
    // three. COM requires the returned pointer to carry its own reference, hence the AddRef.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IAccessible) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    // The count is copied to `left` before the delete, because members may not be read once the
    // object is gone.
    if (left == 0) delete this;
    return left;
  }

  // IDispatch: not offered; readers use the IAccessible calls.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    // A count of zero tells callers there is no type information, so they do not call GetTypeInfo.
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    return E_NOTIMPL;
  }

  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    // The parent is the system's window object for the box (OBJID_WINDOW), which lets readers walk
    // up out of the list.
    return ::AccessibleObjectFromWindow(box_, static_cast<DWORD>(OBJID_WINDOW), IID_IDispatch,
                                        reinterpret_cast<void**>(parent));
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
    *count = static_cast<long>(Items().size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT, IDispatch** child) override {
    *child = nullptr;
    // Returning S_FALSE with a null object means the item is a simple element. The caller then
    // asks this same object, passing the child id.
    return S_FALSE;  // every item is a simple element
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    // The list itself is named by the fixed text; an item is named by its Name field.
    return Text(child, name, &TAccessibleItem::Name, L"Chart");
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT, BSTR* value) override {
    *value = nullptr;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
    // A null own text makes the list answer S_FALSE (no description); items answer with their
    // Description field.
    return Text(child, text, &TAccessibleItem::Description, nullptr);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    // With three items, child id 0 (CHILDID_SELF) gives the list role, ids 1 to 3 give the item
    // role, and id 4 gives E_INVALIDARG.
    const long index = Index(child);
    if (index < -1) return E_INVALIDARG;
    role->vt = VT_I4;
    role->lVal = index == -1 ? ROLE_SYSTEM_LIST : ROLE_SYSTEM_LISTITEM;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    const long index = Index(child);
    if (index < -1) return E_INVALIDARG;
    state->vt = VT_I4;
    // Every element is read-only, only the list can take focus, and it is reported focused only
    // while the box holds the keyboard focus.
    state->lVal = STATE_SYSTEM_READONLY | (index == -1 ? STATE_SYSTEM_FOCUSABLE : 0);
    if (index == -1 && ::GetFocus() == box_) state->lVal |= STATE_SYSTEM_FOCUSED;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* help) override {
    *help = nullptr;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, long* topic) override {
    *file = nullptr;
    *topic = 0;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT, BSTR* keys) override {
    *keys = nullptr;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
    // Items never hold focus, so the answer is either the list itself or VT_EMPTY when the box is
    // not focused.
    focus->vt = ::GetFocus() == box_ ? VT_I4 : VT_EMPTY;
    focus->lVal = CHILDID_SELF;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    // Nothing can be selected, so the selection is always empty.
    selection->vt = VT_EMPTY;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT, BSTR* action) override {
    *action = nullptr;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE accSelect(long, VARIANT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE accLocation(long* x, long* y, long* width, long* height,
                                        VARIANT child) override {
    // Results are in screen coordinates. For example, an item at Left 10, Top 20, 30 by 40, in a
    // box whose client origin is at screen (100, 200), gives x 110, y 220, width 30, height 40.
    const long index = Index(child);
    if (index < -1) return E_INVALIDARG;
    RECT r{};
    if (index == -1) {
      ::GetClientRect(box_, &r);
    } else {
      const TAccessibleItem item = Items()[static_cast<std::size_t>(index)];
      r = RECT{item.Left, item.Top, item.Left + item.Width, item.Top + item.Height};
    }
    // Only the top-left corner needs converting; width and height are the same in client and
    // screen pixels.
    POINT origin{r.left, r.top};
    ::ClientToScreen(box_, &origin);
    *x = origin.x;
    *y = origin.y;
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long, VARIANT, VARIANT* end) override {
    end->vt = VT_EMPTY;
    // No navigation between elements is offered; S_FALSE with VT_EMPTY means no element in that
    // direction.
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* hit) override {
    // Item rectangles are in client coordinates, so the screen point is converted before
    // comparing. Right and bottom edges are exclusive.
    POINT p{x, y};
    ::ScreenToClient(box_, &p);
    const std::vector<TAccessibleItem> items = Items();
    hit->vt = VT_I4;
    // The list itself is the answer when no item contains the point. When items overlap, the later
    // one wins, because the loop does not stop at the first match.
    hit->lVal = CHILDID_SELF;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const TAccessibleItem& item = items[i];
      if (p.x >= item.Left && p.x < item.Left + item.Width && p.y >= item.Top &&
          p.y < item.Top + item.Height)
        hit->lVal = static_cast<long>(i + 1);
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  // The listener is read on every call, so it must stay alive for as long as any reference to this
  // object is held.
  std::vector<TAccessibleItem> Items() const { return listener_.PeerAccessibleItems(); }

  // -1 for the list itself, the item's index for a child id, -2 for an id that names none.
  long Index(const VARIANT& child) const {
    if (child.vt != VT_I4) return -2;
    if (child.lVal == CHILDID_SELF) return -1;
    const long count = static_cast<long>(Items().size());
    // Child ids are 1-based. With count 3, ids 1 to 3 map to indexes 0 to 2; any other id, or a
    // VARIANT that is not VT_I4, gives -2.
    return child.lVal >= 1 && child.lVal <= count ? child.lVal - 1 : -2;
  }

  // `field` is a pointer to a member, so one routine serves both Name and Description. The list's
  // own text comes from `own`.
  HRESULT Text(const VARIANT& child, BSTR* out, std::string TAccessibleItem::*field,
               const wchar_t* own) const {
    *out = nullptr;
    const long index = Index(child);
    if (index < -1) return E_INVALIDARG;
    if (index == -1) {
      if (own == nullptr) return S_FALSE;
      *out = ::SysAllocString(own);
    } else {
      // The length is passed explicitly, so the BSTR copies exactly the converted text. A failed
      // allocation leaves *out null and gives E_OUTOFMEMORY.
      const std::wstring text = Widen(Items()[static_cast<std::size_t>(index)].*field);
      *out = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    }
    return *out ? S_OK : E_OUTOFMEMORY;
  }

  ULONG refs_ = 1;
  HWND box_;
  MouseListener& listener_;
};

}  // namespace

IAccessible* NewPaintBoxAccessible(HWND box, MouseListener& listener) {
  // The object is returned with its count at 1; the caller owns that reference and must Release
  // it.
  return new PaintBoxAccessible(box, listener);
}

LRESULT AnswerGetObject(HWND box, MouseListener& listener, WPARAM wp, LPARAM lp) {
  // OBJID values are negative 32-bit constants, while LPARAM is wider on 64-bit Windows, so both
  // sides are truncated to long before comparing. Returning 0 leaves every other object id to the
  // system.
  if (static_cast<long>(lp) != static_cast<long>(OBJID_CLIENT)) return 0;
  IAccessible* accessible = NewPaintBoxAccessible(box, listener);
  // A fresh object is made for each request; LresultFromObject returns the value the asking client
  // uses to reach it.
  const LRESULT result = ::LresultFromObject(IID_IAccessible, wp, accessible);
  accessible->Release();  // the result holds its own reference
  return result;
}

}  // namespace platform::win32
