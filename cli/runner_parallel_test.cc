// The runner's report with one thread and with several, on the sample site
// and on a small bench site: the same JSON, the same notices and the same
// exit status, run after run.
#include <gtest/gtest.h>

#include "bench/bench_site.h"
#include "cli/runner_test_support.h"
#include "test_support/temp_folder.h"

namespace hlc::cli {
namespace {

using hlc::testing::TempFolder;
using testing::Result;
using testing::RunCli;

// `also`: further options for every run ("--server-check").
void ExpectSameReportWithEveryJobCount(const Text& folder, const std::vector<Text>& also = {}) {
  auto run = [&](const char16_t* jobs) {
    std::vector<Text> arguments = also;
    arguments.insert(arguments.end(), {u"--json", u"--jobs", jobs, u"--search", u"img", folder});
    return RunCli(arguments);
  };
  const Result alone = run(u"1");
  ASSERT_LE(alone.status, 1) << alone.err;
  for (int round = 0; round < 3; ++round) {
    for (const char16_t* jobs : {u"2", u"8"}) {
      const Result r = run(jobs);
      EXPECT_EQ(r.out, alone.out) << Utf8FromText(jobs) << " jobs, round " << round;
      EXPECT_EQ(r.err, alone.err);
      EXPECT_EQ(r.status, alone.status);
    }
  }
}

TEST(RunnerParallelTest, SampleSiteSameReport) {
  ExpectSameReportWithEveryJobCount(TextFromUtf8(HLC_SAMPLE_SITE));
}

TEST(RunnerParallelTest, BenchSiteSameReport) {
  TempFolder site;
  hlc::bench::WriteBenchSite(site.path(), 150, 3000);
  ExpectSameReportWithEveryJobCount(site.text());
}

// The server check's warnings too, on pages with fragments into later and
// earlier pages, style sheets and missing targets.
TEST(RunnerParallelTest, SampleSiteSameServerWarnings) {
  ExpectSameReportWithEveryJobCount(TextFromUtf8(HLC_SAMPLE_SITE), {u"--server-check"});
}

TEST(RunnerParallelTest, BenchSiteSameServerWarnings) {
  TempFolder site;
  hlc::bench::WriteBenchSite(site.path(), 150, 3000);
  ExpectSameReportWithEveryJobCount(site.text(), {u"--server-check"});
}

TEST(RunnerParallelTest, JobsMustBeAPositiveCount) {
  for (const char16_t* bad : {u"0", u"-1", u"x", u"", u"99999"}) {
    const Result r = RunCli({u"--jobs", bad});
    EXPECT_EQ(r.status, 2) << Utf8FromText(bad);
    EXPECT_NE(r.err.find("--jobs"), std::string::npos) << r.err;
  }
  EXPECT_EQ(RunCli({u"--jobs"}).status, 2);
}

}  // namespace
}  // namespace hlc::cli
