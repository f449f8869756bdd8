// The receive log as whatever disk it sits on hands it back: a valid log, its
// header, pages and write-ahead log changed byte by byte, opened as the
// program opens it and read as quorvel-log reads it. Either the rows come
// back or a clear error does; never a crash, another kind of exception or a
// hang.
//
// An input is a mode byte, the log file's length (four bytes, little-endian),
// the log file, and then its write-ahead log, if any. Mode bit 0: the log is
// encrypted (else plain SQLite, which reaches the reading code past the
// cipher's checks); bit 1: the program opens it (else only quorvel-log does).
//
// QUORVEL_FUZZ_WRITE_SEEDS=DIR writes the valid logs as seed inputs to DIR.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "log/LogLocation.h"
#include "log/ReceiveLog.h"
#include "platform/TextUtil.h"
#include "tools/LogTool.h"
#include "tests/fuzz/FuzzInput.h"

using namespace quorvel;
namespace fs = std::filesystem;

namespace {

// A raw key: the cipher takes it as it stands, without the key derivation
// that would cost each run a tenth of a second.
const std::string kRawKey = "x'" + std::string(64, 'a') + "'";

fs::path g_folder;

LocalTime Noon() { return {2026, 12, 15, 12, 0, 0, 0, 2}; }

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "receive-log property broken: %s\n  %s\n", what, detail.c_str());
  std::abort();
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

Text FolderText() { return Utf8ToText(g_folder.string() + "/"); }

void ClearFolder() {
  for (const char* name : {"ovData.dll", "ovData.dll-wal", "ovData.dll-shm", "ovData.dll-journal"}) {
    std::error_code ignored;
    fs::remove(g_folder / name, ignored);
  }
}

// The settings file tells quorvel-log the password; a plain log is then one
// it must refuse.
void WriteSettings() { WriteBytes(g_folder / "Setting.ini", "[SETTING]\r\nLogPassword=" + kRawKey + "\r\n"); }

// Rows as the program leaves them, names that SQL and exports trip on included.
void FillLog(ReceiveLog& log) {
  const Text names[] = {u"报价.doc", u"it's; DROP TABLE RevFile;--.txt", u"=cmd|' /C calc'!A0.csv", u"..\\..\\x.txt",
                        u"图片😀.jpg"};
  std::int32_t n = 0;
  for (const Text& name : names) {
    const std::int32_t id = log.InsertOffer(u"12345", u"张三", name);
    if (++n % 2) {
      log.SetTarget(id, u"D:\\收件\\", u"D:\\收件\\" + name);
      log.MarkReceived(id);
    } else {
      log.RecordFailure(id, 3, true, u"保存对话框没有打开");
    }
  }
}

std::string Input(bool encrypted, const std::string& db, const std::string& wal) {
  std::string input(1, static_cast<char>((encrypted ? 1 : 0) | 2));
  const auto length = static_cast<std::uint32_t>(db.size());
  for (int i = 0; i < 4; ++i) input.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
  return input + db + wal;
}

// Each valid log, closed (no write-ahead log) and in the middle of a run (rows
// still in the write-ahead log).
void WriteSeeds(const fs::path& to) {
  fs::create_directories(to);
  for (const bool encrypted : {true, false}) {
    ClearFolder();
    const std::string password = encrypted ? kRawKey : std::string();
    {
      auto log = ReceiveLog::Open(FolderText(), password, Noon, LogOpenMode::CreateIfMissing);
      if (!log->IsOpen()) Fail("the seed log does not open", log->FailureMessage());
      FillLog(*log);
    }
    const std::string closed = ReadBytes(g_folder / "ovData.dll");
    auto log = ReceiveLog::Open(FolderText(), password, Noon, LogOpenMode::CreateIfMissing);
    log->InsertOffer(u"67890", u"李四", u"合同.pdf");
    const std::string running = ReadBytes(g_folder / "ovData.dll"), wal = ReadBytes(g_folder / "ovData.dll-wal");
    const std::string kind = encrypted ? "encrypted" : "plain";
    WriteBytes(to / (kind + "-log-closed"), Input(encrypted, closed, {}));
    WriteBytes(to / (kind + "-log-with-wal"), Input(encrypted, running, wal));
  }
  ClearFolder();
}

// The program's start: an open log or a failure that says why. An open log
// is read as the window reads it; a statement may fail only as the log's error.
void OpenAsTheProgram(const std::string& password) {
  auto log = ReceiveLog::Open(FolderText(), password, Noon, LogOpenMode::CreateIfMissing);
  if (!log->IsOpen()) {
    if (log->FailureMessage().empty() || log->Failure() == LogFailure::None) Fail("a failed open without a reason", {});
    return;
  }
  try {
    log->CountToday();
    for (const RowScope scope : {RowScope::Received, RowScope::Unfinished, RowScope::All}) {
      log->CountRows(scope);
      const auto page = log->ReadRows(scope, 0, 50);
      if (!page.empty()) log->ReadRowsBefore(scope, page.back().id, 50);
      log->ForEachRow(scope, [](const ReceiveRow&) {});
    }
    log->FindEarlierTarget(u"12345", u"报价.doc");
    const std::int32_t id = log->InsertOffer(u"1", u"n", u"a.txt");
    log->SetTarget(id, u"D:\\", u"D:\\a.txt");
    log->MarkReceived(id);
    log->RecordFailure(id, 1, false, u"传输失败");
    log->CheckIntegrity();
  } catch (const ReceiveLogError& e) {
    if (std::string(e.what()).empty()) Fail("a log error without a message", {});
  }
}

void ReadAsTheTool(const char* verb) {
  std::ostringstream out, err;
  const LogToolEnvironment env{FolderText(), Noon};
  const int code = RunLogTool({u"--data-dir", FolderText(), Utf8ToText(verb)}, env, out, err);
  if (code == kExitOk) return;
  if (code < kExitUsage || code > kExitFailed) Fail("quorvel-log ended with a code it does not list", verb);
  if (code == kExitUsage) Fail("quorvel-log took its own command for a wrong one", verb);
  if (err.str().empty()) Fail("quorvel-log failed without a word", verb);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string folder = (base / "quorvel-log-fuzz.XXXXXX").string();
  if (!mkdtemp(folder.data())) Fail("no folder for the log", folder);
  g_folder = folder;
  if (const char* seeds = std::getenv("QUORVEL_FUZZ_WRITE_SEEDS")) WriteSeeds(seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzReader in(data, size);
  const std::uint8_t mode = in.Byte();
  std::uint32_t length = 0;
  for (int i = 0; i < 4; ++i) length |= static_cast<std::uint32_t>(in.Byte()) << (8 * i);
  const std::string_view rest = in.RestBytes();
  const std::string_view db = rest.substr(0, std::min<std::size_t>(length, rest.size()));
  const std::string_view wal = rest.substr(db.size());

  const bool encrypted = mode & 1;
  ClearFolder();
  WriteSettings();
  WriteBytes(g_folder / "ovData.dll", db);
  if (!wal.empty()) WriteBytes(g_folder / "ovData.dll-wal", wal);
  // The reader first, as a user would look at a log the program left.
  ReadAsTheTool("list");
  ReadAsTheTool("check");
  if (mode & 2) OpenAsTheProgram(encrypted ? kRawKey : std::string());
  return 0;
}
