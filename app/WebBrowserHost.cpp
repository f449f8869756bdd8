/*
 * Embeds the WebBrowser control in a parent window and gives access to its page. Create makes the
 * control, hands it a Site as container and activates it in place; the control then calls back
 * into the Site for its window, its looks and its events. Site::Invoke turns those events into the
 * owner's callbacks, which decide on navigation and learn when pages are complete. The calling
 * thread needs OLE initialised, and the reading methods give no value until a document is there.
 */
#include "app/WebBrowserHost.h"

#include <exdisp.h>
#include <exdispid.h>
#include <mshtml.h>
#include <mshtmhst.h>

#include "platform/win32/ComRaii.h"
#include "platform/win32/WinText.h"

namespace quorvel {

using quorvel::win32::ComPtr;
using quorvel::win32::FromW;
using quorvel::win32::W;

namespace {
// CGID_DocHostCommandHandler, which MinGW's uuid library does not carry.
constexpr GUID kDocHostCommandHandler = {0xf38bc242, 0xb950, 0x11d1, {0x89, 0x18, 0x00, 0xc0, 0x4f, 0xc2, 0xc8, 0x36}};
}  // namespace

// One COM object plays every role the control asks its container for. Its
// lifetime is its reference count; the host holds one reference.
class WebBrowserHost::Site : public IOleClientSite,
                             public IOleInPlaceSite,
                             public IOleInPlaceFrame,
                             public IDocHostUIHandler,
                             public IOleCommandTarget,
                             public IDispatch {
 public:
  Site(HWND parent, RECT area, Events events) : parent_(parent), area_(area), events_(std::move(events)) {}

  // Only stores the rectangle for a later GetWindowContext; WebBrowserHost::Move also moves the
  // active control.
  void SetArea(const RECT& area) { area_ = area; }
  // The control may keep the Site alive past the host, so the callbacks are dropped to stop late
  // events from reaching the owner.
  void Detach() { events_ = Events{}; }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Each cast selects the matching base part of the object, as every interface has its own
    // table. IUnknown must give the same pointer each time, because COM compares it for identity.
    // The event interface is a pure dispatch interface, so IDispatch serves it.
    if (iid == IID_IUnknown || iid == IID_IOleClientSite) *out = static_cast<IOleClientSite*>(this);
    else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite) *out = static_cast<IOleInPlaceSite*>(this);
    else if (iid == IID_IOleInPlaceFrame || iid == IID_IOleInPlaceUIWindow) *out = static_cast<IOleInPlaceFrame*>(this);
    else if (iid == IID_IDocHostUIHandler) *out = static_cast<IDocHostUIHandler*>(this);
    else if (iid == IID_IOleCommandTarget) *out = static_cast<IOleCommandTarget*>(this);
    else if (iid == IID_IDispatch || iid == DIID_DWebBrowserEvents2) *out = static_cast<IDispatch*>(this);
    else return E_NOINTERFACE;
    // The caller receives its own reference and has to release it.
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  STDMETHODIMP_(ULONG) Release() override {
    // The count is kept in a local because the object may be gone after the delete.
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  // IOleClientSite
  STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  // There is no container to offer; COM expects the out pointer to be null on failure.
  STDMETHODIMP GetContainer(IOleContainer** c) override {
    *c = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP ShowObject() override { return S_OK; }
  STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow (shared by the in-place site and frame)
  STDMETHODIMP GetWindow(HWND* window) override {
    *window = parent_;
    return S_OK;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IOleInPlaceSite
  STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnUIActivate() override { return S_OK; }
  // Called during in-place activation. Position and clip are the same rectangle, so nothing of the
  // control is cut off inside its area. A null document window says that the frame window is also
  // the document window.
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT pos, LPRECT clip,
                                LPOLEINPLACEFRAMEINFO info) override {
    *frame = static_cast<IOleInPlaceFrame*>(this);
    // The frame pointer handed out is this object, and the caller releases it; without the AddRef
    // the count would drop too far.
    AddRef();
    *doc = nullptr;
    *pos = area_;
    *clip = area_;
    info->fMDIApp = FALSE;
    info->hwndFrame = parent_;
    // No accelerator table, so the control has no frame shortcuts to check.
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
  }
  STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
  STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
  STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
  STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
  // A request for another size is acknowledged but changes nothing; the size is set through Move.
  STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }

  // IOleInPlaceUIWindow / IOleInPlaceFrame
  STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
  STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
  STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
  STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  STDMETHODIMP RemoveMenus(HMENU) override { return E_NOTIMPL; }
  STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
  STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

  // IDocHostUIHandler: no context menus, no 3-D border, no scroll bars, themes on.
  STDMETHODIMP ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override { return S_OK; }
  STDMETHODIMP GetHostInfo(DOCHOSTUIINFO* info) override {
    info->cbSize = sizeof(DOCHOSTUIINFO);
    info->dwFlags = DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO | DOCHOSTUIFLAG_THEME |
                    DOCHOSTUIFLAG_DISABLE_HELP_MENU;
    info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
    return S_OK;
  }
  // S_OK means the host provides its own interface, which keeps the control from showing its menus
  // and toolbars.
  STDMETHODIMP ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                      IOleInPlaceUIWindow*) override {
    return S_OK;
  }
  STDMETHODIMP HideUI() override { return S_OK; }
  STDMETHODIMP UpdateUI() override { return S_OK; }
  STDMETHODIMP OnDocWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnFrameWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
  // Every key is swallowed: the strip takes no keyboard input (Ctrl+N included).
  STDMETHODIMP TranslateAccelerator(LPMSG, const GUID*, DWORD) override { return S_OK; }
  // With no key path from the host, the control uses its default settings.
  STDMETHODIMP GetOptionKeyPath(LPOLESTR* key, DWORD) override {
    *key = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetDropTarget(IDropTarget*, IDropTarget** target) override {
    *target = nullptr;
    return E_NOTIMPL;
  }
  // Here and in the next two answers, S_FALSE with a null result means that the host supplies or
  // changes nothing.
  STDMETHODIMP GetExternal(IDispatch** external) override {
    *external = nullptr;
    return S_FALSE;
  }
  STDMETHODIMP TranslateUrl(DWORD, LPWSTR, LPWSTR* out) override {
    *out = nullptr;
    return S_FALSE;
  }
  STDMETHODIMP FilterDataObject(IDataObject*, IDataObject** out) override {
    *out = nullptr;
    return S_FALSE;
  }

  // IOleCommandTarget: the document asks its host before it shows a script
  // error; the answer is to go on without a box.
  STDMETHODIMP QueryStatus(const GUID*, ULONG, OLECMD[], OLECMDTEXT*) override { return OLECMDERR_E_UNKNOWNGROUP; }
  STDMETHODIMP Exec(const GUID* group, DWORD id, DWORD, VARIANT*, VARIANT* out) override {
    // The id has a meaning only within its command group, so both are compared; a null group
    // stands for the standard commands and falls through.
    if (group && *group == kDocHostCommandHandler && id == OLECMDID_SHOWSCRIPTERROR) {
      if (out) {
        // Frees whatever the variant held before its type is overwritten.
        VariantClear(out);
        out->vt = VT_BOOL;
        out->boolVal = VARIANT_TRUE;  // go on running the page's scripts
      }
      return S_OK;
    }
    return OLECMDERR_E_NOTSUPPORTED;
  }

  // IDispatch: DWebBrowserEvents2 from the control. The arguments come last
  // first: rgvarg[0] is the event's last parameter.
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  // Argument counts are checked before indexing, and the answer is S_OK even for events not
  // handled here. Decisions travel back only through the Cancel arguments.
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    switch (id) {
      case DISPID_BEFORENAVIGATE2:  // pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel
        // With 7 arguments in reverse order, pDisp is at 6, URL at 5 and Cancel at 0.
        if (params && params->cArgs == 7) {
          // Without a mayNavigate callback the navigation is refused, which also holds after
          // Detach.
          const bool allowed = events_.mayNavigate && events_.mayNavigate(UrlOf(params->rgvarg[5]));
          Cancel(params->rgvarg[0], !allowed);
        }
        break;
      case DISPID_NEWWINDOW2:  // ppDisp, Cancel
      case DISPID_NEWWINDOW3:  // ppDisp, Cancel, dwFlags, bstrUrlContext, bstrUrl
        // Cancel is the second parameter of both events, so it sits at cArgs - 2: index 0 of the 2
        // arguments of NEWWINDOW2, index 3 of the 5 of NEWWINDOW3. No new window is allowed either
        // way.
        if (params && params->cArgs >= 2) Cancel(params->rgvarg[params->cArgs - 2], true);
        break;
      case DISPID_FILEDOWNLOAD:  // ActiveDocument, Cancel
        if (params && params->cArgs == 2) Cancel(params->rgvarg[0], true);
        break;
      case DISPID_NAVIGATECOMPLETE2:  // pDisp, URL
        if (params && params->cArgs == 2 && events_.navigateComplete) events_.navigateComplete(UrlOf(params->rgvarg[0]));
        break;
      // The control reports this for each frame as well as for the page, so the callback can run
      // several times per page.
      case DISPID_DOCUMENTCOMPLETE:
        if (events_.documentComplete) events_.documentComplete();
        break;
      default:
        break;
    }
    return S_OK;
  }

 private:
  // Private, so that the Site can end only through Release and never by a delete from outside.
  virtual ~Site() = default;

  // A URL argument: a VARIANT by reference holding a BSTR, or a BSTR.
  static quorvel::Text UrlOf(const VARIANT& v) {
    // Unwraps one level of reference first, then accepts a BSTR held directly or by reference. Any
    // other type, or a null string, gives an empty text, and mayNavigate is then asked about that.
    const VARIANT* value = (v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal) ? v.pvarVal : &v;
    if (value->vt == VT_BSTR && value->bstrVal) return FromW(value->bstrVal, SysStringLen(value->bstrVal));
    if (value->vt == (VT_BYREF | VT_BSTR) && value->pbstrVal && *value->pbstrVal)
      return FromW(*value->pbstrVal, SysStringLen(*value->pbstrVal));
    return quorvel::Text();
  }
  static void Cancel(VARIANT& v, bool cancel) {
    // Writes only through a genuine by-reference BOOL; other types are left alone.
    if (v.vt == (VT_BYREF | VT_BOOL) && v.pboolVal) *v.pboolVal = cancel ? VARIANT_TRUE : VARIANT_FALSE;
  }

  // Starts at 1 for the creator: Create stores that reference in State::site, and the host's
  // destructor releases it.
  LONG refs_ = 1;
  HWND parent_;
  RECT area_;
  Events events_;
};

struct WebBrowserHost::State {
  WebBrowserHost::Site* site = nullptr;  // one reference held
  ComPtr<IOleObject> object;
  ComPtr<IWebBrowser2> browser;
  ComPtr<IConnectionPoint> events;
  DWORD cookie = 0;
};

// Each early return destroys the half-built host, whose destructor copes with members that were
// never set. The result is therefore a working control or null.
std::unique_ptr<WebBrowserHost> WebBrowserHost::Create(HWND parent, const RECT& area, Events events) {
  std::unique_ptr<WebBrowserHost> host(new WebBrowserHost());
  host->state_ = std::make_unique<State>();
  State& s = *host->state_;
  if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                              reinterpret_cast<void**>(s.object.Receive()))))
    return nullptr;
  s.site = new Site(parent, area, std::move(events));
  // The site has to be set before activation, because the control asks it for the parent window
  // and the area while DoVerb runs.
  s.object->SetClientSite(static_cast<IOleClientSite*>(s.site));
  // Marks the object as embedded, so it does not behave like an independently running one.
  OleSetContainedObject(s.object.Get(), TRUE);
  RECT rect = area;
  if (FAILED(s.object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(s.site), 0, parent, &rect)))
    return nullptr;
  s.browser = s.object.Query<IWebBrowser2>(IID_IWebBrowser2);
  if (!s.browser) return nullptr;
  s.browser->put_TheaterMode(VARIANT_TRUE);
  s.browser->put_Silent(VARIANT_TRUE);  // no script error or other dialogs of the browser's own
  s.browser->put_Offline(VARIANT_FALSE);
  // The cookie stays 0 unless Advise succeeds, and the destructor uses it to tell whether there is
  // a connection to end.
  if (auto container = s.browser.Query<IConnectionPointContainer>(IID_IConnectionPointContainer)) {
    if (SUCCEEDED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, s.events.Receive())))
      s.events->Advise(static_cast<IDispatch*>(s.site), &s.cookie);
  }
  return host;
}

// Takes things down in the reverse order of Create. Events are cut off first, so closing the
// control cannot call the owner, and the host's own reference to the Site goes last because the
// control still uses the Site while it closes.
WebBrowserHost::~WebBrowserHost() {
  if (!state_) return;
  State& s = *state_;
  if (s.events && s.cookie) s.events->Unadvise(s.cookie);
  if (s.site) s.site->Detach();
  s.browser.Reset();
  if (s.object) {
    // Close comes before the site is removed, since deactivating in place calls back into it.
    s.object->Close(OLECLOSE_NOSAVE);
    s.object->SetClientSite(nullptr);
  }
  s.object.Reset();
  if (s.site) s.site->Release();
}

// Returns before the page has loaded; the outcome arrives through the events. The request passes
// mayNavigate like one started by a link.
void WebBrowserHost::Navigate(const quorvel::Text& url) {
  if (!state_ || !state_->browser) return;
  BSTR address = SysAllocString(W(url));
  // An empty variant stands for each optional argument left out: flags, target frame, post data
  // and headers.
  VARIANT empty;
  VariantInit(&empty);
  state_->browser->Navigate(address, &empty, &empty, &empty, &empty);
  // The control does not take over input strings, so the address is freed here.
  SysFreeString(address);
}

namespace {

// Gives an empty pointer when no page is loaded yet, or when the document is not HTML and lacks
// the interface.
ComPtr<IHTMLDocument2> Document(const ComPtr<IWebBrowser2>& browser) {
  ComPtr<IDispatch> doc;
  if (!browser || FAILED(browser->get_Document(doc.Receive())) || !doc) return {};
  return doc.Query<IHTMLDocument2>(IID_IHTMLDocument2);
}

// The result of get_body is not checked: on failure the pointer simply stays empty, and callers
// test that.
ComPtr<IHTMLElement> Body(const ComPtr<IWebBrowser2>& browser) {
  ComPtr<IHTMLElement> body;
  if (auto doc = Document(browser)) doc->get_body(body.Receive());
  return body;
}

}  // namespace

// No value means that the body could not be read, which callers can tell apart from an empty text.
std::optional<quorvel::Text> WebBrowserHost::BodyOuterHtml() {
  if (!state_) return std::nullopt;
  auto body = Body(state_->browser);
  quorvel::win32::Bstr html;
  if (!body || FAILED(body->get_outerHTML(html.Receive()))) return std::nullopt;
  return FromW(html.Get());
}

// The name is matched against the name and id of elements, and index 0 takes the first if several
// match.
std::optional<quorvel::Text> WebBrowserHost::ElementInnerHtml(const quorvel::Text& name) {
  if (!state_) return std::nullopt;
  auto doc = Document(state_->browser);
  ComPtr<IHTMLElementCollection> all;
  if (!doc || FAILED(doc->get_all(all.Receive())) || !all) return std::nullopt;
  VARIANT key, index;
  VariantInit(&key);
  VariantInit(&index);
  key.vt = VT_BSTR;
  key.bstrVal = SysAllocString(W(name));
  index.vt = VT_I4;
  index.lVal = 0;
  ComPtr<IDispatch> item;
  const HRESULT hr = all->item(key, index, item.Receive());
  // Frees the name string before the result is checked, so every path releases it; the integer
  // index owns nothing.
  VariantClear(&key);
  // A name without a match can succeed and still return no item, hence both tests.
  if (FAILED(hr) || !item) return std::nullopt;
  auto element = item.Query<IHTMLElement>(IID_IHTMLElement);
  quorvel::win32::Bstr html;
  if (!element || FAILED(element->get_innerHTML(html.Receive()))) return std::nullopt;
  return FromW(html.Get());
}

// Affects only the document loaded now, so it has to run again after each new page, once that page
// has a body.
void WebBrowserHost::StyleBody() {
  if (!state_) return;
  auto body = Body(state_->browser);
  if (!body) return;
  // The scroll attribute belongs to the body element's own interface; where that is missing,
  // border and margin are still set.
  if (auto bodyElement = body.Query<IHTMLBodyElement>(IID_IHTMLBodyElement)) {
    BSTR no = SysAllocString(L"no");
    bodyElement->put_scroll(no);
    SysFreeString(no);
  }
  ComPtr<IHTMLStyle> style;
  if (SUCCEEDED(body->get_style(style.Receive())) && style) {
    BSTR none = SysAllocString(L"none");
    BSTR zero = SysAllocString(L"0px");
    style->put_border(none);
    style->put_margin(zero);
    SysFreeString(none);
    SysFreeString(zero);
  }
}

void WebBrowserHost::Move(const RECT& area) {
  if (!state_ || !state_->site) return;
  // The stored area must follow too, or a later activation would put the control back at its old
  // place.
  state_->site->SetArea(area);
  // The same rectangle serves as position and clip, in client coordinates of the parent.
  if (auto inPlace = state_->object.Query<IOleInPlaceObject>(IID_IOleInPlaceObject))
    inPlace->SetObjectRects(&area, &area);
}

}  // namespace quorvel
