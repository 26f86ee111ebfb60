// The runner on folders that fight back: a page or a folder it may not read,
// names of every kind in its output, lists that outgrow the memory left, and
// a system that starts no more threads.
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <system_error>
#include <thread>

#include "cli/runner.h"
#include "cli/runner_test_support.h"
#include "platform/file_system.h"
#include "test_support/address_space.h"
#include "test_support/temp_folder.h"
#include "test_support/unprivileged_user.h"

namespace hlc::cli {
namespace {

using hlc::testing::RunUnprivileged;
using hlc::testing::TempFolder;

using testing::Result;
using testing::RunCli;

bool Has(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

// The runner makes the folder it checks current, and the way back may lead
// through folders that only root may enter (a checkout under /root), so it
// runs as an ordinary user in a child process, which never goes back. Its
// result comes back as "status\0out\0err".
std::optional<Result> RunCliUnprivileged(const std::vector<Text>& arguments,
                                         std::string& whyNot) {
  const hlc::testing::UnprivilegedRun run = RunUnprivileged([&] {
    std::ostringstream out, err;
    const int status = Main(arguments, out, err);
    return std::to_string(status) + '\0' + out.str() + '\0' + err.str();
  });
  whyNot = run.whyNot;
  if (!run.output) return std::nullopt;
  const std::string& text = *run.output;
  const std::size_t first = text.find('\0');
  const std::size_t second = text.find('\0', first + 1);
  return Result{std::stoi(text.substr(0, first)), text.substr(first + 1, second - first - 1),
                text.substr(second + 1)};
}

TEST(RunnerFaultTest, PageWithoutReadPermissionIsAFailureAfterWhatWasFiled) {
  TempFolder site;
  site.Write("a.htm", "<img src=\"logo.gif\">");
  site.Write("b.htm", "<img src=\"b.gif\">");
  site.Write("logo.gif", "x");
  site.Write("b.gif", "x");
  std::filesystem::permissions(site.path() / "b.htm", std::filesystem::perms::none);
  std::string whyNot;
  const std::optional<Result> run =
      RunCliUnprivileged({u"--json", u"--search", u"src", site.text()}, whyNot);
  if (!whyNot.empty()) GTEST_SKIP() << whyNot;
  ASSERT_TRUE(run);
  const Result& r = *run;
  EXPECT_EQ(r.status, 2);
  const std::string opening = "ファイル " + Utf8FromText(site.Join("b.htm")) + " は開けません。 ";
  EXPECT_TRUE(Has(r.out, "\"error\": \"" + opening)) << r.out;
  EXPECT_TRUE(Has(r.err, "htmllinkcheck-cli: " + opening)) << r.err;
  EXPECT_TRUE(Has(r.out, "\"linkTargets\": [\"logo.gif\"]")) << r.out;
  // b.gif was never named by a page that was read.
  EXPECT_TRUE(Has(r.out, "\"unreferencedFiles\": [\"b.gif\"]")) << r.out;
  // The search stops at the same page: the hit before it stays, no end line.
  EXPECT_TRUE(Has(r.out, "\"searchHits\": [\"a.htm\"]")) << r.out;
  EXPECT_TRUE(Has(r.out, "\"searchError\": \"" + opening)) << r.out;
}

TEST(RunnerFaultTest, FolderWithoutReadPermissionIsAFailureThatSaysSo) {
  TempFolder site;
  site.Write("closed/index.htm", "x");
  std::filesystem::permissions(site.path() / "closed",
                               std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                                   std::filesystem::perms::others_exec);
  std::string whyNot;
  const std::optional<Result> run = RunCliUnprivileged({u"--json", site.Join("closed")}, whyNot);
  if (!whyNot.empty()) GTEST_SKIP() << whyNot;
  ASSERT_TRUE(run);
  const Result& r = *run;
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.out.empty()) << r.out;
  EXPECT_TRUE(Has(r.err, "htmllinkcheck-cli: フォルダ " +
                             Utf8FromText(AbsolutePath(site.Join("closed"))) +
                             " の中を読めません。 アクセスが拒否されました\n"))
      << r.err;
}

TEST(RunnerFaultTest, NamesOfEveryKindInTheOutput) {
  TempFolder site;
  for (const char* name : {"a b.gif", "q\"x.gif", "100%.gif", "\xE7\x94\xBB\xE5\x83\x8F.gif",
                           "caf\xE9.gif", "orphan \xE9.png", "back\\slash.png"}) {
    site.Write(name, "x");
  }
  site.Write("caf\xE9 page.htm",
             "<meta charset=\"UTF-8\"><img src=\"a b.gif\"><img src=\"100%.gif\">"
             "<img src=\"\xE7\x94\xBB\xE5\x83\x8F.gif\"><a onmouseover=\"f(this,'q\"x.gif')\">"
             "<img src=\"a%20b.gif\">");
  // A page whose name holds a "\\" is read from its own file.
  site.Write("x\\y.htm", "<img src=\"a b.gif\">");

  const Result r = RunCli({u"--json", site.text()});
  EXPECT_EQ(r.status, 1) << r.err;  // a%20b.gif is missing
  EXPECT_TRUE(Has(r.out, "\"pages\": [\"caf\\udce9 page.htm\", \"x\\\\y.htm\"]")) << r.out;
  EXPECT_TRUE(Has(r.out, "\"pageCharsets\": [\"UTF-8\", \"UTF以外\"]")) << r.out;
  EXPECT_TRUE(Has(r.out, "\"missingPages\": []")) << r.out;
  EXPECT_TRUE(Has(r.out,
                  "\"linkTargets\": [\"a b.gif\", \"100%.gif\", \"画像.gif\", \"q\\\"x.gif\"]"))
      << r.out;
  EXPECT_TRUE(Has(r.out, "\"missingTargets\": [\"a%20b.gif\"]")) << r.out;
  EXPECT_TRUE(Has(r.out, "\"pagesWithMissing\": [\"caf\\udce9 page.htm\"]")) << r.out;
  EXPECT_TRUE(Has(r.out,
                  "\"unreferencedFiles\": [\"back\\\\slash.png\", \"caf\\udce9.gif\", "
                  "\"orphan \\udce9.png\"]"))
      << r.out;
}

// A "\\" in a page's name prints as "\\" in every block, the server
// check's warnings too.
TEST(RunnerFaultTest, BackslashInAPageNamePrintsTheSameInEveryBlock) {
  TempFolder site;
  site.Write("x\\y.htm", "<img src=\"gone.gif\">\n");
  const Result r = RunCli({u"--server-check", site.text()});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(Has(r.out, "\n  x\\y.htm  UTF以外\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "\n  gone.gif  <-  x\\y.htm\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "\n  gone.gif\n    [サーバーに無い] gone.gif がありません\n      x\\y.htm 1 行目\n"))
      << r.out;
  EXPECT_FALSE(Has(r.out, "\xEF\xBF\xBD")) << r.out;  // U+FFFD
}

TEST(RunnerFaultTest, ListsThatOutgrowTheMemoryEndTheRunWithAMessage) {
  if (!hlc::testing::AddressSpaceCanBeLimited()) {
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space up front, so no "
                    "address-space limit can be set under it";
  }
  TempFolder site;
  // Two million missing targets: the page and its text fit in the limit,
  // the two lists of missing targets and their pages do not.
  std::string page;
  for (int i = 0; i < 2'000'000; ++i) page += "src=\"x\"\n\n";
  site.Write("index.htm", page);
  const Text folder = site.text();
  EXPECT_EXIT(
      {
        hlc::testing::LimitAddressSpace(std::size_t{180} << 20);
        std::ofstream nowhere("/dev/null");
        std::_Exit(Main({u"--json", folder}, nowhere, std::cerr));
      },
      ::testing::ExitedWithCode(2), "メモリが足りないため、処理を最後まで続けられませんでした。");
}

// With no thread to spare, the runner does the work on the threads it has
// and reports as it does with many. A limit of no further processes for the
// user (the child runs as an ordinary user, for whom it holds) refuses
// every thread.
TEST(RunnerFaultTest, NoThreadToSpareGivesTheSameReport) {
  TempFolder site;
  for (int i = 0; i < 12; ++i) {
    const std::string page = "<img src=\"a.gif\"><img src=\"gone" + std::to_string(i % 3) +
                             ".gif\"> needle";
    site.Write("p" + std::to_string(i) + ".htm", page);
    site.Write("sub" + std::to_string(i % 3) + "/p" + std::to_string(i) + ".htm", page);
  }
  site.Write("a.gif", "x");
  site.Write("unused.gif", "x");
  const std::vector<std::vector<Text>> runs = {
      {u"--json", u"--jobs", u"8", u"--search", u"needle", u"--server-check", site.text()},
      {u"--site", u"--json", u"--jobs", u"8", u"--server-check", site.text()},
  };
  const hlc::testing::UnprivilegedRun run = RunUnprivileged([&] {
    auto runAll = [&] {
      std::string results;
      for (const std::vector<Text>& arguments : runs) {
        std::ostringstream out, err;
        const int status = Main(arguments, out, err);
        results += std::to_string(status) + '\n' + out.str() + '\n' + err.str() + '\n';
      }
      return results;
    };
    const std::string withThreads = runAll();
    rlimit limit{};
    if (::getrlimit(RLIMIT_NPROC, &limit) != 0) return std::string("-cannot read the limit");
    limit.rlim_cur = 0;
    if (::setrlimit(RLIMIT_NPROC, &limit) != 0) return std::string("-cannot set the limit");
    try {
      std::thread([] {}).join();
      return std::string("-threads start despite the process limit");
    } catch (const std::system_error&) {
    }
    return "+" + withThreads + '\x1e' + runAll();
  });
  if (!run.whyNot.empty()) GTEST_SKIP() << run.whyNot;
  ASSERT_TRUE(run.output);
  if (run.output->front() == '-') GTEST_SKIP() << run.output->substr(1);
  const std::string both = run.output->substr(1);
  const std::size_t split = both.find('\x1e');
  ASSERT_NE(split, std::string::npos);
  const std::string withThreads = both.substr(0, split);
  EXPECT_TRUE(withThreads.starts_with("1\n{")) << withThreads;
  EXPECT_EQ(both.substr(split + 1), withThreads);
}

}  // namespace
}  // namespace hlc::cli
