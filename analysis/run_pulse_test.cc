// The pulse between pages of the link check and the search: called after
// each page on the calling thread, and ending the run where it says so, on
// one thread and on many.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "analysis/link_check.h"
#include "analysis/link_check_test_support.h"
#include "analysis/text_search.h"
#include "test_support/temp_folder.h"

namespace hlc {
namespace {

using testing::RecordingNotice;
using testing::TempFolder;
using Rows = std::vector<Text>;

constexpr int kPages = 200;

// Says to stop after `pages` calls; keeps which threads called it.
class StoppingPulse : public RunPulse {
 public:
  explicit StoppingPulse(int pages) : pages_(pages) {}
  bool KeepGoing() override {
    threads.push_back(std::this_thread::get_id());
    return static_cast<int>(threads.size()) < pages_;
  }
  std::vector<std::thread::id> threads;

 private:
  int pages_;
};

class RunPulseTest : public ::testing::TestWithParam<unsigned> {
 protected:
  void SetUp() override {
    for (int i = 0; i < kPages; ++i) {
      site_.Write(Name(i), "<img src=\"pic" + std::to_string(i) + ".gif\"> word");
      pages_.push_back({TextFromUtf8(Name(i)), true});
    }
    // Listed and selected, but not there: a notice, or for the search a
    // failure, if the run ever came so far.
    pages_.push_back({u"gone.html", true});
  }
  static std::string Name(int i) { return "p" + std::to_string(1000 + i) + ".html"; }

  TempFolder site_;
  std::vector<PageItem> pages_;
};

TEST_P(RunPulseTest, CheckEndsAfterThePageWhosePulseSaysSo) {
  LinkResults results;
  RecordingNotice notice;
  StoppingPulse pulse(7);
  LinkCheckRun run(site_.text(), results, notice, GetParam());
  run.PulseBetweenPages(&pulse);
  run.CheckSelectedPages(pages_);
  EXPECT_EQ(pulse.threads.size(), 7u);
  ASSERT_EQ(results.pageCharsets.size(), 7u);
  EXPECT_EQ(results.missingTargets.size(), 7u);
  EXPECT_EQ(results.missingTargets.back(), u"pic6.gif");
  EXPECT_TRUE(notice.events.empty());
  for (std::thread::id id : pulse.threads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_P(RunPulseTest, CheckCallsThePulseAfterEveryPageWhileItKeepsGoing) {
  LinkResults results;
  RecordingNotice notice;
  StoppingPulse pulse(kPages + 10);
  LinkCheckRun run(site_.text(), results, notice, GetParam());
  run.PulseBetweenPages(&pulse);
  run.CheckSelectedPages(pages_);
  EXPECT_EQ(pulse.threads.size(), static_cast<std::size_t>(kPages) + 1);  // the missing page too
  EXPECT_EQ(results.pageCharsets.size(), static_cast<std::size_t>(kPages));
  EXPECT_EQ(notice.events.size(), 2u);
}

TEST_P(RunPulseTest, SearchEndsWithoutTheEndLine) {
  Rows hits;
  StoppingPulse pulse(3);
  SearchSelectedPages(site_.text(), pages_, u"word", hits, GetParam(), &pulse);
  EXPECT_EQ(hits, (Rows{u"p1000.html", u"p1001.html", u"p1002.html"}));
  for (std::thread::id id : pulse.threads) EXPECT_EQ(id, std::this_thread::get_id());
}

INSTANTIATE_TEST_SUITE_P(Threads, RunPulseTest, ::testing::Values(1u, 8u));

}  // namespace
}  // namespace hlc
