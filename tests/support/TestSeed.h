#pragma once
// The seed of a test that draws random numbers: QUORVEL_TEST_SEED when it is
// set, to replay a run, else a fresh one. It is printed when drawn and goes
// into the failure trace:
//
//   const quorvel::test::TestSeed seed;
//   SCOPED_TRACE(seed.Trace());
//   std::mt19937 random(seed.Value());
#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

namespace quorvel::test {

inline constexpr char kTestSeedVariable[] = "QUORVEL_TEST_SEED";

class TestSeed {
 public:
  TestSeed() : value_(Choose()) {
    std::printf("%s\n", Trace().c_str());
    std::fflush(stdout);
  }

  unsigned Value() const { return value_; }
  std::string Trace() const {
    const std::string number = std::to_string(value_);
    std::string trace = "seed ";
    trace += number;
    trace += " (replay with ";
    trace += kTestSeedVariable;
    trace += '=';
    trace += number;
    trace += ')';
    return trace;
  }

 private:
  static unsigned Choose() {
    if (const char* given = std::getenv(kTestSeedVariable); given != nullptr && *given != '\0') {
      const std::string_view text(given);
      unsigned value = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
      if (error == std::errc() && end == text.data() + text.size()) return value;
      ADD_FAILURE() << kTestSeedVariable << " is not a number: \"" << given << "\"; a fresh seed is drawn";
    }
    return std::random_device{}();
  }

  unsigned value_;
};

}  // namespace quorvel::test
