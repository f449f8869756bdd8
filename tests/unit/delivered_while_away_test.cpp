// Rows whose transfer ended while the program was not running are marked
// once their target is complete: at the next start, or later for a transfer
// the client was still writing then.
#include <gtest/gtest.h>

#include "core/watching/DeliveredWhileAway.h"
#include "platform/sim/SimPlatform.h"
#include "platform/TextUtil.h"

namespace quorvel {
namespace {

using Ids = std::vector<std::int32_t>;

TEST(TransfersLeftBehind, TakesEachTargetOnceWhenItStandsCompleteAndWaitsOnlyForThoseArriving) {
  sim::SimPlatform s;
  s.files.AddFile(u"D:\\in\\done.txt", "x");
  s.files.AddFile(u"D:\\in\\half.doc", "x");
  s.files.AddFile(u"D:\\in\\half.tmp", "x");  // the client is still writing
  s.files.AddFile(u"D:\\in\\cut.tmp", "x");   // likewise, target not yet created
  s.files.AddFile(u"D:\\in\\photos\\1.jpg", "x");
  s.files.AddFile(u"D:\\in\\README", "x");
  TransfersLeftBehind left({{1, u"D:\\in\\done.txt"}, {2, u"D:\\in\\half.doc"}, {3, u"D:\\in\\missing.txt"},
                            {4, u"D:\\in\\photos"}, {5, u"D:\\in\\README"}, {6, u""},
                            {7, u"D:\\in\\cut.bin"}, {0, u"D:\\in\\done.txt"}});
  EXPECT_EQ(left.TakeDelivered(s), (Ids{1, 4, 5}));
  EXPECT_EQ(left.TakeDelivered(s), Ids{}) << "nothing changed on disk";

  // An offer never accepted may be saved again, by this run, to the same name:
  // its old row must not take that file.
  s.files.AddFile(u"D:\\in\\missing.txt", "x");
  // The client finishes one transfer it had begun and gives up the other.
  ASSERT_TRUE(s.files.DeleteFile(u"D:\\in\\half.tmp"));
  ASSERT_TRUE(s.files.DeleteFile(u"D:\\in\\cut.tmp"));
  EXPECT_EQ(left.TakeDelivered(s), Ids{2});
  EXPECT_TRUE(left.Empty());
}

TEST(TransfersLeftBehind, ATargetIsBegunOnceTheFileOrItsTemporaryFileStands) {
  sim::SimPlatform s;
  s.files.AddFile(u"D:\\in\\done.txt", "x");
  s.files.AddFile(u"D:\\in\\half.tmp", "x");
  s.files.AddFile(u"D:\\in\\photos\\1.jpg", "x");
  for (const auto& [file, begun] : std::vector<std::pair<Text, bool>>{{u"D:\\in\\done.txt", true},
                                                                       {u"D:\\in\\half.doc", true},
                                                                       {u"D:\\in\\photos", true},
                                                                       {u"D:\\in\\never.txt", false},
                                                                       {u"", false}})
    EXPECT_EQ(TargetBegun(s, file), begun) << TextToUtf8(file);
}

}  // namespace
}  // namespace quorvel
