#pragma once
// A month of receiving in the simulated desktop, through the wiring
// Quorvel.exe runs (pipeline/ReceivePipeline.h) and the real encrypted log: a
// seeded schedule of offers in twenty chats, the client restarted every day,
// chats closed and reopened, a storage folder and a disk that fail for an
// hour, a log held by another program, a weekly switch-off, clock changes and
// the tick count's wrap. Virtual time jumps from one event to the next.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pipeline/ReceivePipeline.h"

namespace quorvel::month {

struct MonthOptions {
  int days = 30;
  int chats = 20;  // the last two share one merged window
  int offersPerDay = 300;
  std::uint64_t seed = 36;
  std::filesystem::path dataFolder;  // on disk: the log lives there
};

// The long-lived containers at one quiet hour.
struct QuietHour {
  int day = 0;  // 1-based
  PipelineSizes sizes;
  std::size_t ledgerNames = 0;  // the run's ledger, names kept per chat window summed
  std::size_t simThreadsPending = 0;
  double privateMb = 0;  // the process's private memory then (0 where it cannot be read)
};

struct MonthResult {
  int days = 0;
  int offers = 0;
  int received = 0;   // rows received
  int givenUp = 0;    // rows given up with a reason
  int duplicates = 0;  // received rows beyond one per offer that arrived
  int rows = 0;
  int repliesPerOfferMax = 0;
  int replaced = 0;  // files the client wrote over what stood
  int seconds = 0;
  std::vector<QuietHour> quietHours;
  // One line for each offer that did not end once as it should, for a test
  // to print; empty when every offer did.
  std::vector<std::string> unended;
  // One line for each quiet hour that found something left over.
  std::vector<std::string> leftOver;
};

MonthResult RunMonth(const MonthOptions& options);

// Total of the containers that must not grow, and the bound day 30 keeps to
// against day 3 (the weekly switch-on starts a ledger and a thread list).
std::size_t ContainerTotal(const QuietHour& hour);
double PrivateMegabytes();

}  // namespace quorvel::month
