#include "analysis/known_targets.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace hlc {
namespace {

using Kind = TargetTest::Kind;

KnownTarget* Find(KnownTargets& known, TextView text) {
  return known.Find(text, KnownTargets::Hash(text));
}

TEST(KnownTargetsTest, OneEntryPerDistinctTextThroughGrowth) {
  KnownTargets known;
  // Enough targets to grow every shard several times; the empty target and
  // texts differing only in case are targets of their own.
  for (int i = 0; i < 5000; ++i) {
    const Text text = TextFromUtf8("img/p" + std::to_string(i) + ".gif");
    EXPECT_EQ(Find(known, text), nullptr) << i;
    known.Add(text, KnownTargets::Hash(text), Kind::kFile, i % 2 == 0);
  }
  for (int i = 0; i < 5000; ++i) {
    const Text text = TextFromUtf8("img/p" + std::to_string(i) + ".gif");
    KnownTarget* entry = Find(known, text);
    ASSERT_NE(entry, nullptr) << i;
    EXPECT_EQ(entry->text(), text);
    EXPECT_EQ(entry->present, i % 2 == 0) << i;
    EXPECT_FALSE(entry->filed);
  }
  // A second Add keeps the first answer.
  EXPECT_TRUE(known.Add(u"img/p0.gif", KnownTargets::Hash(u"img/p0.gif"), Kind::kFile, false).present);

  known.Add(u"", KnownTargets::Hash(u""), Kind::kFolder, true).filed = true;
  EXPECT_TRUE(Find(known, u"")->filed);
  known.Add(u"A.gif", KnownTargets::Hash(u"A.gif"), Kind::kFile, true).filed = true;
  EXPECT_EQ(Find(known, u"a.gif"), nullptr);
  known.Clear();
  EXPECT_EQ(Find(known, u"img/p1.gif"), nullptr);

  // A window checks again and again with one table: after Clear it fills
  // and grows as a new one does.
  for (int i = 0; i < 2000; ++i) {
    const Text text = TextFromUtf8("again/" + std::to_string(i));
    known.Add(text, KnownTargets::Hash(text), Kind::kFile, i % 3 == 0);
  }
  for (int i = 0; i < 2000; ++i) {
    const Text text = TextFromUtf8("again/" + std::to_string(i));
    KnownTarget* entry = Find(known, text);
    ASSERT_NE(entry, nullptr) << i;
    EXPECT_EQ(entry->text(), text);
    EXPECT_EQ(entry->present, i % 3 == 0) << i;
  }
  EXPECT_EQ(Find(known, u"img/p1.gif"), nullptr);
}

TEST(KnownTargetsTest, ThreadsAddingTheSameTargetsGetOneEntryEach) {
  KnownTargets known;
  constexpr int kThreads = 8;
  constexpr int kTargets = 3000;
  std::vector<std::vector<KnownTarget*>> seen(kThreads);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < kTargets; ++i) {
          // Each thread in its own order, so they meet in every shard.
          const int n = (i * 7 + t * 997) % kTargets;
          const Text text = TextFromUtf8("t" + std::to_string(n));
          const std::uint64_t hash = KnownTargets::Hash(text);
          KnownTarget* entry = known.Find(text, hash);
          if (entry == nullptr) entry = &known.Add(text, hash, Kind::kFile, n % 3 == 0);
          seen[t].push_back(entry);
        }
      });
    }
  }
  std::set<KnownTarget*> distinct;
  for (const auto& entries : seen) distinct.insert(entries.begin(), entries.end());
  EXPECT_EQ(distinct.size(), std::size_t{kTargets});
  for (KnownTarget* entry : distinct) {
    const int n = std::stoi(Utf8FromText(entry->text().substr(1)));
    EXPECT_EQ(entry->present, n % 3 == 0) << n;
  }
}

}  // namespace
}  // namespace hlc
