#include "core/form/ReceivedFileOpen.h"

#include <array>
#include <string_view>

#include "platform/TextUtil.h"

namespace quorvel {

namespace {

// Upper case, without the dot. Windows' high-risk list first (the attachment
// services' built-in list), then what browsers add to it.
constexpr std::u16string_view kDownloadType = u"DOWNLOAD";
constexpr std::u16string_view kRunsCode[] = {
    // Windows' attachment services.
    u"ADE", u"ADP", u"APP", u"ASP", u"BAS", u"BAT", u"CER", u"CHM", u"CMD", u"CNT", u"COM", u"CPL", u"CRT",
    u"CSH", u"DER", u"EXE", u"FXP", u"GADGET", u"GRP", u"HLP", u"HPJ", u"HTA", u"INF", u"INS", u"ISP", u"ITS",
    u"JS", u"JSE", u"KSH", u"LNK", u"MAD", u"MAF", u"MAG", u"MAM", u"MAQ", u"MAR", u"MAS", u"MAT", u"MAU",
    u"MAV", u"MAW", u"MCF", u"MDA", u"MDB", u"MDE", u"MDT", u"MDW", u"MDZ", u"MSC", u"MSH", u"MSH1", u"MSH2",
    u"MSHXML", u"MSH1XML", u"MSH2XML", u"MSI", u"MSP", u"MST", u"OPS", u"OSD", u"PCD", u"PIF", u"PL", u"PLG",
    u"PRF", u"PRG", u"PS1", u"PS1XML", u"PS2", u"PS2XML", u"PSC1", u"PSC2", u"PSD1", u"PST", u"PY",
    u"PYC", u"PYO", u"PYW", u"PYZ", u"PYZW", u"REG", u"SCF", u"SCR", u"SCT", u"SHB", u"SHS", u"THEME", u"TMP",
    u"URL", u"VB", u"VBE", u"VBP", u"VBS", u"VSMACROS", u"VSW", u"WEBPNP", u"WEBSITE", u"WS", u"WSC", u"WSF",
    u"WSH", u"XBAP", u"XLL", u"XNK",
    // Installers, packages and add-ins, libraries and drivers.
    u"ACCDA", u"ACCDB", u"ACCDE", u"ACCDR", u"ACCDT", u"APPINSTALLER", u"APPLICATION", u"APPREF-MS", u"APPX",
    u"APPXBUNDLE", u"CAB", u"DIAGCAB", u"DIAGCFG", u"DIAGPKG", u"DLL", u"DRV", u"JAR", u"JNLP", u"MOF", u"MSIX",
    u"MSIXBUNDLE", u"MSU", u"OCX", u"PSM1", u"RB", u"SYS", u"WLL",
    // Shell types that act when merely listed or opened.
    u"LIBRARY-MS", u"LOCAL", u"SEARCH-MS", u"SEARCHCONNECTOR-MS", u"SETTINGCONTENT-MS", u"THEMEPACK",
    u"DESKTOPTHEMEPACK", u"MHT", u"MHTML", u"HTT",
    // Disk images: what they hold opens without the mark of origin.
    u"IMG", u"ISO", u"VHD", u"VHDX",
    // Office files that carry macros or add-ins.
    u"DOCM", u"DOTM", u"XLA", u"XLAM", u"XLM", u"XLSB", u"XLSM", u"XLTM", u"PPA", u"PPAM", u"POTM", u"PPSM",
    u"PPTM", u"SLDM",
};

// The name as the file system keeps it: trailing dots and blanks dropped.
Text AsKept(const Text& fileName) {
  Text name = ExtractFileName(fileName);
  while (!name.empty() && (name.back() == u'.' || name.back() == u' ')) name.pop_back();
  return name;
}

}  // namespace

bool RunsCodeWhenOpened(const Text& fileName) {
  const Text name = UpperCaseAscii(AsKept(fileName));
  const auto dot = name.find_last_of(u'.');
  if (dot == Text::npos) return false;
  const std::u16string_view extension = std::u16string_view(name).substr(dot + 1);
  // A shell type that the offered-name rule made harmless to list still runs
  // when opened by hand, whatever comes before ".download".
  if (extension == kDownloadType) return true;
  // A class id makes the shell open the file as the folder it names.
  if (extension.size() >= 2 && extension.front() == u'{' && extension.back() == u'}') return true;
  for (const std::u16string_view type : kRunsCode)
    if (extension == type) return true;
  return false;
}

std::vector<Text> RunsCodeTypes() {
  std::vector<Text> types;
  const auto add = [&types](std::u16string_view type) {
    Text lower(u".");
    for (const char16_t ch : type) lower += (ch >= u'A' && ch <= u'Z') ? static_cast<char16_t>(ch - u'A' + u'a') : ch;
    types.push_back(std::move(lower));
  };
  for (const std::u16string_view type : kRunsCode) add(type);
  add(kDownloadType);
  return types;
}

ReceivedFileAction ReceivedFileActionFor(Platform& p, const Text& file) {
  // FileExists is false for a folder: a received folder is never opened.
  if (file.empty() || !p.files.FileExists(file)) return ReceivedFileAction::Nothing;
  if (RunsCodeWhenOpened(file) || p.shell.IsDangerousFileType(file)) return ReceivedFileAction::ShowInFolder;
  return ReceivedFileAction::Open;
}

bool OpenReceivedFile(Platform& p, const Text& file) {
  switch (ReceivedFileActionFor(p, file)) {
    case ReceivedFileAction::Open: return p.shell.ShellOpen(file);
    case ReceivedFileAction::ShowInFolder: return p.shell.ShowInFolder(file);
    case ReceivedFileAction::Nothing: break;
  }
  return false;
}

}  // namespace quorvel
