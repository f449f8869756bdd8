#include <windows.h>

#include <vector>

#include "DialogWatch.h"
#include "Dialogs.h"
#include "ErrorBoxes.h"
#include "Text.h"
#include "Transcript.h"

namespace fakeqq {
namespace {

constexpr int kEditId = 100;
constexpr int kLabelId = 101;

// A dialog template written into memory: the client's folder dialog is an
// ordinary "#32770" dialog, owned by the chat window, that takes a typed folder.
class TemplateWriter {
 public:
  void Dialog(DWORD style, short cx, short cy, const wchar_t* title, WORD items) {
    Dword(style);
    Dword(0);  // extended style
    Word(items);
    Word(0);
    Word(0);
    Word(static_cast<WORD>(cx));
    Word(static_cast<WORD>(cy));
    Word(0);  // no menu
    Word(0);  // the standard dialog class
    Text(title);
    Word(9);  // DS_SETFONT point size
    Text(L"宋体");
  }
  void Item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD atom,
            const wchar_t* text) {
    while (words_.size() % 2 != 0) words_.push_back(0);  // DWORD alignment
    Dword(style | WS_CHILD | WS_VISIBLE);
    Dword(0);
    Word(static_cast<WORD>(x));
    Word(static_cast<WORD>(y));
    Word(static_cast<WORD>(cx));
    Word(static_cast<WORD>(cy));
    Word(id);
    Word(0xFFFF);
    Word(atom);
    Text(text);
    Word(0);  // no creation data
  }
  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  void Word(WORD w) { words_.push_back(w); }
  void Dword(DWORD d) {
    Word(LOWORD(d));
    Word(HIWORD(d));
  }
  void Text(const wchar_t* s) {
    for (; *s != 0; ++s) Word(static_cast<WORD>(*s));
    Word(0);
  }
  std::vector<WORD> words_;
};

// The folder dialog is the system's: its title and buttons follow the
// system's display language, as a real folder dialog's do ("浏览文件夹" and
// "确定" on a Chinese system, "Browse For Folder" and "OK" on an English
// one). The prompt is the client's own and stays Chinese.
struct SystemCaptions {
  const wchar_t* title;
  const wchar_t* ok;
  const wchar_t* cancel;
};

SystemCaptions CaptionsOfThisSystem() {
  if (PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE) return {L"浏览文件夹", L"确定", L"取消"};
  return {L"Browse For Folder", L"OK", L"Cancel"};
}

struct FolderContext {
  std::string purpose;
  std::wstring offer;
  HWND owner;
  std::wstring title;
  DialogResult result;
};

INT_PTR CALLBACK FolderProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* ctx = reinterpret_cast<FolderContext*>(GetWindowLongPtrW(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      ctx = reinterpret_cast<FolderContext*>(lParam);
      SetWindowLongPtrW(dlg, DWLP_USER, lParam);
      Fields f;
      f["kind"] = "folder";
      f["purpose"] = ctx->purpose;
      f["offer"] = Narrow(ctx->offer);
      f["hwnd"] = HandleValue(dlg);
      f["owner"] = HandleValue(ctx->owner);
      f["title"] = Narrow(ctx->title);
      Transcript::Get().Write("dialog_opened", f);
      if (ctx->purpose != "decoy") ShowHeldBoxes(DialogMoment::Opened);
      return TRUE;
    }
    case WM_COMMAND:
      // Enter (the dialog manager's default button), a click on OK, and
      // WM_CLOSE (turned into IDCANCEL by the dialog manager) all end here.
      if (LOWORD(wParam) == IDOK) {
        wchar_t text[1024] = {};
        GetDlgItemTextW(dlg, kEditId, text, 1024);
        ctx->result.confirmed = true;
        ctx->result.path = text;
        EndDialog(dlg, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

DialogResult RunFolderDialog(HWND owner, const std::string& purpose, const std::wstring& offer) {
  const SystemCaptions captions = CaptionsOfThisSystem();
  TemplateWriter t;
  t.Dialog(DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
           240, 88, captions.title, 4);
  t.Item(SS_LEFT, 8, 8, 224, 10, kLabelId, 0x0082, L"请选择保存文件的文件夹:");
  t.Item(ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 8, 24, 224, 14, kEditId, 0x0081, L"");
  t.Item(BS_DEFPUSHBUTTON | WS_TABSTOP, 120, 64, 52, 16, IDOK, 0x0080, captions.ok);
  t.Item(BS_PUSHBUTTON | WS_TABSTOP, 180, 64, 52, 16, IDCANCEL, 0x0080, captions.cancel);

  FolderContext ctx{purpose, offer, owner, captions.title, {}};
  {
    DialogWatch watch(purpose, offer);
    DialogBoxIndirectParamW(GetModuleHandleW(nullptr), t.Get(), owner, FolderProc,
                            reinterpret_cast<LPARAM>(&ctx));
  }
  Fields f;
  f["kind"] = "folder";
  f["purpose"] = purpose;
  f["offer"] = Narrow(offer);
  f["result"] = ctx.result.confirmed ? "ok" : "cancel";
  f["path"] = ctx.result.confirmed ? Fields(Narrow(ctx.result.path)) : Fields(nullptr);
  Transcript::Get().Write("dialog_closed", f);
  return ctx.result;
}

}  // namespace fakeqq
