// The whole clean-up in the window on a real trash: ② and ③ on a folder,
// then ④ with the confirmation answered by the test.
#include <filesystem>
#include <map>
#include <string>

#include "app/answering_prompts.h"
#include "app/trash_deleter.h"
#include "app/window_tests.h"
#include "platform/trash_test_support.h"
#include "test_support/unprivileged_user.h"

namespace hlc::testing {
namespace {

namespace fs = std::filesystem;

// A trash of the tests' own, set up before main() starts Qt, and with it
// GLib, which keeps the first home it sees.
const bool kOwnTrash = (SetUpTrashTestEnvironment(), true);

fs::path U8(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

// Files of the site with their bytes; the pages link logo.gif only.
const std::map<std::string, std::string> kSite = {
    {"index.htm", "<img src=\"logo.gif\">"},
    {"logo.gif", "GIF logo"},
    {"a.gif", "GIF a"},
    {"b b.png", "PNG b"},
    {"写真.jpg", "JPG"},
    {"old.bak", "old"},
};

class DeletionTest : public QObject {
  Q_OBJECT

 private:
  void WriteSite(const TempFolder& site) {
    for (const auto& [name, bytes] : kSite) site.Write(name, bytes);
    EmptyTrash(HomeTrash());
  }
  // Each file is in place or in the trash with its .trashinfo: never lost.
  void ExpectNothingLost(const TempFolder& site) {
    for (const auto& [name, bytes] : kSite) {
      const std::string why = WhyLost(site.path() / U8(name), bytes);
      QVERIFY2(why.empty(), why.c_str());
    }
  }
  bool InPlace(const TempFolder& site, const std::string& name) {
    return fs::exists(site.path() / U8(name));
  }
  void CheckAndList(TForm1& form) {
    QTest::mouseClick(form.BitBtn5, Qt::LeftButton);
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
  }

 private slots:
  void yesMovesExactlyTheSelectedFiles() {
    TempFolder site;
    WriteSite(site);
    AnsweringPrompts prompts;
    CountingBin bin(prompts);
    WindowOnFolder window(site, &bin);
    TForm1& form = *window.form;
    CheckAndList(form);
    QCOMPARE(Rows(*form.ListBox3), QStringList({"a.gif", "b b.png", "old.bak", "写真.jpg"}));
    QCOMPARE(SelectedRows(*form.ListBox3), AllRows(*form.ListBox3));

    ClickRow(form.ListBox3, 2, Qt::ControlModifier);  // keep old.bak
    QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);

    QCOMPARE(bin.requests.size(), std::size_t{1});
    QCOMPARE(prompts.questions, std::vector<Text>({u"これらの 3 個の項目をごみ箱に移動しますか?"}));
    for (const char* name : {"a.gif", "b b.png", "写真.jpg"}) {
      QVERIFY2(!InPlace(site, name), name);
      QCOMPARE(TrashedAs(HomeTrash(), site.path() / U8(name)).size(), std::size_t{1});
    }
    QVERIFY(InPlace(site, "old.bak"));
    QVERIFY(InPlace(site, "logo.gif"));
    ExpectNothingLost(site);
    QVERIFY(prompts.reports.empty());
    // The listing keeps its entries and selection; the file list follows the disk.
    QCOMPARE(Rows(*form.ListBox3), QStringList({"a.gif", "b b.png", "old.bak", "写真.jpg"}));
    QCOMPARE(SelectedRows(*form.ListBox3), QList<int>({0, 1, 3}));
    QCOMPARE(Rows(*form.FileListBox3), QStringList({"index.htm", "logo.gif", "old.bak"}));
    QVERIFY(window.errors.messages.isEmpty());
  }

  void noMovesNothing() {
    TempFolder site;
    WriteSite(site);
    AnsweringPrompts prompts;
    prompts.answer = false;
    CountingBin bin(prompts);
    WindowOnFolder window(site, &bin);
    CheckAndList(*window.form);
    site.Write("new.gif", "added after the listing");
    QTest::mouseClick(window.form->SpeedButton1, Qt::LeftButton);
    QCOMPARE(prompts.questions.size(), std::size_t{1});
    for (const auto& [name, bytes] : kSite) QVERIFY2(InPlace(site, name), name.c_str());
    QVERIFY(ListTrash(HomeTrash()).empty());
    // The file list read the folder again all the same.
    QCOMPARE(Rows(*window.form->FileListBox3),
             QStringList({"a.gif", "b b.png", "index.htm", "logo.gif", "new.gif", "old.bak",
                          "写真.jpg"}));
  }

  void emptyListOrNoSelectionMovesNothing() {
    TempFolder site;
    WriteSite(site);
    AnsweringPrompts prompts;
    CountingBin bin(prompts);
    WindowOnFolder window(site, &bin);
    TForm1& form = *window.form;

    QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);  // nothing listed yet
    QVERIFY(bin.requests.empty());

    CheckAndList(form);
    form.ListBox3->clearSelection();
    QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
    // The request still goes, holding nothing but the closing NULs.
    QCOMPARE(bin.requests, std::vector<Text>({Text(u"\0", 1)}));
    QVERIFY(prompts.questions.empty());
    for (const auto& [name, bytes] : kSite) QVERIFY2(InPlace(site, name), name.c_str());
  }

  // The window started in a folder that it could not list: once the folder
  // can be listed, ③ lists its files and ④ sends them from that folder, not
  // from the root of the disk.
  void aStartFolderListedOnlyLaterSendsItsOwnFiles() {
    TempFolder site;
    WriteSite(site);
    AnsweringPrompts prompts;
    CountingBin bin(prompts);
    CurrentDirectoryGuard guard;
    ErrorBoxRecorder errors;
    RecordingShell shell;
    RecordingNotice notice;
    AnsweringUsedFiles usedFiles;
    fs::permissions(site.path(), fs::perms::owner_all);
    fs::current_path(site.path());
    std::unique_ptr<TForm1> form;
    std::string whyNot;
    {
      UnprivilegedScope nobody;  // the folder is its owner's alone: not listed
      whyNot = nobody.whyNot();
      if (whyNot.empty()) form = std::make_unique<TForm1>(FormSeams{&shell, &notice, &bin, &usedFiles});
    }
    if (!whyNot.empty()) QSKIP(whyNot.c_str());
    form->show();
    QVERIFY(!errors.messages.empty());
    QCOMPARE(Q(form->TargetFolder), Q(site.text()));
    QTest::mouseClick(form->BitBtn2, Qt::LeftButton);  // another mask: the file list reads again
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    QVERIFY(Rows(*form->ListBox3).contains("a.gif"));
    usedFiles.answer = true;  // no page was checked, so logo.gif is listed too
    QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);
    QCOMPARE(bin.requests.size(), std::size_t{1});
    QVERIFY(bin.requests[0].starts_with(site.Join("a.gif") + Text(u"\0", 1)));
    QVERIFY(!InPlace(site, "a.gif"));
    ExpectNothingLost(site);
  }

  void vanishedFileIsReportedAndTheRestMove() {
    TempFolder site;
    WriteSite(site);
    AnsweringPrompts prompts;
    CountingBin bin(prompts);
    WindowOnFolder window(site, &bin);
    CheckAndList(*window.form);
    fs::remove(site.path() / "a.gif");  // gone between ③ and ④
    QTest::mouseClick(window.form->SpeedButton1, Qt::LeftButton);
    QCOMPARE(prompts.reports.size(), std::size_t{1});
    QCOMPARE(prompts.reports[0].size(), std::size_t{1});
    QCOMPARE(Q(prompts.reports[0][0].path), Q(site.Join("a.gif")));
    for (const char* name : {"b b.png", "old.bak", "写真.jpg"}) QVERIFY2(!InPlace(site, name), name);
    QVERIFY(InPlace(site, "logo.gif"));
  }
};

// ③ lists what the link check's scans did not read; the server check's
// reading sees that index.htm shows a.gif all the same.
const std::map<std::string, std::string> kUsedSite = {
    {"index.htm", "<img src=\"logo.gif\">\n<IMG SRC=\"a.gif\">\n"},
    {"logo.gif", "GIF logo"},
    {"a.gif", "GIF a"},
    {"b.gif", "GIF b"},
};

class UsedFileDeletionTest : public QObject {
  Q_OBJECT

 private:
  struct UsedSite : TempFolder {
    UsedSite() {
      for (const auto& [name, bytes] : kUsedSite) Write(name, bytes);
      EmptyTrash(HomeTrash());
    }
  };
  // The window on the site after ② and ③.
  struct World {
    World() : bin(prompts), window(site, &bin) {
      TForm1& form = *window.form;
      QTest::mouseClick(form.BitBtn5, Qt::LeftButton);
      QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    }
    bool InPlace(const char* name) { return fs::exists(site.path() / name); }

    UsedSite site;
    AnsweringPrompts prompts;
    CountingBin bin;
    WindowOnFolder window;
  };

 private slots:
  void yesMovesTheUsedFileAnyway() {
    World w;
    QCOMPARE(Rows(*w.window.form->ListBox3), QStringList({"a.gif", "b.gif"}));
    w.window.usedFiles.answer = true;
    QTest::mouseClick(w.window.form->SpeedButton1, Qt::LeftButton);
    QCOMPARE(w.window.usedFiles.questions,
             std::vector<Text>({u"選択したファイルのうち次のものは、ページからリンクされています。\n\n"
                                u"a.gif  (index.htm 2 行目)\n"
                                u"\nそれでもごみ箱に移動しますか?"}));
    QCOMPARE(w.bin.requests.size(), std::size_t{1});
    QVERIFY(!w.InPlace("a.gif"));
    QVERIFY(!w.InPlace("b.gif"));
    QCOMPARE(TrashedAs(HomeTrash(), w.site.path() / "a.gif").size(), std::size_t{1});
    QVERIFY(w.window.errors.messages.isEmpty());
  }

  void noMovesNothingAndTheWindowGoesOn() {
    World w;
    QTest::mouseClick(w.window.form->SpeedButton1, Qt::LeftButton);  // the default: No
    QCOMPARE(w.window.usedFiles.questions.size(), std::size_t{1});
    QVERIFY(w.bin.requests.empty());
    QVERIFY(w.prompts.questions.empty());
    QVERIFY(w.InPlace("a.gif"));
    QVERIFY(w.InPlace("b.gif"));
    QVERIFY(ListTrash(HomeTrash()).empty());
    // The listing and its selection stay as they were.
    QCOMPARE(Rows(*w.window.form->ListBox3), QStringList({"a.gif", "b.gif"}));
    QCOMPARE(SelectedRows(*w.window.form->ListBox3), QList<int>({0, 1}));
  }

  void noQuestionWhenNothingSelectedIsLinked() {
    World w;
    ClickRow(w.window.form->ListBox3, 0, Qt::ControlModifier);  // keep a.gif
    QTest::mouseClick(w.window.form->SpeedButton1, Qt::LeftButton);
    QVERIFY(w.window.usedFiles.questions.empty());
    QCOMPARE(w.bin.requests.size(), std::size_t{1});
    QVERIFY(w.InPlace("a.gif"));
    QVERIFY(!w.InPlace("b.gif"));
  }
};

RegisterWindowTest<DeletionTest> registered;
RegisterWindowTest<UsedFileDeletionTest> registeredUsedFiles;

}  // namespace
}  // namespace hlc::testing

#include "deletion_test.moc"
