// Rows whose transfer ended while the program was not running are marked at
// the next start when their target is complete.
#include <gtest/gtest.h>

#include "core/DeliveredWhileAway.h"
#include "platform/sim/SimPlatform.h"

namespace qv {
namespace {

TEST(DeliveredWhileAway, TakesTargetsThatStandCompleteAndNothingElse) {
  sim::SimPlatform s;
  s.files.AddFile(u"D:\\in\\done.txt", "x");
  s.files.AddFile(u"D:\\in\\half.doc", "x");
  s.files.AddFile(u"D:\\in\\half.tmp", "x");  // the client was still writing
  s.files.AddFile(u"D:\\in\\photos\\1.jpg", "x");
  s.files.AddFile(u"D:\\in\\README", "x");
  const std::vector<RecordedTarget> pending = {
      {1, u"D:\\in\\done.txt"}, {2, u"D:\\in\\half.doc"}, {3, u"D:\\in\\missing.txt"},
      {4, u"D:\\in\\photos"},   {5, u"D:\\in\\README"},   {6, u""},
      {0, u"D:\\in\\done.txt"},
  };
  EXPECT_EQ(DeliveredWhileAway(s, pending), (std::vector<std::int32_t>{1, 4, 5}));
}

}  // namespace
}  // namespace qv
