// The runner on hostile folders, as a program of its own with its address
// space limited: devices and named pipes where pages and style sheets are
// expected, a chain of 20,000 @imported sheets and a loop of them, "<" and
// ">" everywhere, links that lead nowhere and a page over the size limit.
// Each folder with both readings and on one and on several threads: the
// exit status, what is found, and that no reading runs away with memory.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "test_support/address_space.h"
#include "test_support/temp_folder.h"

namespace hlc::cli {
namespace {

using hlc::testing::TempFolder;
namespace fs = std::filesystem;

// Enough for the runner and its threads; far below what reading /dev/zero
// to its end would take.
constexpr rlim_t kAddressSpace = rlim_t{1} << 30;

struct ProgramRun {
  int status = -1;
  std::string out, err;
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The runner program on `folder`, its output in files beside the folder.
ProgramRun RunProgram(const fs::path& folder, std::vector<std::string> args) {
  const fs::path out = folder.parent_path() / "out.txt", err = folder.parent_path() / "err.txt";
  args.insert(args.begin(), HLC_CLI_PROGRAM);
  args.push_back(folder.string());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0) ::_exit(120);
    if (hlc::testing::AddressSpaceCanBeLimited()) {
      const rlimit limit{kAddressSpace, kAddressSpace};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(121);
    }
    ::execv(argv[0], argv.data());
    ::_exit(122);
  }
  ProgramRun run;
  int wstatus = 0;
  if (child < 0 || ::waitpid(child, &wstatus, 0) != child) return run;
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  run.out = ReadAll(out);
  run.err = ReadAll(err);
  return run;
}

void Symlink(const fs::path& target, const fs::path& link) {
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0) << link;
}

struct Case {
  const char* name;
  std::function<void(const TempFolder&)> make;
  int plainStatus, checkedStatus;
  // Found in the output (the JSON) and in the error stream, with either
  // reading or with the server check only.
  std::vector<std::string> found, foundWhenChecked, errors;
  // Never in the output with the server check.
  std::vector<std::string> notFoundWhenChecked;
};

const char kNotRegular[] = "通常のファイルではありません (デバイス・名前付きパイプ・ソケット)";

std::vector<Case> Cases() {
  return {
      {"devices and a named pipe as style sheets",
       [](const TempFolder& work) {
         work.Write("site/index.htm",
                    "<link rel=stylesheet href=\"zero.css\">\n<link rel=stylesheet href=\"pipe.css\">\n"
                    "<img src=\"zero.gif\">\n");
         Symlink("/dev/zero", work.path() / "site" / "zero.css");
         Symlink("/dev/zero", work.path() / "site" / "zero.gif");
         ASSERT_EQ(::mkfifo((work.path() / "site" / "pipe.css").c_str(), 0600), 0);
       },
       2, 2,
       {"\"styleSheetErrors\": [\"ファイル ", "pipe.css は開けません。 "},
       {"\"detail\": \"zero.css がありません\""},
       {"zero.css は開けません。 " + std::string(kNotRegular),
        "pipe.css は開けません。 " + std::string(kNotRegular)}},
      {"a chain of 20,000 @imported style sheets and a loop",
       [](const TempFolder& work) {
         work.Write("site/index.htm",
                    "<link rel=stylesheet href=\"s0.css\">\n<link rel=stylesheet href=\"l0.css\">\n");
         constexpr int kSheets = 20000;
         for (int i = 0; i + 1 < kSheets; ++i) {
           work.Write("site/s" + std::to_string(i) + ".css",
                      "@import \"s" + std::to_string(i + 1) + ".css\";\n");
         }
         work.Write("site/s" + std::to_string(kSheets - 1) + ".css", "a { background: url(gone.gif) }\n");
         work.Write("site/l0.css", "@import \"l1.css\";\n");
         work.Write("site/l1.css", "@import \"l0.css\";\nb { background: url(loop.gif) }\n");
       },
       0, 1, {},
       {"{\"page\": \"s19999.css\", \"line\": 1, \"kind\": 1, \"target\": \"gone.gif\"",
        "{\"page\": \"l1.css\", \"line\": 2, \"kind\": 1, \"target\": \"loop.gif\""},
       {}},
      {"\"<\" and \">\" in values, text and comments",
       [](const TempFolder& work) {
         work.Write("site/lt.htm",
                    "<p>a < b > c <img src=\"a<b.gif\"> <a href=\"x>y.htm\">x</a>\n"
                    "<img alt=\"<img\" src=\"lt.gif\"><!-- <img src=c.gif> -->\n"
                    "<p title=\"<img src=q.gif>\">>< <img src=\"gt.gif\">\n");
         for (const char* name : {"a<b.gif", "x>y.htm", "lt.gif", "gt.gif"}) work.Write(std::string("site/") + name, "x");
       },
       0, 0, {"\"linkTargets\": [\"a<b.gif\", \"lt.gif\", \"gt.gif\", \"x>y.htm\"]"}, {}, {},
       {"\"kind\": 4", "q.gif", "c.gif"}},
      {"links that lead nowhere",
       [](const TempFolder& work) {
         work.Write("site/index.htm", "<img src=\"dangling.gif\">\n<img src=\"loop.gif\">\n");
         Symlink("nowhere.gif", work.path() / "site" / "dangling.gif");
         Symlink("loop.gif", work.path() / "site" / "loop.gif");
       },
       1, 1, {"\"missingTargets\": [\"dangling.gif\"]"},
       {"dangling.gif は、リンク先の無いシンボリックリンクです",
        "loop.gif は、循環するシンボリックリンクです"},
       {}},
      {"a page over the size limit",
       [](const TempFolder& work) {
         work.Write("site/a.htm", "<img src=\"a.gif\">\n");
         work.Write("site/a.gif", "GIF");
         const int fd = ::open((work.path() / "site" / "huge.htm").c_str(), O_CREAT | O_WRONLY, 0600);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kMaxReadFileBytes) + 1), 0);
         ::close(fd);
       },
       2, 2, {"\"linkTargets\": [\"a.gif\"]", "huge.htm は開けません。 128 MB を超えているため読み込みません"},
       {"{\"page\": \"huge.htm\", \"line\": 0, \"kind\": 7"},
       {"huge.htm は開けません。 128 MB を超えているため読み込みません"}},
  };
}

TEST(HostileFoldersTest, EveryCaseEndsWithItsFindingsWithinTheMemoryLimit) {
  for (const Case& c : Cases()) {
    // The site is a folder of its own, the runner's output beside it.
    TempFolder work;
    fs::create_directory(work.path() / "site");
    c.make(work);
    for (bool checked : {false, true}) {
      for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(std::string(c.name) + (checked ? ", --server-check" : "") + ", jobs " + jobs);
        std::vector<std::string> args{"--json", "--jobs", jobs};
        if (checked) args.push_back("--server-check");
        const ProgramRun r = RunProgram(work.path() / "site", args);
        EXPECT_EQ(r.status, checked ? c.checkedStatus : c.plainStatus) << r.err;
        for (const std::string& f : c.found) {
          EXPECT_NE(r.out.find(f), std::string::npos) << f << "\n" << r.out.substr(0, 4000);
        }
        if (checked) {
          for (const std::string& f : c.foundWhenChecked) {
            EXPECT_NE(r.out.find(f), std::string::npos) << f << "\n" << r.out.substr(0, 4000);
          }
          for (const std::string& f : c.notFoundWhenChecked) {
            EXPECT_EQ(r.out.find(f), std::string::npos) << f << "\n" << r.out;
          }
        }
        for (const std::string& e : c.errors) {
          EXPECT_NE(r.err.find("htmllinkcheck-cli: ファイル "), std::string::npos) << r.err;
          EXPECT_NE(r.err.find(e), std::string::npos) << e << "\n" << r.err;
        }
        // Nothing of the parser's own on the error stream.
        EXPECT_EQ(r.err.find("error :"), std::string::npos) << r.err;
      }
    }
  }
}

}  // namespace
}  // namespace hlc::cli
