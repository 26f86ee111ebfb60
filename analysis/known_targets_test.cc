#include "analysis/known_targets.h"

#include <gtest/gtest.h>

#include <string>

namespace hlc {
namespace {

TEST(KnownTargetsTest, OneEntryPerDistinctTextThroughGrowth) {
  KnownTargets known;
  // Enough targets to grow the table several times; the empty target and
  // texts differing only in case are targets of their own.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 5000; ++i) {
      KnownTarget& entry = known.FindOrAdd(TextFromUtf8("img/p" + std::to_string(i) + ".gif"));
      if (round == 0) {
        EXPECT_FALSE(entry.tested) << i;
        entry.tested = true;
        entry.present = i % 2 == 0;
      } else {
        EXPECT_TRUE(entry.tested) << i;
        EXPECT_EQ(entry.present, i % 2 == 0) << i;
      }
    }
  }
  known.FindOrAdd(u"").filed = true;
  EXPECT_TRUE(known.FindOrAdd(u"").filed);
  known.FindOrAdd(u"A.gif").filed = true;
  EXPECT_FALSE(known.FindOrAdd(u"a.gif").filed);
  known.Clear();
  EXPECT_FALSE(known.FindOrAdd(u"img/p1.gif").tested);
}

}  // namespace
}  // namespace hlc
