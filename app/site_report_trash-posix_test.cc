// The site report's trash button on the desktop's real trash (in a temporary
// XDG_DATA_HOME): exactly the checked files go, each restorable, and leave
// the list; the others stay where they were and in the list.
#include <filesystem>

#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>

#include "app/answering_prompts.h"
#include "app/site_report_window.h"
#include "app/window_tests.h"
#include "platform/trash_test_support.h"

namespace hlc::testing {
namespace {

namespace fs = std::filesystem;

const bool kOwnTrash = (SetUpTrashTestEnvironment(), true);

class SiteReportTrashPosixTest : public QObject {
  Q_OBJECT

 private slots:
  void checkedFilesGoToTheTrashAndLeaveTheList() {
    TempFolder site;
    site.Write("index.htm", "<img src=\"img/used.gif\"><a href=\"sub/a.htm\">a</a>");
    site.Write("sub/a.htm", "<a href=\"../index.htm\">top</a>");
    site.Write("img/used.gif", "used");
    site.Write("img/old 1.gif", "old 1");
    site.Write("sub/写真.jpg", "photo");
    site.Write("sub/keep.txt", "keep");
    EmptyTrash(HomeTrash());
    AnsweringPrompts prompts;
    CountingBin bin(prompts);
    WindowOnFolder window(site, &bin);
    window.form->MenuCheckSite->trigger();
    SiteReportWindow& report = *window.form->SiteWindow();
    report.SetTop(site.text());
    QSignalSpy finished(&report, &SiteReportWindow::Finished);
    report.StartButton->click();
    QVERIFY(finished.wait(60000) || finished.count() > 0);

    const std::vector<Text> listed = report.Report()->unreferencedFiles;
    const std::vector<Text> chosen = {u"img/old 1.gif", u"sub/写真.jpg"};
    for (const Text& file : chosen) {
      const auto at = std::find(listed.begin(), listed.end(), file);
      QVERIFY2(at != listed.end(), qPrintable(Q(file)));
      report.UnreferencedFiles()->SetChecked(static_cast<int>(at - listed.begin()), true);
    }
    QVERIFY(std::find(listed.begin(), listed.end(), u"sub/keep.txt") != listed.end());
    report.TrashButton->click();

    QVERIFY(window.errors.messages.isEmpty());
    QCOMPARE(bin.requests.size(), std::size_t{1});
    QCOMPARE(prompts.questions.size(), std::size_t{1});  // the trash's own question
    for (const char* name : {"img/old 1.gif", "sub/写真.jpg"}) {
      const fs::path path = site.path() / fs::path(std::u8string(name, name + strlen(name)));
      QVERIFY2(!fs::exists(path), name);
      QCOMPARE(TrashedAs(HomeTrash(), path).size(), std::size_t{1});
    }
    QVERIFY(fs::exists(site.path() / "sub/keep.txt"));
    QVERIFY(fs::exists(site.path() / "img/used.gif"));
    QCOMPARE(ListTrash(HomeTrash()).size(), std::size_t{2});

    const std::vector<Text>& left = report.Report()->unreferencedFiles;
    QCOMPARE(left.size(), listed.size() - 2);
    for (const Text& file : chosen) {
      QVERIFY(std::find(left.begin(), left.end(), file) == left.end());
    }
    QVERIFY(report.UnreferencedFiles()->Checked().empty());
    QCOMPARE(report.Tabs->tabText(1), QString("使われていないファイル (%1)").arg(left.size()));
    QCOMPARE(report.StatusText->text(), QString("2 個のファイルをごみ箱に移動しました。"));
  }
  // The report of a folder below the site's top: the trash button reads the
  // pages above it too, and a file they use goes only when the user says so.
  void trashButtonLooksAboveATopTypedTooLow() {
    TempFolder site;
    site.Write("index.htm", "<img src=\"img/used.gif\">");
    site.Write("img/used.gif", "used");
    EmptyTrash(HomeTrash());
    AnsweringPrompts prompts;
    CountingBin bin(prompts);
    WindowOnFolder window(site, &bin);
    SiteReportWindow& report = RunOn(window, site.Join("img"));
    Check(report, u"used.gif");
    report.TrashButton->click();
    QCOMPARE(window.usedFiles.questions.size(), std::size_t{1});
    QCOMPARE(Q(window.usedFiles.questions[0]),
             QString("選択したファイルのうち次のものは、ページからリンクされています。\n\n"
                     "img/used.gif  (index.htm 1 行目)\n\nそれでもごみ箱に移動しますか?"));
    QVERIFY(bin.requests.empty());
    QVERIFY(fs::exists(site.path() / "img/used.gif"));
  }

  // A listed file that another program removes before the press leaves the
  // list, and is not counted among the files moved, checked or not: checked,
  // the trash tells it missing.
  void aFileRemovedMeanwhileIsNotCountedAsMoved() {
    for (const bool checked : {false, true}) {
      TempFolder site;
      site.Write("index.htm", "<p>top</p>");
      site.Write("old.gif", "old");
      site.Write("gone.gif", "gone");
      EmptyTrash(HomeTrash());
      AnsweringPrompts prompts;
      CountingBin bin(prompts);
      WindowOnFolder window(site, &bin);
      SiteReportWindow& report = RunOn(window, site.text());
      Check(report, u"old.gif");
      if (checked) Check(report, u"gone.gif");
      fs::remove(site.path() / "gone.gif");
      report.TrashButton->click();
      QCOMPARE(bin.requests.size(), std::size_t{1});
      QCOMPARE(TrashedAs(HomeTrash(), site.path() / "old.gif").size(), std::size_t{1});
      QCOMPARE(prompts.reports.size(), std::size_t{checked ? 1u : 0u});
      const std::vector<Text>& left = report.Report()->unreferencedFiles;
      QVERIFY(std::find(left.begin(), left.end(), u"gone.gif") == left.end());
      QCOMPARE(report.StatusText->text(), QString("1 個のファイルをごみ箱に移動しました。"));
    }
  }

  // A link that leads nowhere is a file of the folder like any other: it
  // goes only when the user says yes, and until then it stays in the list
  // with its check.
  void aLinkThatLeadsNowhereIsMovedOnlyWhenItGoes() {
    for (const bool answer : {false, true}) {
      TempFolder site;
      site.Write("index.htm", "<p>top</p>");
      fs::create_symlink("nowhere.gif", site.path() / "dead.gif");
      EmptyTrash(HomeTrash());
      AnsweringPrompts prompts;
      prompts.answer = answer;
      CountingBin bin(prompts);
      WindowOnFolder window(site, &bin);
      SiteReportWindow& report = RunOn(window, site.text());
      Check(report, u"dead.gif");
      report.TrashButton->click();
      QCOMPARE(prompts.questions.size(), std::size_t{1});
      const std::vector<Text>& left = report.Report()->unreferencedFiles;
      const bool listed = std::find(left.begin(), left.end(), u"dead.gif") != left.end();
      const bool stayed = fs::is_symlink(fs::symlink_status(site.path() / "dead.gif"));
      QCOMPARE(stayed, !answer);
      QCOMPARE(listed, !answer);
      QCOMPARE(ListTrash(HomeTrash()).size(), std::size_t{answer ? 1u : 0u});
      QCOMPARE(report.UnreferencedFiles()->Checked(),
               answer ? std::vector<Text>{} : std::vector<Text>{u"dead.gif"});
      QCOMPARE(report.StatusText->text(),
               QString("%1 個のファイルをごみ箱に移動しました。").arg(answer ? 1 : 0));
    }
  }

 private:
  static SiteReportWindow& RunOn(WindowOnFolder& window, const Text& top) {
    window.form->MenuCheckSite->trigger();
    SiteReportWindow& report = *window.form->SiteWindow();
    report.SetTop(top);
    QSignalSpy finished(&report, &SiteReportWindow::Finished);
    report.StartButton->click();
    if (finished.count() == 0) finished.wait(60000);
    return report;
  }
  static void Check(SiteReportWindow& report, const Text& file) {
    const std::vector<Text> listed = report.Report()->unreferencedFiles;
    const auto at = std::find(listed.begin(), listed.end(), file);
    QVERIFY2(at != listed.end(), qPrintable(Q(file)));
    report.UnreferencedFiles()->SetChecked(static_cast<int>(at - listed.begin()), true);
  }
};

RegisterWindowTest<SiteReportTrashPosixTest> registered;

}  // namespace
}  // namespace hlc::testing

#include "site_report_trash-posix_test.moc"
