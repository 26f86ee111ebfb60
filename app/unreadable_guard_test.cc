// The question before ④ when a page cannot be read: the uses of the
// selected files are then not all known, so the user is asked even when
// none was found, and told which pages were not read.
#include <filesystem>
#include <map>
#include <string>

#include "app/answering_prompts.h"
#include "app/trash_deleter.h"
#include "app/window_tests.h"
#include "platform/trash_test_support.h"
#include "test_support/special_files.h"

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
};

RegisterWindowTest<UnreadableGuardTest> registered;

}  // namespace
}  // namespace hlc::testing

#include "unreadable_guard_test.moc"
