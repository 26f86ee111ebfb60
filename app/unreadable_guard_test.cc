// The question before ④ when a page or a folder cannot be read: the uses of
// selected files are then not all known, so the user is asked even when
// none was found, and told which pages were not read.
#include <filesystem>
#include <map>
#include <string>

#include "app/answering_prompts.h"
#include "app/site_guard.h"
#include "app/trash_deleter.h"
#include "app/window_tests.h"
#include "platform/trash_test_support.h"
#include "test_support/special_files.h"
#include "test_support/unprivileged_user.h"

namespace hlc::testing {
namespace {

namespace fs = std::filesystem;

// A trash of the tests' own, set up before main() starts Qt, and with it
// GLib, which keeps the first home it sees.
const bool kOwnTrash = (SetUpTrashTestEnvironment(), true);

constexpr char16_t kNotRead[] =
    u"次のページ・スタイルシートは読めなかったため、その中のリンクは調べていません。"
    u"選択したファイルがそこからリンクされていても、ここには挙がりません: ";

class UnreadableGuardTest : public QObject {
  Q_OBJECT

 private:
  // The window after ② (which stops at the page it cannot read) and ③ on a
  // site whose index.htm links `index` and whose lost.htm cannot be opened.
  struct World {
    explicit World(const std::string& index) {
      site.Write("index.htm", index);
      site.Write("a.gif", "GIF a");
      site.Write("b.gif", "GIF b");
      lost = std::make_unique<UnopenableFile>(site.path() / "lost.htm");
      EmptyTrash(HomeTrash());
      window = std::make_unique<WindowOnFolder>(site, &bin);
      TForm1& form = *window->form;
      QTest::mouseClick(form.BitBtn5, Qt::LeftButton);
      QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    }
    bool InPlace(const char* name) { return fs::exists(site.path() / name); }

    TempFolder site;
    std::unique_ptr<UnopenableFile> lost;
    AnsweringPrompts prompts;
    CountingBin bin{prompts};
    std::unique_ptr<WindowOnFolder> window;
  };

 private slots:
  // No page that was read links a.gif or b.gif; lost.htm might.
  void asksWhenNoUseIsFoundButAPageWasNotRead() {
    World w("<p>no links</p>\n");
    TForm1& form = *w.window->form;
    QCOMPARE(w.window->errors.messages.size(), qsizetype{1});  // ② stopped at lost.htm
    QCOMPARE(Rows(*form.ListBox3), QStringList({"a.gif", "b.gif"}));
    QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);  // the default: No
    QCOMPARE(w.window->usedFiles.questions,
             std::vector<Text>({Text(kNotRead) + u"lost.htm\n\nそれでもごみ箱に移動しますか?"}));
    QVERIFY(w.bin.requests.empty());
    QVERIFY(w.InPlace("a.gif"));
    QVERIFY(w.InPlace("b.gif"));

    w.window->usedFiles.answer = true;
    QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
    QCOMPARE(w.window->usedFiles.questions.size(), std::size_t{2});
    QCOMPARE(w.bin.requests.size(), std::size_t{1});
    QVERIFY(!w.InPlace("a.gif"));
    QVERIFY(!w.InPlace("b.gif"));
  }

  // A use that was found, and the page that was not read, in one question.
  void namesTheUsesAndThePagesNotRead() {
    World w("<p>x</p>\n<IMG SRC=\"a.gif\">\n");
    TForm1& form = *w.window->form;
    QCOMPARE(Rows(*form.ListBox3), QStringList({"a.gif", "b.gif"}));
    QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
    QCOMPARE(w.window->usedFiles.questions,
             std::vector<Text>({u"選択したファイルのうち次のものは、ページからリンクされています。\n\n"
                                u"a.gif  (index.htm 2 行目)\n\n" +
                                Text(kNotRead) + u"lost.htm\n\nそれでもごみ箱に移動しますか?"}));
    QVERIFY(w.bin.requests.empty());
    QVERIFY(w.InPlace("a.gif"));
  }

  // A hidden folder that cannot be listed is named among the folders not
  // read, and the question says that a hidden folder was left unread; the
  // page in the other hidden folder is read, and its use named.
  void aHiddenFolderThatCannotBeListedIsNamed() {
    TempFolder root;
    root.Write("site/index.html", "<p>top</p>\n");
    root.Write("site/.old/page.html", "<p>old</p>\n<img src=\"../img/a.gif\">\n");
    root.Write("site/.locked/x.html", "<img src=\"../img/a.gif\">\n");
    root.Write("site/img/a.gif", "GIF a");
    const fs::path locked = root.path() / "site" / ".locked";
    fs::permissions(locked, fs::perms::owner_exec | fs::perms::group_exec |
                                fs::perms::others_exec);
    AnsweringUsedFiles question;
    QWidget window;
    bool sent = true;
    std::string whyNot;
    {
      UnprivilegedScope user;
      whyNot = user.whyNot();
      if (whyNot.empty()) {
        sent = MaySendTopFiles(&window, root.Join("site"), {u"img/a.gif"}, question);
      }
    }
    fs::permissions(locked, fs::perms::owner_all);
    if (!whyNot.empty()) QSKIP(whyNot.c_str());
    QVERIFY(!sent);
    QCOMPARE(question.questions.size(), std::size_t{1});
    const Text& text = question.questions[0];
    const Text folders =
        u"次のフォルダは読めなかったため、その中のページは調べていません。"
        u"選択したファイルがそこからリンクされていても、ここには挙がりません:\n";
    QVERIFY2(text.starts_with(folders), qPrintable(Q(text)));
    const std::size_t end = text.find(u'\n', folders.size());
    QVERIFY2(end != Text::npos, qPrintable(Q(text)));
    QVERIFY2(text.substr(folders.size(), end - folders.size()).find(u".locked") != Text::npos,
             qPrintable(Q(text)));
    QCOMPARE(Q(text.substr(end + 1)),
             Q(Text(u"\n隠しフォルダ 1 個の中のページは読んでいません。"
                    u"そこからのリンクはここに出ていません。\n\n"
                    u"選択したファイルのうち次のものは、ページからリンクされています。\n\n"
                    u"img/a.gif  (.old/page.html 2 行目)\n"
                    u"\nそれでもごみ箱に移動しますか?")));
  }
};

RegisterWindowTest<UnreadableGuardTest> registered;

}  // namespace
}  // namespace hlc::testing

#include "unreadable_guard_test.moc"
