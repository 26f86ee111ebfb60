/*
 * Checks that TextPool hands out one address for equal texts, first from a single thread and then
 * with eight threads asking for the same 3000 texts at once.
 */
#include "server_check/judge_link.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace hlc {
namespace {

TEST(TextPoolTest, OneTextHeldOnce) {
  TextPool pool;
  const Text* first = pool.Of(u"img/logo.gif がありません");
  EXPECT_EQ(*first, u"img/logo.gif がありません");
  // A separate Text with the same characters must give the same address, so the pool has to go by
  // contents.
  EXPECT_EQ(pool.Of(Text(u"img/logo.gif がありません")), first);
  const Text* other = pool.Of(u"img/logo.GIF がありません");
  EXPECT_NE(other, first);
  EXPECT_EQ(*other, u"img/logo.GIF がありません");
  EXPECT_EQ(*pool.Of(u""), u"");
}

TEST(TextPoolTest, ThreadsGetTheSameTextForTheSameWords) {
  TextPool pool;
  constexpr int kThreads = 8, kTexts = 3000;
  std::vector<std::vector<const Text*>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // In the first round the threads race to add the texts; the second must return the addresses
      // the first got. Each thread writes only its own list.
      for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < kTexts; ++i) {
          const Text* text = pool.Of(TextFromUtf8("page" + std::to_string(i) + ".html"));
          if (round == 0) {
            got[t].push_back(text);
          } else {
            EXPECT_EQ(text, got[t][i]);
          }
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < kTexts; ++i) {
    EXPECT_EQ(*got[0][i], TextFromUtf8("page" + std::to_string(i) + ".html"));
    for (int t = 1; t < kThreads; ++t) EXPECT_EQ(got[t][i], got[0][i]);
  }
}

}  // namespace
}  // namespace hlc
