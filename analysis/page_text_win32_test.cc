// Page loading on Windows: the second reading through the system's ANSI
// code page, and pages that another program holds open for writing.
#include <windows.h>

#include <gtest/gtest.h>

#include "analysis/link_check.h"
#include "analysis/page_text.h"
#include "platform/error.h"
#include "platform/wide_text.h"
#include "test_support/temp_folder.h"

namespace hlc {
namespace {

using testing::T;
using testing::TempFolder;

// Holds a file open for writing, as an editor that is saving it does.
class Writer {
 public:
  // Shares both reading and writing, so a refusal to open the page elsewhere comes from the other
  // opener not sharing with a writer. The file must already exist.
  explicit Writer(const Text& path)
      : handle_(CreateFileW(WideChars(path), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~Writer() {
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, not as null.
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  bool open() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// Lets a link check run without sound or message.
class NoNotice : public MissingPageNotice {
 public:
  void Beep() override {}
  void ShowMissingPage(const Text&, const Text&) override {}
};

TEST(LoadPageTextTestWin32, ShiftJisPageThroughTheSystemsCodePage) {
  // The expected text holds only under this code page; on another system the test stops here with
  // the reason.
  ASSERT_EQ(GetACP(), 932u) << "needs a Japanese system code page "
                               "(under Wine: LANG=ja_JP.UTF-8)";
  TempFolder dir;
  // 日本語のページ, with a charset marker the first reading never sees.
  dir.Write("日本.htm",
            "<meta charset=UTF-8><title>\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x79\x81\x5B"
            "\x83\x57</title>\r\n<img src=\"\xB1.gif\">");
  PageText page = LoadPageText(dir.Join("日本.htm"));
  // The marker is in the bytes, but 93 cannot begin a UTF-8 sequence, so the page does not count
  // as declared.
  EXPECT_FALSE(page.utf8Declared);
  EXPECT_EQ(page.text,
            u"<meta charset=UTF-8><title>日本語のページ</title>\r\n<img src=\"\uFF71.gif\">\r\n");
}

TEST(LoadPageTextTestWin32, PageHeldOpenForWritingCannotBeOpened) {
  TempFolder dir;
  dir.Write("page.htm", "charset=UTF-8");
  {
    // Lives only to the end of this block; its destructor closes the file before the last load
    // below.
    Writer editor(dir.Join("page.htm"));
    ASSERT_TRUE(editor.open());
    try {
      LoadPageText(dir.Join("page.htm"));
      FAIL() << "read a page held open for writing";
    } catch (const PlatformError& e) {
      const Text head = u"ファイル " + dir.Join("page.htm") + u" は開けません。 ";
      // Only the fixed beginning is compared; what follows it in the message is left open.
      EXPECT_EQ(e.message().substr(0, head.size()), head) << e.what();
    }
  }
  // The same page loads once the writer is gone, which shows that the open handle was the cause.
  EXPECT_TRUE(LoadPageText(dir.Join("page.htm")).utf8Declared);
}

// The pages are taken in order: a.htm is filed, b.htm cannot be opened and c.htm is never reached.
// The results belong to the caller, so they can still be read after the throw.
TEST(LinkCheckTestWin32, PageHeldOpenForWritingEndsTheRunKeepingWhatWasFiled) {
  TempFolder site;
  site.Write("logo.gif", "x");
  site.Write("p.gif", "x");
  site.Write("a.htm", "src=\"logo.gif\"");
  site.Write("b.htm", "src=\"p.gif\"");
  site.Write("c.htm", "src=\"p.gif\"");
  Writer editor(site.Join("b.htm"));
  ASSERT_TRUE(editor.open());
  LinkResults results;
  NoNotice notice;
  LinkCheckRun run(site.text(), results, notice);
  EXPECT_THROW(run.CheckSelectedPages({{u"a.htm", true}, {u"b.htm", true}, {u"c.htm", true}}),
               PlatformError);
  // b.htm and c.htm both name p.gif, so its absence shows that neither was filed.
  EXPECT_EQ(results.linkTargets, std::vector<Text>{u"logo.gif"});
  // One entry, for a.htm, which declares no charset.
  EXPECT_EQ(results.pageCharsets, std::vector<Text>{u"UTF以外"});
}

}  // namespace
}  // namespace hlc
