/*
 * Shows the system's save dialog for an offer and writes a transcript record when it opens and
 * when it closes. RunSaveDialog passes its context through lCustData, and SaveHook keeps the
 * pointer in the hook window's user data until CDN_INITDONE. That context lives on RunSaveDialog's
 * stack, which holds because GetSaveFileNameW does not return before the dialog ends.
 */
#include <windows.h>
#include <commdlg.h>

#include <vector>

#include "DialogWatch.h"
#include "Dialogs.h"
#include "ErrorBoxes.h"
#include "Text.h"
#include "Transcript.h"

namespace fakeqq {
namespace {

struct HookContext {
  std::string purpose;
  std::wstring offer;
  HWND owner;
};

// The hook only tells the transcript which window the system opened; the
// dialog itself keeps the system's own layout, title and buttons.
UINT_PTR CALLBACK SaveHook(HWND hook, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto* ofn = reinterpret_cast<OPENFILENAMEW*>(lParam);
    SetWindowLongPtrW(hook, GWLP_USERDATA, static_cast<LONG_PTR>(ofn->lCustData));
    return 0;
  }
  if (msg == WM_NOTIFY) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr->code == CDN_INITDONE) {
      auto* ctx = reinterpret_cast<HookContext*>(GetWindowLongPtrW(hook, GWLP_USERDATA));
      // With OFN_EXPLORER the hook is given a child window, so the dialog the user sees is its
      // parent.
      HWND dialog = GetParent(hook);
      wchar_t title[256] = {};
      GetWindowTextW(dialog, title, 256);
      Fields f;
      f["kind"] = "save";
      f["purpose"] = ctx->purpose;
      f["offer"] = Narrow(ctx->offer);
      f["hwnd"] = HandleValue(dialog);
      f["owner"] = HandleValue(ctx->owner);
      f["title"] = Narrow(title);
      Transcript::Get().Write("dialog_opened", f);
      if (ctx->purpose != "decoy") ShowHeldBoxes(DialogMoment::Opened);
    }
  }
  return 0;
}

}  // namespace

DialogResult RunSaveDialog(HWND owner, const std::wstring& prefill, const std::string& purpose,
                           const std::wstring& offer) {
  HookContext ctx{purpose, offer, owner};
  std::vector<wchar_t> file(MAX_PATH * 4, L'\0');
  // copy adds no terminator; the zeroed buffer and the cap at size - 1 leave one even after a long
  // prefill is cut.
  prefill.copy(file.data(), file.size() - 1);
  static const wchar_t kFilter[] = L"所有文件(*.*)\0*.*\0";
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = kFilter;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  ofn.lpfnHook = SaveHook;
  ofn.lCustData = reinterpret_cast<LPARAM>(&ctx);

  DialogResult r;
  {
    // The inner scope ends the watch before dialog_closed is written.
    DialogWatch watch(purpose, offer);
    r.confirmed = GetSaveFileNameW(&ofn) != FALSE;
  }
  if (r.confirmed) r.path = file.data();
  Fields f;
  f["kind"] = "save";
  f["purpose"] = purpose;
  f["offer"] = Narrow(offer);
  f["result"] = r.confirmed ? "ok" : "cancel";
  f["path"] = r.confirmed ? Fields(Narrow(r.path)) : Fields(nullptr);
  // Zero here means the user cancelled; any other value means the dialog itself failed.
  if (!r.confirmed) f["error"] = CommDlgExtendedError();
  Transcript::Get().Write("dialog_closed", f);
  return r;
}

}  // namespace fakeqq
