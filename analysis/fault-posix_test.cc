// How the link check meets a file system that changes under it or refuses
// it: pages gone between the listing and the check, files and folders
// without permission, a file that changes between the two readings, names of
// every kind, and a file whose text does not fit in the memory left.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "analysis/link_check.h"
#include "analysis/link_check_test_support.h"
#include "analysis/page_text.h"
#include "analysis/text_search.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/folder_listing.h"
#include "platform/posix_names.h"
#include "test_support/address_space.h"
#include "test_support/temp_folder.h"
#include "test_support/unprivileged_user.h"

namespace hlc {
namespace {

using testing::T;
using testing::TempFolder;
using testing::UnprivilegedScope;
using Rows = std::vector<Text>;

using testing::RecordingNotice;

Rows Sorted(Rows rows) {
  std::sort(rows.begin(), rows.end());
  return rows;
}

class FaultTest : public ::testing::Test {
 protected:
  // The page list as the window fills it, every page selected.
  std::vector<PageItem> ListedPages() const {
    std::vector<PageItem> pages;
    for (Text& name : ListFolderFiles(site_.text(), u"*.htm?")) pages.push_back({name, true});
    return pages;
  }
  void Run(const std::vector<PageItem>& pages) {
    LinkCheckRun run(site_.text(), results_, notice_);
    run.CheckSelectedPages(pages);
  }
  void Chmod(std::string_view relative, std::filesystem::perms mode) const {
    std::filesystem::permissions(site_.path() / relative, mode);
  }

  TempFolder site_;
  LinkResults results_;
  RecordingNotice notice_;
};

TEST_F(FaultTest, PageGoneAfterTheListingTakesTheMissingPagePath) {
  site_.Write("a.htm", "<img src=\"a.gif\">");
  site_.Write("b.htm", "<img src=\"b.gif\">");
  site_.Write("c.htm", "<img src=\"c.gif\">");
  site_.Write("d.htm", "<img src=\"d.gif\">");
  for (const char* name : {"a.gif", "b.gif", "c.gif", "d.gif"}) site_.Write(name, "x");
  const std::vector<PageItem> pages = ListedPages();
  ASSERT_EQ(pages.size(), 4u);
  // One page deleted, one replaced by a folder of its name.
  std::filesystem::remove(site_.path() / "b.htm");
  std::filesystem::remove(site_.path() / "c.htm");
  site_.MakeFolder("c.htm");

  Run(pages);
  EXPECT_EQ(notice_.events,
            (Rows{u"beep", u"b.htmがありません。", u"beep", u"c.htmがありません。"}));
  EXPECT_EQ(results_.linkTargets, (Rows{u"a.gif", u"d.gif"}));
  EXPECT_EQ(results_.pageCharsets, (Rows{u"UTF以外", u"UTF以外"}));
  EXPECT_TRUE(results_.missingTargets.empty());
}

TEST_F(FaultTest, PageWithoutReadPermissionEndsTheRunKeepingWhatWasFiled) {
  site_.Write("a.htm", "<img src=\"logo.gif\"><img src=\"gone.gif\">");
  site_.Write("b.htm", "<img src=\"b.gif\">");
  site_.Write("c.htm", "<img src=\"c.gif\">");
  for (const char* name : {"logo.gif", "b.gif", "c.gif"}) site_.Write(name, "x");
  Chmod("b.htm", std::filesystem::perms::none);
  UnprivilegedScope user;
  if (!user.whyNot().empty()) GTEST_SKIP() << user.whyNot();

  Text message;
  try {
    Run(ListedPages());
    ADD_FAILURE() << "the run went past a page it cannot read";
  } catch (const PlatformError& e) {
    message = e.message();
  }
  // "ファイル <path> は開けません。 <the system's reason> "
  const Text opening = u"ファイル " + site_.Join("b.htm") + u" は開けません。 ";
  EXPECT_EQ(message.substr(0, opening.size()), opening) << Utf8FromText(message);
  EXPECT_GT(message.size(), opening.size() + 1) << Utf8FromText(message);
  EXPECT_EQ(message.back(), u' ');
  EXPECT_EQ(results_.linkTargets, (Rows{u"logo.gif"}));
  EXPECT_EQ(results_.missingTargets, (Rows{u"gone.gif"}));
  EXPECT_EQ(results_.pagesWithMissing, (Rows{u"a.htm"}));
  EXPECT_EQ(results_.pageCharsets, (Rows{u"UTF以外"}));
  EXPECT_TRUE(notice_.events.empty());  // the page is there, it only cannot be read
}

TEST_F(FaultTest, StyleSheetsThatCannotBeReadAreNotExpandedAndTheRunGoesOn) {
  site_.Write("a.gif", "x");
  site_.Write("after.htm", "x");
  site_.Write("site.css", "&a.gif#&");
  site_.Write("locked/in.css", "&a.gif#&");
  Chmod("site.css", std::filesystem::perms::none);
  Chmod("locked", std::filesystem::perms::none);
  site_.Write("index.htm",
              "<link href=\"site.css\"><link href=\"locked/in.css\"><a href=\"after.htm\">");
  UnprivilegedScope user;
  if (!user.whyNot().empty()) GTEST_SKIP() << user.whyNot();

  Run({{u"index.htm", true}});
  // The sheet without read permission is there for the file test; the one in
  // a folder that cannot be searched is not. Neither gives its "a.gif".
  EXPECT_EQ(results_.linkTargets, (Rows{u"site.css", u"after.htm"}));
  EXPECT_EQ(results_.missingTargets, (Rows{u"locked/in.css"}));
}

TEST_F(FaultTest, TargetsInAFolderThatCannotBeSearched) {
  site_.Write("closed/a.gif", "x");
  site_.MakeFolder("closed/sub");
  Chmod("closed", std::filesystem::perms::none);
  site_.Write("index.htm",
              "<img src=\"closed/a.gif\"><a href=\"closed/sub/\"><a href=\"closed/\">");
  UnprivilegedScope user;
  if (!user.whyNot().empty()) GTEST_SKIP() << user.whyNot();

  Run({{u"index.htm", true}});
  // Access denied: the file test then asks for the entry itself, which
  // cannot be seen either; the folder test takes the folder as there.
  EXPECT_EQ(results_.missingTargets, (Rows{u"closed/a.gif"}));
  EXPECT_EQ(results_.linkTargets, (Rows{u"closed/sub/", u"closed/"}));
}

// A named pipe is never read as a page, even with a writer that holds
// text in it: it is not a regular file, and its reading could wait for
// ever or never end.
TEST_F(FaultTest, NamedPipeIsNotReadAsAPage) {
  const std::filesystem::path pipe = site_.path() / "page.htm";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const int writer = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  const std::string_view bytes = "<img src=\"a.gif\">";
  ASSERT_EQ(::write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  try {
    LoadPageText(site_.Join("page.htm"));
    ADD_FAILURE() << "a named pipe was read";
  } catch (const PlatformError& e) {
    EXPECT_EQ(e.message(), u"ファイル " + AbsolutePath(site_.Join("page.htm")) +
                               u" は開けません。 通常のファイルではありません (デバイス・名前付きパイプ・ソケット) ");
  }
  // Nothing was taken out of it.
  char back[64];
  EXPECT_EQ(::read(writer, back, sizeof back), static_cast<ssize_t>(bytes.size()));
  ::close(writer);
}

TEST_F(FaultTest, NamesOfEveryKindAreCheckedAndFound) {
  for (const char* name : {"a b.gif", "it's.gif", "q\"x.gif", "100%.gif", "\xE7\x94\xBB\xE5\x83\x8F.gif",
                           "caf\xE9.gif", "sub dir/x.gif"}) {
    site_.Write(name, "x");
  }
  // UTF-8 with its marker, under a Japanese name.
  site_.Write("\xE5\x90\x8D\xE5\x89\x8D.htm",
              "<meta charset=\"UTF-8\"><img src=\"a b.gif\"><img src=\"it's.gif\">"
              "<img src=\"100%.gif\"><img src=\"a%20b.gif\"><img src=\"sub dir/x.gif\">"
              "<img src=\"\xE7\x94\xBB\xE5\x83\x8F.gif\"><a onmouseover=\"f(this,'q\"x.gif')\">");
  // Shift_JIS, read in the code page: the same Japanese name.
  site_.Write("sjis page.htm", "<img src=\"\x89\xE6\x91\x9C.gif\">");
  // A page whose name is not UTF-8 on disk; in UTF-16 it can name the
  // picture whose name is not UTF-8 either, by the byte's lone surrogate.
  std::u16string utf16 = u"\uFEFF<img src=\"caf\xDCE9.gif\"><img src=\"caf\u00E9.gif\">";
  std::string bytes;
  for (char16_t c : utf16) bytes += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  site_.Write("caf\xE9.htm", bytes);

  const std::vector<PageItem> pages = ListedPages();
  const Text latin1Page = Text(u"caf") + char16_t(0xDCE9) + u".htm";
  ASSERT_EQ(pages.size(), 3u);
  Run(pages);
  EXPECT_TRUE(notice_.events.empty());
  EXPECT_EQ(results_.pageCharsets.size(), 3u);
  EXPECT_EQ(Sorted(results_.linkTargets),
            Sorted({u"a b.gif", u"it's.gif", u"100%.gif", u"sub dir/x.gif", u"画像.gif",
                    u"q\"x.gif", Text(u"caf") + char16_t(0xDCE9) + u".gif"}));
  // No percent decoding, and an é is not the byte E9.
  EXPECT_EQ(Sorted(results_.missingTargets), Sorted({u"a%20b.gif", u"caf\u00E9.gif"}));
  EXPECT_EQ(Sorted(results_.pagesWithMissing), Sorted({u"名前.htm", latin1Page}));

}

TEST_F(FaultTest, ListedNameWithABackslashIsItsOwnFile) {
  // On POSIX "\\" is an ordinary character of a name: the page is read from
  // its own file, not from a/b.htm, while a "\\" that a page writes in a
  // link still reads as a separator.
  site_.Write("a\\b.htm", "<img src=\"x.gif\"><img src=\"img\\y.gif\"> needle");
  site_.Write("a/b.htm", "<img src=\"wrong.gif\"> needle");
  site_.Write("x.gif", "x");
  site_.Write("img/y.gif", "x");
  const std::vector<PageItem> pages = ListedPages();
  const Text listed = Text(u"a") + posix::kBackslashByte + u"b.htm";
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].name, listed);
  EXPECT_EQ(ShownName(pages[0].name), u"a\\b.htm");

  Run(pages);
  EXPECT_TRUE(notice_.events.empty());
  EXPECT_EQ(results_.pageCharsets, (Rows{u"UTF以外"}));
  EXPECT_EQ(results_.linkTargets, (Rows{u"x.gif", u"img\\y.gif"}));
  EXPECT_TRUE(results_.missingTargets.empty());

  std::vector<Text> hits;
  SearchSelectedPages(site_.text(), pages, u"needle", hits);
  EXPECT_EQ(hits, (Rows{listed, kSearchEndLine}));
}

TEST_F(FaultTest, PageWhoseTextDoesNotFitIsTheFileOpenErrorNotACrash) {
  if (!testing::AddressSpaceCanBeLimited()) {
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space up front, so no "
                    "address-space limit can be set under it";
  }
  // 64 MB of bytes fit in the limit; their 128 MB of text do not.
  site_.Write("big.htm", std::string(std::size_t{64} << 20, 'a'));
  const Text path = site_.Join("big.htm");
  EXPECT_EXIT(
      {
        testing::LimitAddressSpace(std::size_t{96} << 20);
        try {
          LoadPageText(path);
          std::_Exit(3);
        } catch (const PlatformError& e) {
          std::fputs(e.what(), stderr);
          std::_Exit(0);
        }
      },
      ::testing::ExitedWithCode(0), "big.htm は開けません。 メモリが足りないため読み込めません");
}

TEST_F(FaultTest, PageThatRunsOutOfMemoryLeavesNoViewOfItBehind) {
  if (!testing::AddressSpaceCanBeLimited()) {
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space up front, so no "
                    "address-space limit can be set under it";
  }
  // A page of a million different anchor links, all missing: its lists need
  // several times the page's own memory.
  std::string bytes = "<meta charset=UTF-8>";
  for (int i = 0; i < 1000000; ++i) bytes += "<a href=\"#" + std::to_string(10000000 + i) + "\">";
  site_.Write("big.htm", bytes);
  site_.Write("same.htm", "<a name=\"a\">" + std::string(bytes.size() - 12, ' '));
  const Text folder = site_.text();
  EXPECT_EXIT(
      {
        rlimit saved;
        ::getrlimit(RLIMIT_AS, &saved);
        LinkResults results;
        RecordingNotice notice;
        LinkCheckRun run(folder, results, notice);
        const PageText loaded = LoadPageText(folder + u"/big.htm");
        rlimit tight = saved;  // the soft limit only, so that it can be lifted again
        std::ifstream statm("/proc/self/statm");
        std::size_t pages = 0;
        statm >> pages;
        tight.rlim_cur = pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) +
                         3 * loaded.text.size() * sizeof(char16_t);
        ::setrlimit(RLIMIT_AS, &tight);
        bool ranOut = false;
        try {
          run.CheckPageLinks(u"big.htm");
        } catch (const std::bad_alloc&) {
          ranOut = true;
        }
        ::setrlimit(RLIMIT_AS, &saved);
        if (!ranOut) std::_Exit(3);
        results.Clear();
        // A page of the same length, read the same way, likely stands where
        // the lost one stood; its own anchor must be found in it.
        const PageText same = LoadPageText(folder + u"/same.htm");
        run.RecordLink(u"same.htm", same.text, u"#a");
        std::_Exit(results.linkTargets == std::vector<Text>{u"#a"} ? 0 : 5);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(FaultTest, LineFormOfATextThatEndsAtOnceTakesNoRoomForTheRest) {
  if (!testing::AddressSpaceCanBeLimited()) {
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space up front, so no "
                    "address-space limit can be set under it";
  }
  // A file of random bytes has a NUL within its first few hundred: its text
  // ends there, however large the file.
  Text decoded(std::size_t{64} << 20, u'a');
  decoded[100] = u'\0';
  EXPECT_EXIT(
      {
        testing::LimitAddressSpace(std::size_t{32} << 20);
        std::_Exit(ToLineForm(decoded) == Text(100, u'a') + u"\r\n" ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace hlc
