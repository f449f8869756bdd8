// The receive log at 10k and 100k received rows: what a refresh after one
// completed file costs (count, today's count, the first screen of rows)
// against reading every row, today's count alone, and each export.
//
// The log lives on a RAM disk (/dev/shm) unless QUORVEL_LOG_BENCH_DIR names
// another folder: every commit is flushed to disk, and 300k flushes on a real
// disk would measure the disk, not the log.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>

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
  return 0;
}
