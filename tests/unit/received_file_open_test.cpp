// A double click on a record opens its received file as a careful browser
// opens a download: a document with the shell, a type that runs code in its
// folder, and nothing else.
#include <gtest/gtest.h>

#include "core/form/ReceivedFileOpen.h"
#include "platform/TextUtil.h"
#include "platform/sim/SimPlatform.h"

namespace quorvel {
namespace {

TEST(OpenReceivedFile, OpensOnlyAnExistingFile) {
  struct Case {
    const char* what;
    Text file;
    bool opened;
  } cases[] = {
      {"a received file", u"C:\\收件\\张三\\报告.docx", true},
      {"the same path in other letter case", u"c:\\收件\\张三\\报告.DOCX", true},
      {"a file moved or deleted since", u"C:\\收件\\张三\\旧.docx", false},
      {"a received folder", u"C:\\收件\\张三\\资料", false},
      {"a record without a target", u"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimPlatform s;
    s.files.AddFile(u"C:\\收件\\张三\\报告.docx", "x");
    s.files.AddDirectory(u"C:\\收件\\张三\\资料");
    EXPECT_EQ(OpenReceivedFile(s, c.file), c.opened);
    EXPECT_EQ(s.shell.Opened(), c.opened ? std::vector<Text>{c.file} : std::vector<Text>{});
    EXPECT_TRUE(s.shell.ShownInFolder().empty());
  }
}

// The decision by name alone: what runs code when opened, and what is a
// document. Windows' own high-risk list is in it, and what goes beyond.
TEST(RunsCodeWhenOpened, TypesThatRunCodeAgainstDocuments) {
  const std::vector<Text> runs = {
      // Programs and the shell's ways of starting them.
      u"a.exe", u"a.com", u"a.scr", u"a.pif", u"a.cpl", u"a.msc", u"a.dll", u"a.ocx", u"a.sys",
      // Scripts.
      u"a.bat", u"a.cmd", u"a.js", u"a.jse", u"a.vbs", u"a.vbe", u"a.wsf", u"a.wsh", u"a.ws", u"a.wsc",
      u"a.ps1", u"a.psm1", u"a.psd1", u"a.ps1xml", u"a.hta", u"a.sct", u"a.py", u"a.pyw", u"a.jar", u"a.jnlp",
      // Installers and packages.
      u"a.msi", u"a.msp", u"a.mst", u"a.msix", u"a.appx", u"a.appinstaller", u"a.application", u"a.appref-ms",
      u"a.inf", u"a.reg", u"a.diagcab",
      // Shortcuts and shell types.
      u"a.lnk", u"a.url", u"a.website", u"a.scf", u"a.library-ms", u"a.searchConnector-ms", u"a.search-ms",
      u"a.settingcontent-ms", u"a.theme", u"a.themepack", u"a.desktopthemepack", u"a.local",
      u"a.{20D04FE0-3AEA-1069-A2D8-08002B30309D}",
      // Help, web archives and certificates that the shell acts on.
      u"a.chm", u"a.hlp", u"a.mht", u"a.mhtml", u"a.cer", u"a.crt", u"a.der",
      // Office files with macros or add-ins; Access databases.
      u"a.docm", u"a.dotm", u"a.xlsm", u"a.xltm", u"a.xlam", u"a.xlsb", u"a.xla", u"a.xll", u"a.xlm", u"a.pptm",
      u"a.potm", u"a.ppsm", u"a.ppam", u"a.sldm", u"a.wll", u"a.mdb", u"a.accdb", u"a.accde",
      // Disk images, whose contents carry no mark.
      u"a.iso", u"a.img", u"a.vhd", u"a.vhdx",
      // Any letter case, any folder, the last extension counting.
      u"A.EXE", u"a.Exe", u"C:\\收件\\张三\\合同.pdf.exe", u"C:\\收件\\a.b.c.VbS",
      // The name as the file system keeps it.
      u"a.exe.", u"a.exe ", u"a.exe . .", u".exe",
      // What the offered-name rule made harmless to list is still run when opened.
      u"a.lnk.download", u"a.url.download", u"a.txt.download", u"report.DOWNLOAD",
  };
  const std::vector<Text> documents = {
      u"a.txt",  u"a.pdf",  u"a.docx", u"a.doc", u"a.xlsx", u"a.xls", u"a.pptx", u"a.csv", u"a.rtf",
      u"a.jpg",  u"a.png",  u"a.mp4",  u"a.zip", u"a.rar",  u"a.7z",  u"a.htm",  u"a.html", u"a.svg",
      u"a.dwg",  u"报告",   u"a.",     u"a.exe.txt", u"exe", u"a.mshta.pdf", u"C:\\x.exe\\a.txt",
      u"a.download.txt",
  };
  for (const Text& name : runs) EXPECT_TRUE(RunsCodeWhenOpened(name)) << TextToUtf8(name);
  for (const Text& name : documents) EXPECT_FALSE(RunsCodeWhenOpened(name)) << TextToUtf8(name);
}

// A type that runs code shows in its folder, selected; the shell is never
// asked to open it. The system's own list counts as well.
TEST(OpenReceivedFile, ShowsWhatRunsCodeInItsFolderAndOpensDocuments) {
  struct Case {
    Text file;
    ReceivedFileAction action;
  } cases[] = {
      {u"D:\\收件\\张三\\报价单.docx", ReceivedFileAction::Open},
      {u"D:\\收件\\张三\\setup.exe", ReceivedFileAction::ShowInFolder},
      {u"D:\\收件\\张三\\a\u202Efdp.exe", ReceivedFileAction::ShowInFolder},
      {u"D:\\收件\\张三\\宏.xlsm", ReceivedFileAction::ShowInFolder},
      {u"D:\\收件\\张三\\x.lnk.download", ReceivedFileAction::ShowInFolder},
      {u"D:\\收件\\张三\\tool.qvrisk", ReceivedFileAction::ShowInFolder},  // on the system's list only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(TextToUtf8(c.file));
    sim::SimPlatform s;
    s.shell.AddSystemDangerousType(u".QVRISK");
    s.files.AddFile(c.file, "x");
    EXPECT_EQ(ReceivedFileActionFor(s, c.file), c.action);
    EXPECT_TRUE(OpenReceivedFile(s, c.file));
    const bool open = c.action == ReceivedFileAction::Open;
    EXPECT_EQ(s.shell.Opened(), open ? std::vector<Text>{c.file} : std::vector<Text>{});
    EXPECT_EQ(s.shell.ShownInFolder(), open ? std::vector<Text>{} : std::vector<Text>{c.file});
  }
}

}  // namespace
}  // namespace quorvel
