// The receive log at 10k and 100k received rows: what a refresh after one
// completed file costs (count, today's count, the first screen of rows)
// against reading every row, today's count alone, and each export.
//
// First, a table: each statement that runs per offer, per refresh of the
// records or per end of a client, timed on a log of 1k rows and on one of 1M
// rows of mixed states (most received, some unfinished with or without a
// target, some with tries), 1000 rows a day, with one name that each chat
// sends every day. A statement that costs the same however long the log shows
// a ratio near 1.
//
// The log lives on a RAM disk (/dev/shm) unless QUORVEL_LOG_BENCH_DIR names
// another folder: every commit is flushed to disk, and 300k flushes on a real
// disk would measure the disk, not the log.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/discovery/UnsavedOfferRows.h"
#include "log/LogTime.h"
#include "log/ReceiveLog.h"
#include "log/export/Export.h"
#include "platform/TextUtil.h"

namespace {

using namespace quorvel;

constexpr int kScreenRows = 40;
constexpr int kRowsPerDay = 1000;

std::filesystem::path BenchRoot() {
  static const std::filesystem::path root = [] {
    std::filesystem::path base = std::filesystem::temp_directory_path();
    if (const char* dir = std::getenv("QUORVEL_LOG_BENCH_DIR"); dir && *dir) base = dir;
    else if (std::filesystem::is_directory("/dev/shm")) base = "/dev/shm";
    std::random_device random;
    auto path = base / ("quorvel-log-bench-" + std::to_string(random()));
    std::filesystem::create_directories(path);
    return path;
  }();
  return root;
}

// Row i was offered and received on day i / kRowsPerDay, the newest day being today.
LocalTime StampOf(int i, int rows) {
  const int daysBack = (rows - 1 - i) / kRowsPerDay;
  std::tm tm{};
  tm.tm_year = 2026 - 1900;
  tm.tm_mon = 11;
  tm.tm_mday = 15 - daysBack;
  tm.tm_hour = 8;
  tm.tm_sec = i % kRowsPerDay;
  std::mktime(&tm);  // normalises the day of month
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 0, tm.tm_wday};
}

struct Filled {
  std::unique_ptr<ReceiveLog> log;
  LocalTime now;  // the log's clock: each row's stamp while filling, then today 23:00
  double insertSeconds = 0;
};

std::map<int, Filled>& Logs() {
  static std::map<int, Filled> logs;
  return logs;
}

Filled& LogWith(int rows) {
  auto& filled = Logs()[rows];
  if (filled.log) return filled;
  const auto folder = BenchRoot() / std::to_string(rows);
  std::filesystem::create_directories(folder);
  filled.log = ReceiveLog::Open(Utf8ToText(folder.string()) + u"/", "bench", [&filled] { return filled.now; });
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rows; ++i) {
    filled.now = StampOf(i, rows);
    const Text name = u"文件-" + IntToText(i) + u".docx";
    const auto id = filled.log->InsertOffer(IntToText(10000 + i % 37), u"客户" + IntToText(i % 101), name);
    filled.log->SetTarget(id, u"D:\\接收文件\\2026-12\\", u"D:\\接收文件\\2026-12\\" + name);
    filled.log->MarkReceived(id);
  }
  filled.insertSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  filled.now = {2026, 12, 15, 23, 0, 0};
  return filled;
}

// --- The table: 1k against 1M rows of mixed states -------------------------

constexpr int kChats = 20;
constexpr char kDailyName[] = "周报.xlsx";  // sent by every chat every day

// Row i of a mixed log of rows rows: its chat, name and state. 88 % received,
// 6 % unfinished with a target (half of them with tries), 6 % without one.
struct MixedRow {
  int chat;
  std::string qq, nick, name, stamp, path, file;
  int state;
  bool target;
  bool tries;
};

MixedRow MixedRowOf(int i, int rows) {
  MixedRow r;
  r.chat = i % kChats;
  r.qq = std::to_string(10001 + r.chat % 3);
  r.nick = "客户" + std::to_string(r.chat);
  r.name = i % 20 < 3 ? std::string(kDailyName) : "文件-" + std::to_string(i) + ".docx";
  r.stamp = FormatLogTime(StampOf(i, rows));
  const int kind = static_cast<int>((static_cast<unsigned>(i) * 2654435761u >> 7) % 100);
  r.state = kind < 88 ? 1 : 0;
  r.target = kind < 94;
  r.tries = kind >= 88 && kind < 91;
  r.path = r.target ? "D:\\接收文件\\2026-12\\" : "";
  r.file = r.target ? r.path + r.name : "";
  return r;
}

void Check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "log bench: %s\n", sqlite3_errmsg(db));
    std::exit(1);
  }
}

// The tables and the one index of a version before the log's other indexes.
constexpr char kEarlierSchema[] =
    "CREATE TABLE RevFile(ID integer PRIMARY KEY,State integer,iDate datetime,QQ string(30),Nick string(30),"
    "Path string(255),Name string(255),File string(255));"
    "CREATE TABLE OvConfig(ID integer PRIMARY KEY,iGroup string(15),defName string(35),defText TEXT);"
    "CREATE INDEX RevFileStateDate ON RevFile(State,iDate);"
    "CREATE TABLE RevFileTry(ID integer PRIMARY KEY,iDate datetime,Name string(255),Tries integer,GivenUp integer,"
    "Reason TEXT);";

// A log as an earlier version left it, written straight into a new encrypted
// file in one transaction through prepared statements: a million rows in
// seconds. Opening it then adds the log's indexes.
void FillMixed(const std::filesystem::path& folder, int rows) {
  const std::string file = (folder / "ovData.dll").string();
  sqlite3* db = nullptr;
  Check(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), db);
  Check(sqlite3_key_v2(db, "main", "bench", 5), db);
  Check(sqlite3_exec(db, "PRAGMA journal_mode=WAL;PRAGMA synchronous=OFF;BEGIN", nullptr, nullptr, nullptr), db);
  Check(sqlite3_exec(db, kEarlierSchema, nullptr, nullptr, nullptr), db);
  sqlite3_stmt* row = nullptr;
  sqlite3_stmt* tries = nullptr;
  Check(sqlite3_prepare_v2(db, "INSERT INTO RevFile(ID,State,iDate,QQ,Nick,Path,Name,File) VALUES(?,?,?,?,?,?,?,?)", -1,
                           &row, nullptr),
        db);
  Check(sqlite3_prepare_v2(db, "INSERT INTO RevFileTry(ID,iDate,Name,Tries,GivenUp,Reason) VALUES(?,?,?,?,?,?)", -1,
                           &tries, nullptr),
        db);
  const auto text = [](sqlite3_stmt* s, int at, const std::string& value) {
    sqlite3_bind_text(s, at, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  };
  for (int i = 0; i < rows; ++i) {
    const MixedRow r = MixedRowOf(i, rows);
    sqlite3_bind_int64(row, 1, i + 1);
    sqlite3_bind_int(row, 2, r.state);
    text(row, 3, r.stamp);
    text(row, 4, r.qq);
    text(row, 5, r.nick);
    text(row, 6, r.path);
    text(row, 7, r.name);
    text(row, 8, r.file);
    Check(sqlite3_step(row), db);
    sqlite3_reset(row);
    if (r.tries) {
      sqlite3_bind_int64(tries, 1, i + 1);
      text(tries, 2, r.stamp);
      text(tries, 3, r.name);
      sqlite3_bind_int(tries, 4, 1 + i % 3);
      sqlite3_bind_int(tries, 5, i % 2);
      text(tries, 6, "目标文件夹无法写入");
      Check(sqlite3_step(tries), db);
      sqlite3_reset(tries);
    }
  }
  sqlite3_finalize(row);
  sqlite3_finalize(tries);
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  sqlite3_close_v2(db);
}

struct Mixed {
  std::unique_ptr<ReceiveLog> log;
  LocalTime now{2026, 12, 15, 23, 0, 0};
  double fillSeconds = 0;
  double openSeconds = 0;
  double firstPageMs = 0;  // the first screen after opening
};

std::unique_ptr<Mixed> MixedLog(int rows) {
  auto mixed = std::make_unique<Mixed>();
  const auto folder = BenchRoot() / ("mixed-" + std::to_string(rows));
  std::filesystem::create_directories(folder);
  const Text dataFolder = Utf8ToText(folder.string()) + u"/";
  Mixed* m = mixed.get();
  const auto clock = [m] { return m->now; };
  auto start = std::chrono::steady_clock::now();
  FillMixed(folder, rows);
  mixed->fillSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  start = std::chrono::steady_clock::now();
  mixed->log = ReceiveLog::Open(dataFolder, "bench", clock);
  mixed->openSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  start = std::chrono::steady_clock::now();
  mixed->log->CountRows(RowScope::Unfinished);
  mixed->log->ReadRows(RowScope::Received, 0, kScreenRows);
  mixed->firstPageMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return mixed;
}

// The median of repeated runs, in milliseconds: at least 5 runs, and as many
// as fit in a quarter of a second (at most 2000).
double MedianMs(const std::function<void()>& run) {
  run();  // pages into the cache, statements prepared once
  std::vector<double> times;
  const auto began = std::chrono::steady_clock::now();
  while (times.size() < 5 ||
         (times.size() < 2000 && std::chrono::steady_clock::now() - began < std::chrono::milliseconds(250))) {
    const auto start = std::chrono::steady_clock::now();
    run();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// What the pass at a client's end reads: the unfinished rows recent enough
// to be taken over, the day before (the file checks of the caller are not
// timed).
void ClientEndPass(Mixed& m) {
  std::vector<ReceiveRow> recent;
  m.log->ForEachRecentRow(RowScope::Unfinished, m.now, 24, [&](const ReceiveRow& row) {
    if (RecentEnoughToTakeOver(row.date, m.now)) recent.push_back(row);
  });
  benchmark::DoNotOptimize(recent.data());
}

struct Statement {
  const char* name;
  const char* when;
  std::function<void(Mixed&)> run;
};

std::vector<Statement> Statements() {
  const Text chatQq = Utf8ToText(std::to_string(10001 + 5 % 3));
  const Text chatNick = u"客户5";
  const Text daily = Utf8ToText(kDailyName);
  const auto screen = [](Mixed& m, RowScope scope, double where) {
    const std::int32_t count = m.log->CountRows(scope);
    const auto offset = std::max<std::int32_t>(0, static_cast<std::int32_t>((count - kScreenRows) * where));
    benchmark::DoNotOptimize(m.log->ReadRows(scope, offset, kScreenRows));
  };
  return {
      {"resume_match", "offer", [=](Mixed& m) { benchmark::DoNotOptimize(m.log->FindUnfinishedTargets(chatQq, chatNick, daily, 4)); }},
      {"offer_writes", "offer",
       [](Mixed& m) {
         const auto id = m.log->InsertOffer(u"10001", u"客户0", u"新文件.zip");
         m.log->SetTarget(id, u"D:\\接收文件\\", u"D:\\接收文件\\新文件.zip");
         m.log->MarkReceived(id);
       }},
      {"received_count", "refresh", [](Mixed& m) { benchmark::DoNotOptimize(m.log->ReceivedCount()); }},
      {"count_today", "refresh", [](Mixed& m) { benchmark::DoNotOptimize(m.log->CountToday()); }},
      {"count_unfinished", "refresh", [](Mixed& m) { benchmark::DoNotOptimize(m.log->CountRows(RowScope::Unfinished)); }},
      {"count_all", "refresh", [](Mixed& m) { benchmark::DoNotOptimize(m.log->CountRows(RowScope::All)); }},
      {"page_first", "refresh", [=](Mixed& m) { screen(m, RowScope::Received, 0); }},
      {"page_middle", "refresh", [=](Mixed& m) { screen(m, RowScope::Received, 0.5); }},
      {"page_last", "refresh", [=](Mixed& m) { screen(m, RowScope::Received, 1); }},
      {"unfinished_first", "refresh", [=](Mixed& m) { screen(m, RowScope::Unfinished, 0); }},
      {"unfinished_last", "refresh", [=](Mixed& m) { screen(m, RowScope::Unfinished, 1); }},
      {"client_end_pass", "client end", [](Mixed& m) { ClientEndPass(m); }},
  };
}

// Prints the table; its worst ratio and the last screen at 1M for the summary.
std::pair<double, double> PrintTable() {
  std::map<int, std::unique_ptr<Mixed>> logs;
  for (const int rows : {1000, 1000000}) {
    logs[rows] = MixedLog(rows);
    std::printf("mixed log of %d rows: filled in %.2f s, opened in %.3f s (its indexes added), first screen after "
                "opening %.1f ms\n",
                rows,
                logs[rows]->fillSeconds, logs[rows]->openSeconds, logs[rows]->firstPageMs);
  }
  std::printf("%-18s %-11s %12s %12s %8s\n", "statement", "runs per", "1k ms", "1M ms", "ratio");
  double worst = 0, lastScreen = 0;
  for (const auto& statement : Statements()) {
    const double small = MedianMs([&] { statement.run(*logs[1000]); });
    const double large = MedianMs([&] { statement.run(*logs[1000000]); });
    const double ratio = large / std::max(small, 1e-6);
    worst = std::max(worst, ratio);
    if (std::string(statement.name) == "page_last") lastScreen = large;
    std::printf("%-18s %-11s %12.4f %12.4f %8.2f\n", statement.name, statement.when, small, large, ratio);
  }
  std::fflush(stdout);
  return {worst, lastScreen};
}

void InsertOffers(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Logs().erase(rows);
    std::filesystem::remove_all(BenchRoot() / std::to_string(rows));
    state.SetIterationTime(LogWith(rows).insertSeconds);
  }
  state.counters["rows"] = rows;
}

void RefreshOneScreen(benchmark::State& state) {
  auto& filled = LogWith(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(filled.log->ReceivedCount());
    benchmark::DoNotOptimize(filled.log->CountToday());
    benchmark::DoNotOptimize(filled.log->ReadReceivedRows(0, kScreenRows));
  }
}

void ReadEveryRow(benchmark::State& state) {
  auto& filled = LogWith(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::vector<ReceiveRow> rows;
    filled.log->ForEachRow(RowScope::Received, [&](const ReceiveRow& row) { rows.push_back(row); });
    benchmark::DoNotOptimize(rows.data());
  }
}

void CountTodaysRows(benchmark::State& state) {
  auto& filled = LogWith(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(filled.log->CountToday());
}

void ExportLog(benchmark::State& state) {
  auto& filled = LogWith(100000);
  const auto format = static_cast<ExportFormat>(state.range(0));
  const auto file = BenchRoot() / ("export." + TextToUtf8(ExportExtension(format)));
  for (auto _ : state) ExportRows(format, ReceivedGridRows(*filled.log), Utf8ToText(file.string()));
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
  state.SetLabel(TextToUtf8(ExportExtension(format)));
}

BENCHMARK(InsertOffers)->Arg(100000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(RefreshOneScreen)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadEveryRow)->Arg(100000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(CountTodaysRows)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ExportLog)->DenseRange(1, 5)->Iterations(3)->Unit(benchmark::kMillisecond);

// Keeps the mean real time of each run, in milliseconds, for the summary line.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      const double ms = run.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(run.time_unit) /
                        benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond);
      times[run.benchmark_name()] = ms;
    }
  }
  double Get(const std::string& prefix) const {
    for (const auto& [name, ms] : times) {
      if (name.rfind(prefix, 0) == 0) return ms;
    }
    return -1;
  }
  double MaxOf(const std::string& prefix) const {
    double most = -1;
    for (const auto& [name, ms] : times) {
      if (name.rfind(prefix, 0) == 0) most = std::max(most, ms);
    }
    return most;
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const auto [worstRatio, lastScreen1m] = PrintTable();
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  Logs().clear();
  std::error_code ignored;
  std::filesystem::remove_all(BenchRoot(), ignored);
  const double refresh = reporter.Get("RefreshOneScreen/100000");
  const double fullRead = reporter.Get("ReadEveryRow/100000");
  std::printf("log: refresh100k_ms=%.3f fullread100k_ms=%.3f ratio=%.4f export100k_max_ms=%.1f\n", refresh, fullRead,
              fullRead > 0 ? refresh / fullRead : -1.0, reporter.MaxOf("ExportLog/"));
  std::printf("log1m: worst_ratio=%.2f last_screen1m_ms=%.3f\n", worstRatio, lastScreen1m);
  return 0;
}
