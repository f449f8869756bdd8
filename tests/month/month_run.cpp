// The month as a benchmark: scripts/bench month prints its one line.
#include <cstdio>
#include <cstdlib>

#include "tests/month/MonthSim.h"
#include "tests/support/TempFolder.h"

// Runs one simulated month in a temporary folder and prints its totals as a single line on stdout,
// with a line on stderr for each offer or quiet hour that went wrong. These lines do not change
// the exit status.
int main(int argc, char** argv) {
  using namespace quorvel::month;
  quorvel::test::TempFolder folder;
  MonthOptions options;
  options.dataFolder = folder.Path();
  if (argc > 1) options.days = std::atoi(argv[1]);
  const MonthResult r = RunMonth(options);
  // Takes a 1-based day, so at(3) reads quietHours[2]; a run with only two quiet hours gives null,
  // printed as zeros below.
  const auto at = [&r](std::size_t day) -> const QuietHour* {
    return r.quietHours.size() >= day ? &r.quietHours[day - 1] : nullptr;
  };
  const QuietHour* day3 = at(3);
  // Feeds the day30 fields, so a run of another length prints its own last day there.
  const QuietHour* last = at(static_cast<std::size_t>(r.days));
  for (const auto& line : r.unended) std::fprintf(stderr, "unended: %s\n", line.c_str());
  for (const auto& line : r.leftOver) std::fprintf(stderr, "left over: %s\n", line.c_str());
  std::printf(
      "month: days=%d offers=%d received=%d given_up=%d duplicates=%d rows=%d replies_per_offer_max=%d "
      "private_mb_day3=%.1f private_mb_day30=%.1f containers_day3=%zu containers_day30=%zu seconds=%d\n",
      r.days, r.offers, r.received, r.givenUp, r.duplicates, r.rows, r.repliesPerOfferMax, day3 ? day3->privateMb : 0.0,
      last ? last->privateMb : 0.0, day3 ? ContainerTotal(*day3) : 0, last ? ContainerTotal(*last) : 0, r.seconds);
  return 0;
}
