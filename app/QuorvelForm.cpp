/*
 * Binds the model, the child windows, the tray icon, the receiving pipeline and the web panel into
 * the main window. Messages enter through WindowProc, which catches exceptions around
 * HandleMessage; user input goes on to the model, and the model acts back through the callbacks
 * and interfaces handed over by Services. The model must exist before the window, because
 * WM_CREATE builds the controls from it and then sets it up. WM_DESTROY takes the parts down in a
 * fixed order and ends the message loop.
 */
#include "app/QuorvelForm.h"

#include <commctrl.h>

#include "app/AppIcon.h"
#include "app/FolderChooser.h"
#include "app/FormLayout.h"
#include "core/unattended/Autostart.h"
#include "core/form/ReceivedFileOpen.h"
#include "core/unattended/ScheduledShutdown.h"
#include "log/QueuedLogPorts.h"
#include "platform/Primitives.h"
#include "platform/win32/WinHandle.h"
#include "platform/win32/WinText.h"

namespace quorvel {

using quorvel::Text;
using quorvel::win32::FromHwnd;
using quorvel::win32::FromW;
using quorvel::win32::W;

namespace {

// These ids stay below kFirstControlId, so ControlHost::NameOf finds no control of the table for
// them.
constexpr int kPlanButtonId = 900;
constexpr int kPathButtonId = 901;
constexpr int kTabId = 902;
constexpr int kRecordListId = 903;
constexpr int kPathFieldDoubleClickId = 904;
constexpr UINT_PTR kPathFieldSubclass = 1;
constexpr wchar_t kRecordPageCaption[] = L"接收记录";
// Posted at creation: the notice about a receive log that did not open comes
// once the window is up and receiving has started.
constexpr UINT kLogNoticeMessage = WM_APP + 0x21;
// Posted by the journal of receiving's pauses, from whichever thread wrote it.
constexpr UINT kJournalChangedMessage = WM_APP + 0x22;

void RegisterFormClass(HINSTANCE instance, WNDPROC windowProc) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = windowProc;
  wc.hInstance = instance;
  wc.hIcon = LoadAppIcon(false);
  wc.hIconSm = LoadAppIcon(true);
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  // The same white that WM_CTLCOLORSTATIC answers with, so labels and check boxes don't stand out
  // from the window.
  wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
  // A second start finds the running instance by this class name alone.
  wc.lpszClassName = W(quorvel::kMainWindowClass);
  ::RegisterClassExW(&wc);
}

Text LocaleText(LCTYPE type, const Text& fallback) {
  wchar_t text[128] = L"";
  // Zero means failure, which includes a value too long for the buffer; the caller's fallback then
  // stands.
  if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, text, 128) <= 0) return fallback;
  return FromW(text);
}

// Each field is passed as its own fallback, so a failed query leaves the default of LongTimeFormat
// in place.
quorvel::LongTimeFormat UserTimeFormat() {
  quorvel::LongTimeFormat format;
  format.picture = LocaleText(LOCALE_STIMEFORMAT, format.picture);
  format.am = LocaleText(LOCALE_S1159, format.am);
  format.pm = LocaleText(LOCALE_S2359, format.pm);
  return format;
}

}  // namespace

// A thread that had already joined also counts as success and must be balanced by its own
// OleUninitialize; after a failure that call would be one too many.
QuorvelForm::OleApartment::OleApartment() : joined(SUCCEEDED(::OleInitialize(nullptr))) {}

QuorvelForm::OleApartment::~OleApartment() {
  if (joined) ::OleUninitialize();
}

QuorvelForm::QuorvelForm(Application& application, quorvel::Platform& platform)
    : application_(application), platform_(platform) {
  // Must come before CreateWindowExW: the window receives WM_CREATE inside that call, and SetUp
  // already uses the model.
  model_ = std::make_unique<quorvel::QuorvelFormModel>(Services());
  // The platform lives as long as the process; the journal may outlive this window.
  quorvel::Platform* platformAddress = &platform_;
  shared_->journal.SetTimeSource([platformAddress] { return platformAddress->clock.Now(); });
  RegisterFormClass(application_.Instance(), WindowProc);
  // Owned by the application window, so the taskbar button stays that window's.
  ::CreateWindowExW(0, W(quorvel::kMainWindowClass), L"",
                    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, CW_USEDEFAULT,
                    CW_USEDEFAULT, 650, 420, application_.Handle(), nullptr, application_.Instance(), this);
  // WindowProc has stored handle_ by now, at WM_NCCREATE; the result of CreateWindowExW isn't
  // needed.
  application_.SetMainForm(handle_);
}

QuorvelForm::~QuorvelForm() {
  // From here on, a refresh asked for through the weak pointer given out in OpenLog finds nothing
  // to call.
  refresher_.reset();
  // After a normal close handle_ is already null. Otherwise the window goes here, while the
  // members that its WM_DESTROY handler uses still exist.
  if (handle_) ::DestroyWindow(handle_);
}

// The callbacks capture this form, and the form itself also fills four places in the services, so
// the model must not call any of them once the form is gone. Some of them use handle_, which is
// still null while the model is being constructed.
quorvel::FormServices QuorvelForm::Services() {
  quorvel::FormCallbacks callbacks;
  callbacks.openLog = [this] { return OpenLog(); };
  callbacks.reopenLog = [this](const std::optional<Text>& asideName) { return ReopenLog(asideName); };
  callbacks.startWebPanel = [this] { StartWebPanel(); };
  callbacks.chooseFolder = [this](const quorvel::FolderChooserRequest& request) { return ChooseFolder(handle_, request); };
  callbacks.autoRunClick = [this](bool checked) { quorvel::SetAutostart(platform_, FromHwnd(handle_), checked); };
  callbacks.chatWindowNotify = [this](const quorvel::AppNotifyMessage& msg) {
    pipeline_.ChatWindowNotify(msg);
  };
  callbacks.refreshRecords = [this] { RefreshRecords(); };
  // Gives zero when the pipeline has no object for waiting statements.
  callbacks.writeWaitingRows = [this]() -> std::size_t {
    const auto& waiting = pipeline_.WaitingStatements();
    return waiting ? waiting->WriteWaitingAtExit(platform_.threads, platform_.clock) : 0;
  };
  return quorvel::FormServices{platform_, codePage_, *shared_, *this, *this, *this, *this, std::move(callbacks),
                          UserTimeFormat()};
}

// Runs inside WM_CREATE. The controls and the tray icon are made before the model's own SetUp, so
// that what it shows has windows to go to. The minimise handler is set only after that, when there
// is a tray icon to come back from.
void QuorvelForm::SetUp() {
  dpi_ = quorvel::GetScreenDpi(platform_);
  BuildControls();
  tray_ = std::make_unique<TrayIcon>(handle_, application_.Handle(),
                                     TrayIcon::Actions{[this] { RestoreFromTray(); }, [this] { TryClose(); }});
  SetPlanButton(model_->PlanCaption(), model_->PlanColour(), model_->RunFlag());
  // A posted message: the journal is written on worker threads, and a window
  // that is gone by then takes nothing.
  const HWND window = handle_;
  shared_->journal.SetListener([window] { ::PostMessageW(window, kJournalChangedMessage, 0, 0); });
  model_->SetUp();
  FitToWindowDpi();
  application_.SetOnMinimize([this] { MinimizeApplication(); });
  ::PostMessageW(handle_, kLogNoticeMessage, 0, 0);
}

// Everything is a direct child of the main window, the controls of the pages included, so
// coordinates are the main window's and every notification arrives in HandleMessage. The font must
// be made first, since each part receives its handle.
void QuorvelForm::BuildControls() {
  HINSTANCE instance = application_.Instance();
  font_ = MakeFormFont(dpi_);
  const auto setFont = [this](HWND w) { ::SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), FALSE); };

  const RECT tabArea = ScaleRect(kTabArea, dpi_);
  tab_ = ::CreateWindowExW(0, WC_TABCONTROLW, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, tabArea.left, tabArea.top,
                           tabArea.right - tabArea.left, tabArea.bottom - tabArea.top, handle_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTabId)), instance, nullptr);
  setFont(tab_);
  // In the order of ControlHost::Pages().
  const wchar_t* captions[] = {L"软件设置", L"回复与提醒", kRecordPageCaption, L"接收规则"};
  // The index i becomes the tab index, which OnNotify uses to look up the page in
  // ControlHost::Pages().
  for (int i = 0; i < static_cast<int>(std::size(captions)); ++i) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<wchar_t*>(captions[i]);
    ::SendMessageW(tab_, TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  }
  // FALSE asks the tab control to turn its outer rectangle into the area left for a page, below
  // the row of tabs. The result keeps the parent's coordinates, as the controls need.
  RECT pageArea = tabArea;
  ::SendMessageW(tab_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&pageArea));

  controls_.Create(handle_, instance, pageArea, dpi_, font_.Get(), model_->Controls());
  const RECT pathButton = ScaleRect(kPathButtonArea, dpi_);
  pathButton_ = ::CreateWindowExW(0, WC_BUTTONW, L"...", WS_CHILD | WS_VISIBLE | WS_TABSTOP, pathButton.left,
                                  pathButton.top, pathButton.right - pathButton.left,
                                  pathButton.bottom - pathButton.top, handle_,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kPathButtonId)), instance, nullptr);
  setFont(pathButton_);
  const RECT stateLine = ScaleRect(kStateLineArea, dpi_);
  stateLine_ = ::CreateWindowExW(0, WC_STATICW, L"", WS_CHILD | WS_VISIBLE | SS_RIGHT | SS_NOPREFIX | SS_ENDELLIPSIS,
                                 stateLine.left, stateLine.top, stateLine.right - stateLine.left,
                                 stateLine.bottom - stateLine.top, handle_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStateLineId)), instance, nullptr);
  setFont(stateLine_);
  ::SetWindowSubclass(controls_.Window(u"GlobalPath"), PathFieldProc, kPathFieldSubclass,
                      reinterpret_cast<DWORD_PTR>(this));
  plan_.Create(handle_, instance, ScaleRect(kPlanButtonArea, dpi_), font_.Get(), kPlanButtonId, dpi_);
  records_.Create(handle_, instance, pageArea, font_.Get(), kRecordListId, dpi_, [this] { RefreshRecords(); });
  records_.SetJournal(&shared_->journal);
  records_.SetOpenFile([this](const Text& file) { quorvel::OpenReceivedFile(platform_, file); });
  // The pages' controls are the tab's siblings and must paint over it.
  ::SetWindowPos(tab_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The pipeline receives a callback that holds only a weak pointer, so it can't keep the form's
// function alive past the destructor. The list is connected and read even when opening failed; the
// failure goes back to the model, which decides what to tell the user.
std::optional<quorvel::LogOpenFailure> QuorvelForm::OpenLog() {
  refresher_ = std::make_shared<std::function<void()>>([this] { RefreshRecords(); });
  std::weak_ptr<std::function<void()>> weak = refresher_;
  auto refresh = [weak] {
    if (auto fn = weak.lock()) (*fn)();
  };
  auto failure =
      pipeline_.Open(platform_, shared_, shared_->runConfiguration.Get()->appData, FromHwnd(handle_), refresh, codePage_);
  records_.SetLog(pipeline_.Log());
  RefreshRecords();
  return failure;
}

// The list is read again whether or not the reopening worked, so it shows the state as it is now.
std::optional<quorvel::LogOpenFailure> QuorvelForm::ReopenLog(const std::optional<Text>& asideName) {
  auto failure = pipeline_.Reopen(asideName);
  RefreshRecords();
  return failure;
}

// The browser host comes first and the panel is built on it. Events may therefore arrive before
// webPanel_ is set, and each handler tests for that.
void QuorvelForm::StartWebPanel() {
  RECT strip = ScaleRect(kStripArea, dpi_);
  WebBrowserHost::Events events;
  events.documentComplete = [this] {
    if (webPanel_) webPanel_->WebPanelDocumentComplete();
  };
  // Until the panel stands, nothing is loaded.
  events.mayNavigate = [this](const Text& url) { return webPanel_ && webPanel_->MayNavigate(url); };
  events.navigateComplete = [this](const Text& url) {
    if (webPanel_) webPanel_->WebPanelNavigateComplete(url);
  };
  web_ = WebBrowserHost::Create(handle_, strip, std::move(events));
  // Without a browser engine the strip stays empty and says nothing.
  if (!web_) return;
  // The panel works on *web_, which is why WM_DESTROY releases the panel before the host.
  webPanel_ = std::make_unique<quorvel::WebPanel>(platform_, *web_, shared_->runConfiguration.Get()->appData,
                                             model_->WebBaseAddress(),
                                             FromHwnd(handle_),
                                             [this](bool on) { SetEnabled(quorvel::FormTimer::WebPanelCheck, on); });
  // Started only once webPanel_ is assigned; until then mayNavigate refuses every address, the
  // panel's first page too.
  webPanel_->Start();
}

void QuorvelForm::RefreshRecords() {
  todayCount_ = records_.Refresh();
  ShowTodayCount();
}

void QuorvelForm::ShowTodayCount() {
  ::SetWindowTextW(controls_.Window(u"RevNum"), std::to_wstring(todayCount_).c_str());
}

// The model may refuse, in which case the window stays. DestroyWindow is called directly, since
// sending WM_CLOSE would lead back here.
void QuorvelForm::TryClose() {
  if (model_->MayClose()) ::DestroyWindow(handle_);
}

// The owner is restored first, because a minimised owner keeps its owned windows hidden. The form
// must be visible before the last step: the application window, once in front, passes the
// activation on only to a visible main form.
void QuorvelForm::RestoreFromTray() {
  hiddenToTray_ = false;
  application_.Restore();
  if (::IsIconic(handle_)) ::ShowWindow(handle_, SW_RESTORE);
  ::ShowWindow(handle_, SW_SHOW);
  ::SetForegroundWindow(application_.Handle());
}

// The form's own buttons are told apart by id; any other id is looked up in the control table, and
// an unknown one is ignored. For table controls the kind decides which notification code counts as
// the user's change, so focus changes and the like fall through.
void QuorvelForm::OnCommand(int id, int code) {
  if (id == kPlanButtonId && code == BN_CLICKED) return model_->ToggleReceiving();
  if (id == kPathButtonId && code == BN_CLICKED) return model_->ChooseStorageFolder();
  if (id == kPathFieldDoubleClickId) return model_->OpenStorageFolder();
  const auto name = controls_.NameOf(id);
  if (!name) return;
  const quorvel::ControlKind kind = model_->Controls()[*name].kind;
  switch (kind) {
    case quorvel::ControlKind::CheckBox:
    case quorvel::ControlKind::CheckGroup:
      if (code == BN_CLICKED) model_->UserSetChecked(*name, controls_.Checked(*name));
      break;
    case quorvel::ControlKind::List:
      // Sent only for the user's choice, not for CB_SETCURSEL, so this needs no test of
      // Updating().
      if (code == CBN_SELCHANGE) model_->UserSelectEntry(*name, controls_.Selection(*name));
      break;
    case quorvel::ControlKind::Memo:
      // Without the second test, text that Show writes could come back to the model as if typed.
      if (code == EN_CHANGE && !controls_.Updating()) model_->UserSetLines(*name, controls_.Lines(*name));
      break;
    case quorvel::ControlKind::Button:
      if (code == BN_CLICKED) model_->UserPressed(*name);
      break;
    default:
      break;
  }
}

// True means handled, and *result is then what the window procedure returns; it stays zero unless
// the record list sets it. The list is asked first, as its notifications are its own affair.
bool QuorvelForm::OnNotify(const NMHDR& header, LRESULT* result) {
  if (records_.HandleNotify(header, result)) return true;
  if (header.hwndFrom == tab_ && header.code == TCN_SELCHANGE) {
    const int index = static_cast<int>(::SendMessageW(tab_, TCM_GETCURSEL, 0, 0));
    const auto& pages = ControlHost::Pages();
    // Also covers -1, which the tab control gives when no tab is selected.
    if (index >= 0 && index < static_cast<int>(pages.size())) ShowPage(pages[static_cast<std::size_t>(index)]);
    return true;
  }
  if (header.code == DTN_DATETIMECHANGE) {
    const auto name = controls_.NameOf(static_cast<int>(header.idFrom));
    // The structure begins with the NMHDR, so the cast holds once the code has been checked.
    const auto& change = reinterpret_cast<const NMDATETIMECHANGE&>(header);
    if (name && change.dwFlags == GDT_VALID && !controls_.Updating())
      model_->UserSetTime(*name, {change.st.wHour, change.st.wMinute, change.st.wSecond});
    return true;
  }
  return false;
}

void QuorvelForm::OnTimer(UINT_PTR id) {
  // Timer ids are the enum values plus one, because a timer id must not be zero: id 1 stands for
  // value 0. WM_DESTROY counts its ids from 1 for the same reason.
  switch (static_cast<quorvel::FormTimer>(id - 1)) {
    case quorvel::FormTimer::Scan:
      // The scan may change its own interval through the second argument, and what it found goes
      // straight to the model.
      model_->ClientScanned(pipeline_.ScanTick(
          model_->Controls()[u"EdtCkFileTime"].text,
          [this](std::uint32_t ms) { SetInterval(quorvel::FormTimer::Scan, ms); }));
      break;
    case quorvel::FormTimer::ShutdownClock: {
      model_->ClockTicked();
      const auto& c = model_->Controls();
      // A fresh snapshot of the controls for each tick. Being a shared object it can outlive this
      // call, and later changes to the controls don't alter it.
      auto settings = std::make_shared<quorvel::ShutdownSettings>();
      settings->enabled = c[quorvel::kShutdownGroup].checked;
      settings->hour = c[u"EdtShutTime"].time.hour;
      settings->minute = c[u"EdtShutTime"].time.minute;
      settings->weekEntry = c[u"EdtShutWeek"].itemIndex;
      settings->delayText = c[u"EdtShutDelay"].text;
      shutdownClock_.Tick(platform_, settings, FromHwnd(handle_), [this] { return pipeline_.TransfersBeingWritten(); });
      break;
    }
    case quorvel::FormTimer::WebPanelCheck:
      if (webPanel_) webPanel_->CheckWebPanelPage();
      break;
  }
}

// Returning zero tells the system that a message is done with; whatever breaks out of the switch
// goes on to DefWindowProcW. The tray icon sees messages first, but it exists only between SetUp
// and WM_DESTROY, hence the test.
LRESULT QuorvelForm::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (tray_ && tray_->HandleMessage(msg, wParam, lParam)) return 0;
  switch (msg) {
    case WM_CREATE:
      SetUp();
      return 0;
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_NOTIFY: {
      LRESULT result = 0;
      if (OnNotify(*reinterpret_cast<const NMHDR*>(lParam), &result)) return result;
      break;
    }
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item.hwndItem == plan_.Handle()) {
        plan_.Draw(item);
        return TRUE;
      }
      break;
    }
    case WM_CTLCOLORSTATIC:
      ::SetBkColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
      // The brush fills the control's area and the colour set above lies behind its letters; both
      // must be white to match the window. Check boxes and the read-only path field ask through
      // this message too.
      return reinterpret_cast<LRESULT>(::GetStockObject(WHITE_BRUSH));
    case WM_TIMER:
      OnTimer(wParam);
      return 0;
    case WM_GETMINMAXINFO:
      // Zero until a size has been fixed; before that the system's own limits apply. Afterwards
      // equal minimum and maximum leave the window a single size.
      if (fixedSize_.cx > 0) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize = info->ptMaxTrackSize = POINT{fixedSize_.cx, fixedSize_.cy};
        return 0;
      }
      break;
    case WM_SYSCOMMAND:
      // The system uses the low four bits of wParam itself, so they are masked off: 0xF021 still
      // counts as SC_MINIMIZE, 0xF020.
      if ((wParam & 0xFFF0) == SC_MINIMIZE) {
        MinimizeApplication();
        return 0;
      }
      break;
    case WM_SIZE:
      // Minimised some other way than by its own button (Win+M, a program):
      // to the notification area all the same.
      if (wParam == SIZE_MINIMIZED) {
        MinimizeApplication();
        return 0;
      }
      break;
    case WM_DPICHANGED:
      // The high word is the new vertical density, and lParam points to the rectangle that the
      // system suggests for the window.
      OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_CLOSE:
      TryClose();
      return 0;
    case quorvel::kAppNotify:
      model_->HandleAppNotify(quorvel::AppNotifyMessage::From(msg, wParam, lParam));
      return 0;
    case kJournalChangedMessage:
      // The status line and the tip name what holds receiving back; the
      // record page's journal, when shown, reads it again.
      model_->JournalChanged();
      records_.JournalChanged();
      return 0;
    case kLogNoticeMessage:
      model_->ReceiveLogNotice();
      return 0;
    case WM_QUERYENDSESSION:
      // FALSE asks the system not to end the session.
      return model_->QueryEndSession() ? TRUE : FALSE;
    case WM_ENDSESSION:
      // wParam is zero when the session goes on after all, for instance because another program
      // refused.
      model_->EndSession(wParam != 0);
      return 0;
    case WM_DESTROY:
      // The callback captures this form while the application object outlives it, so it is
      // withdrawn before anything is taken down.
      application_.SetOnMinimize(nullptr);
      for (UINT_PTR id = 1; id <= timers_.size(); ++id) ::KillTimer(handle_, id);
      // The panel goes before the browser host that it works on, and the tray icon while handle_
      // is still valid.
      webPanel_.reset();
      web_.reset();
      tray_.reset();
      ::PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(handle_, msg, wParam, lParam);
}

// The edit control would keep a double click to itself and select a word. The subclass, whose last
// argument is the form, turns it into a command that OnCommand answers by opening the storage
// folder.
LRESULT CALLBACK QuorvelForm::PathFieldProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                             DWORD_PTR self) {
  if (msg == WM_LBUTTONDBLCLK) {
    // Posted, so that the handler runs in the form's own error guard.
    ::PostMessageW(reinterpret_cast<QuorvelForm*>(self)->handle_, WM_COMMAND,
                   MAKEWPARAM(kPathFieldDoubleClickId, 0), 0);
    return 0;
  }
  return ::DefSubclassProc(window, msg, wParam, lParam);
}

LRESULT CALLBACK QuorvelForm::WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<QuorvelForm*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    // Stored at the first chance, since WM_CREATE needs the handle before CreateWindowExW has
    // returned.
    self->handle_ = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<QuorvelForm*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  // Some messages, such as WM_GETMINMAXINFO, come before WM_NCCREATE has stored the pointer.
  if (!self) return ::DefWindowProcW(window, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    // The window is gone; the object may live on until the end of wWinMain.
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    // Keeps the destructor from destroying the window a second time.
    self->handle_ = nullptr;
    return ::DefWindowProcW(window, msg, wParam, lParam);
  }
  // An error in a handler is shown in the standard error box and the program
  // goes on; nothing unwinds into the system's dispatch.
  try {
    return self->HandleMessage(msg, wParam, lParam);
  } catch (const std::exception& error) {
    self->application_.ShowException(&error);
  } catch (...) {
    self->application_.ShowException(nullptr);
  }
  return 0;
}

}  // namespace quorvel
