// The site report window on real temporary sites: the lists it shows against
// the site check's own report, filtering and sorting, what a double-click
// opens, the trash button, cancelling, the progress, the CSV file, and the
// ツール menu that opens it.
#include <filesystem>
#include <sstream>

#include <QCheckBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include "app/busy_step.h"
#include "app/site_report_csv.h"
#include "app/site_report_window.h"
#include "app/window_tests.h"
#include "cleanup/delete_request.h"
#include "cleanup/site_top.h"
#include "cli/site_runner.h"
#include "server_check/server_check.h"

namespace hlc::testing {
namespace {

namespace fs = std::filesystem;

// A site of two levels: a page that links another in a sub-folder, a
// picture used from below, one missing from two pages, one spelled in
// other letter case, files nothing links and a page nothing links.
void WriteSite(const TempFolder& site) {
  site.Write("index.htm",
             "<html><body>\n<a href=\"sub/a.htm\">a</a>\n<img src=\"img/gone.gif\">\n"
             "<img src=\"img/Pic.GIF\">\n</body></html>\n");
  site.Write("sub/a.htm", "<html><body>\n<img src=\"../img/pic.gif\">\n"
                          "<a href=\"../index.htm\">top</a>\n<img src=\"../img/gone.gif\">\n"
                          "</body></html>\n");
  site.Write("img/pic.gif", "GIF89a");
  // 1,234 bytes, so that the size column has to show a grouped number.
  site.Write("img/unused.png", std::string(1234, 'x'));
  site.Write("sub/old.bak", "xx");
  site.Write("orphan.html", "<html><body>nobody links here</body></html>\n");
}

// `count` pages in a ring, each linking the next: a folder whose reading
// takes long enough for a close request to come in the middle.
void WritePageRing(const TempFolder& site, int count) {
  // The remainder closes the ring: with 3,000 pages, p2999 links p0. Each page is thus linked, and
  // each link finds its page.
  for (int i = 0; i < count; ++i) {
    site.Write("p" + std::to_string(i) + ".html",
               "<a href=\"p" + std::to_string((i + 1) % count) + ".html\">n</a>\n");
  }
}

// Every row of a model, depth first, its cells joined by " | "; rows below
// an entry are indented.
QStringList RowsOf(const QAbstractItemModel& model, const QModelIndex& parent = {},
                   const QString& indent = {}) {
  QStringList rows;
  for (int row = 0; row < model.rowCount(parent); ++row) {
    QStringList cells;
    for (int column = 0; column < model.columnCount(parent); ++column) {
      // An invalid QVariant turns into an empty string, so a cell without a value still leaves its
      // separator in the row.
      cells << model.index(row, column, parent).data().toString();
    }
    rows << indent + cells.join(" | ");
    // Children hang below column 0, so the walk goes down from there; a model of one level simply
    // adds nothing.
    rows << RowsOf(model, model.index(row, 0, parent), indent + "  ");
  }
  return rows;
}

// Writes the rows in the form RowsOf gives them: the target with its count, then its places
// indented by two spaces. A change to one format needs the same change in the other.
QStringList Expected(const std::vector<SiteMissingTarget>& targets) {
  QStringList rows;
  for (const SiteMissingTarget& target : targets) {
    rows << Q(target.target) + " | " + QString::number(target.uses.size());
    for (const SiteLinkUse& use : target.uses) {
      rows << "  " + Q(use.page) + " | " + QString::number(use.line);
    }
  }
  return rows;
}

QStringList Expected(const std::vector<SiteWarningGroup>& groups) {
  QStringList rows;
  for (const SiteWarningGroup& group : groups) {
    rows << WarningKindName(group.kind) + " | " + Q(group.target) + " | " + Q(group.detail) +
                " | " + QString::number(group.uses.size());
    for (const SiteLinkUse& use : group.uses) {
      // The two separators at the end stand for the empty detail and count cells of a place, so a
      // row reads "page | 3 |  | ".
      rows << "  " + Q(use.page) + " | " + QString::number(use.line) + " | " + " | ";
    }
  }
  return rows;
}

// The report window of `window`, opened from the ツール menu on `top`.
SiteReportWindow& OpenOn(WindowOnFolder& window, const Text& top) {
  // The window exists only after the menu entry has been triggered. Opening it fills in a top of
  // its own, so SetTop has to come afterwards.
  window.form->MenuCheckSite->trigger();
  SiteReportWindow& report = *window.form->SiteWindow();
  report.SetTop(top);
  return report;
}

bool RunToEnd(SiteReportWindow& report) {
  // The spy is in place before the click, so that no signal is lost. wait() reports only a signal
  // that comes after it starts, and count() covers one sent during the click. True means that the
  // run has ended, not that it made a report: a cancelled run sends Finished as well.
  QSignalSpy finished(&report, &SiteReportWindow::Finished);
  report.StartButton->click();
  return finished.wait(60000) || finished.count() > 0;
}

QSortFilterProxyModel* Proxy(QTreeView* view) {
  // An unchecked cast: the view must have a QSortFilterProxyModel as its model. Rows and indexes
  // taken from it are those of the filtered, sorted view, not the report's entry numbers.
  return static_cast<QSortFilterProxyModel*>(view->model());
}

QLineEdit* FilterOf(QTreeView* view) {
  // The filter boxes of the tabs share one name, so the search starts at the view's own parent;
  // from the window it could find another tab's box.
  return view->parentWidget()->findChild<QLineEdit*>("Filter");
}

// Every file under `folder` with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    QFile file(QString::fromStdString(entry.path().string()));
    file.open(QIODevice::ReadOnly);
    files[fs::relative(entry.path(), folder).generic_string()] = file.readAll().toStdString();
  }
  return files;
}

// Takes the path lists and deletes nothing, so the files are still on the disk after a "move" and
// a test can look at exactly what was asked for.
class RecordingBin : public RecycleBin {
 public:
  void DeleteFiles(const Text& pathList) override { requests.push_back(pathList); }
  std::vector<Text> requests;
};

class SiteReportTest : public QObject {
  Q_OBJECT

 private slots:
  void toolsMenuOpensItBesideTheMainWindow() {
    TempFolder site;
    WriteSite(site);
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    // Going down into "sub" makes the opened folder differ from the site's top; otherwise the
    // checks of TopEdit below could not tell the two apart.
    DoubleClickRow(form.DirectoryListBox1, RowOf(*form.DirectoryListBox1, site.Join("sub")));
    QCOMPARE(Q(form.TargetFolder), Q(site.Join("sub")));
    // The shortcut belongs to the window, which must be the active one.
    form.activateWindow();
    // A shortcut sent to a window that is not yet active would be lost.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTest::keySequence(&form, QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    SiteReportWindow* report = form.SiteWindow();
    // Checked before use, since the pointer is null while no report window has been made.
    QVERIFY(report);
    QTRY_VERIFY(report->isVisible());
    // A modal window would block the main window, which the next steps go on using.
    QVERIFY(report->isWindow() && !report->isModal());
    // The top that ④'s question reads pages from, for the user to change.
    QCOMPARE(report->TopEdit->text(), Q(FindSiteTop(form.TargetFolder)));
    QCOMPARE(report->TopEdit->text(), Q(site.text()));
    QCOMPARE(report->SitePathEdit->text(), QString("/"));
    // The main window goes on working meanwhile.
    form.BitBtn5->click();
    QVERIFY(form.ListBox2->Count() > 0);
    // Opened again, it is the same window.
    form.MenuCheckSite->trigger();
    QCOMPARE(form.SiteWindow(), report);
  }

  // The report window closes with the main window, whose closing then ends
  // the program; a walk under way ends with it.
  void closesWithTheMainWindow() {
    TempFolder site;
    for (int page = 0; page < 200; ++page) {
      // 200 pages spread over 8 folders by the remainder, 25 in each, to give the walk something
      // to do when the window closes.
      site.Write("d" + std::to_string(page % 8) + "/p" + std::to_string(page) + ".htm",
                 "<img src=\"gone.gif\">");
    }
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    SiteReportWindow& report = OpenOn(window, site.text());
    QVERIFY(QTest::qWaitForWindowExposed(&report));
    report.StartButton->click();
    // Comes straight after the click, with no wait between them, so the walk has no chance to
    // finish first. The checks below follow at once as well: closing has to have ended the walk by
    // the time close() returns.
    form.close();
    QVERIFY(!form.isVisible());
    QVERIFY(!report.isVisible());
    QVERIFY(!report.Running());
  }

  void showsTheSiteChecksReport() {
    TempFolder site;
    WriteSite(site);
    WindowOnFolder window(site);
    SiteReportWindow& report = OpenOn(window, site.text());
    QVERIFY(RunToEnd(report));
    QVERIFY(window.errors.messages.isEmpty());
    QVERIFY(report.Report());

    // The same check run directly, as the measure for the window. Its options must agree with the
    // window's settings; without the server check there would be no warnings to compare.
    SiteOptions options;
    options.top = site.text();
    options.serverCheck = true;
    const SiteReport direct = CheckSite(options);
    // Guards the comparisons below, which two empty lists would also pass.
    QVERIFY(!direct.missingTargets.empty() && !direct.unreferencedFiles.empty());
    // Rows are compared as ordered lists, so the model has to keep the report's order and not only
    // its contents.
    QCOMPARE(RowsOf(*report.MissingTargets()), Expected(direct.missingTargets));
    QCOMPARE(RowsOf(*report.ServerWarnings()), Expected(direct.serverWarnings));
    QStringList unreferenced;
    for (const Text& file : direct.unreferencedFiles) {
      const fs::path path = site.path() / fs::path(Utf8FromText(file));
      // Sizes are read from the disk and not from the model, which checks that SetSizes was given
      // them in the order of the files.
      unreferenced << Q(NamePart(file)) + " | " + Q(FolderPart(file)) + " | " +
                          QLocale(QLocale::Japanese).toString(qulonglong(fs::file_size(path))) +
                          " バイト";
    }
    QCOMPARE(RowsOf(*report.UnreferencedFiles()), unreferenced);
    QStringList unlinked;
    for (const Text& page : direct.unlinkedPages) {
      unlinked << Q(NamePart(page)) + " | " + Q(FolderPart(page));
    }
    QCOMPARE(RowsOf(*report.UnlinkedPages()), unlinked);
    // None checked at first.
    QVERIFY(report.UnreferencedFiles()->Checked().empty());

    const QStringList titles = {"見つからないリンク先", "使われていないファイル",
                                "どこからもリンクされていないページ", "サーバーから見た警告",
                                "読めなかったもの"};
    // In the order of the tabs, as the loop below uses one number for the tab, its title and its
    // count.
    const std::size_t counts[] = {direct.missingTargets.size(), direct.unreferencedFiles.size(),
                                  direct.unlinkedPages.size(), direct.serverWarnings.size(),
                                  direct.errors.size()};
    for (int i = 0; i < 5; ++i) {
      QCOMPARE(report.Tabs->tabText(i), QString("%1 (%2)").arg(titles[i]).arg(counts[i]));
    }
  }

  void viewsFilterAndSort() {
    TempFolder site;
    WriteSite(site);
    for (int i = 0; i < 12; ++i) {
      // Sizes fall as the numbers rise: f0 has 1,200 bytes and f11 has 100. An order by name can
      // therefore not pass for one by size.
      site.Write("files/f" + std::to_string(i) + ".dat", std::string(100 * (12 - i), 'x'));
    }
    WindowOnFolder window(site);
    SiteReportWindow& report = OpenOn(window, site.text());
    QVERIFY(RunToEnd(report));
    QSortFilterProxyModel* files = Proxy(report.UnreferencedView);
    const int all = files->rowCount();
    QVERIFY(all >= 12);

    FilterOf(report.UnreferencedView)->setText("F1");  // letter case aside
    QStringList names;
    for (int row = 0; row < files->rowCount(); ++row) names << files->index(row, 0).data().toString();
    // "F1" is found anywhere in the name, which brings f10 and f11 along with f1 and leaves out f0
    // and f2 to f9.
    QCOMPARE(names, QStringList({"f1.dat", "f10.dat", "f11.dat"}));
    FilterOf(report.UnreferencedView)->clear();
    QCOMPARE(files->rowCount(), all);

    // By size, as numbers: 100 bytes before 1,200.
    report.UnreferencedView->sortByColumn(2, Qt::AscendingOrder);
    // Starts at the lowest size a row can have, -1 for an unmeasured file, so the first row passes
    // whatever it holds.
    qlonglong last = -1;
    for (int row = 0; row < files->rowCount(); ++row) {
      const qlonglong size = files->index(row, 2).data(kSortRole).toLongLong();
      QVERIFY2(size >= last, qPrintable(files->index(row, 0).data().toString()));
      last = size;
    }

    // A filter on a page keeps the targets whose pages match, with them.
    QSortFilterProxyModel* missing = Proxy(report.MissingView);
    // The text is in the page's name "sub/a.htm" and not in the target "img/gone.gif". The target
    // stays in the view because a row below it matches.
    FilterOf(report.MissingView)->setText("a.htm");
    QVERIFY(missing->rowCount() >= 1);
    for (int row = 0; row < missing->rowCount(); ++row) {
      QVERIFY(missing->rowCount(missing->index(row, 0)) >= 1);
    }
    FilterOf(report.MissingView)->setText("no such text anywhere");
    QCOMPARE(missing->rowCount(), 0);
  }

  void browseButtonPutsThePickedFolderAsTheTop() {
    TempFolder site;
    WriteSite(site);
    WindowOnFolder window(site);
    SiteReportWindow& report = OpenOn(window, site.text());
    window.folderChooser.answer = site.Join("sub");
    report.BrowseButton->click();
    // The chooser opens at the top entered so far, not at some fixed folder.
    QCOMPARE(Q(window.folderChooser.starts.back()), Q(site.text()));
    QCOMPARE(report.TopEdit->text(), Q(site.Join("sub")));
    window.folderChooser.answer.reset();  // cancelled: the top stays
    report.BrowseButton->click();
    QCOMPARE(report.TopEdit->text(), Q(site.Join("sub")));
    QVERIFY(RunToEnd(report));
    QCOMPARE(Q(report.Report()->top), Q(site.Join("sub")));
    // Paths count from the new top: the page is "a.htm" and no longer "sub/a.htm", and the pages
    // above it are not read.
    QCOMPARE(report.Report()->pages, std::vector<Text>({u"a.htm"}));
  }

  void doubleClickOpensThePageOrTheTargetsFolder() {
    TempFolder site;
    WriteSite(site);
    WindowOnFolder window(site);
    SiteReportWindow& report = OpenOn(window, site.text());
    QVERIFY(RunToEnd(report));
    QTreeView* view = report.MissingView;
    QSortFilterProxyModel* missing = Proxy(view);
    QVERIFY(missing->rowCount() > 0);
    // An index of the proxy, as the view would pass it on. The window has to map it to the
    // report's model before it can ask for the Opening.
    const QModelIndex target = missing->index(0, 0);
    view->expand(target);
    const QModelIndex page = missing->index(0, 0, target);
    const QString sep = QDir::separator();

    // Sends the view's signal directly instead of moving the mouse. Earlier calls are cleared, and
    // a count other than one gives an empty ShellCall, whose verb then fails the comparison.
    auto open = [&](const QModelIndex& index) {
      window.shell.calls.clear();
      emit view->doubleClicked(index);
      return window.shell.calls.size() == 1 ? window.shell.calls[0] : ShellCall{};
    };
    ShellCall call = open(page);
    QCOMPARE(call.verb, QString("OPEN"));
    // The page's path is joined to the top, written with the system's separators and put in
    // quotes.
    QCOMPARE(call.file, "\"" + Q(site.text()) + sep +
                            QDir::toNativeSeparators(page.data().toString()) + "\"");
    QCOMPARE(call.owner, &report);

    // A missing target: the folder that would hold it, or the nearest one
    // above that is there.
    call = open(target);
    QCOMPARE(call.verb, QString("explore"));
    QString folder = QFileInfo(target.data().toString()).path();
    // Climbs until a folder exists. QFileInfo::path() gives "." for a name without a folder, which
    // ends the loop at the site's top. "img/gone.gif" stops at once, as "img" is there.
    while (folder != "." && !QFileInfo(Q(site.text()) + "/" + folder).isDir()) {
      folder = QFileInfo(folder).path();
    }
    const QString expected =
        folder == "." ? Q(site.text()) + sep : Q(site.text()) + sep + QDir::toNativeSeparators(folder) + sep;
    QCOMPARE(call.file, "\"" + expected + "\"");
  }

  void trashButtonMovesExactlyTheCheckedFiles() {
    TempFolder site;
    WriteSite(site);
    // A third unreferenced file beside img/unused.png and sub/old.bak; the test checks entries 0
    // and 2 and so needs three.
    site.Write("img/spare.jpg", "x");
    WindowOnFolder window(site);
    RecordingBin bin;
    // The form takes its bin when it is built, so it is built anew; the old one is destroyed
    // first, and the two never exist together.
    window.form.reset();  // again, with a bin that records what it is given
    window.form = std::make_unique<TForm1>(FormSeams{&window.shell, &window.notice, &bin,
                                                     &window.usedFiles, &window.folderChooser,
                                                     &window.saveChooser});
    window.form->show();
    SiteReportWindow& report = OpenOn(window, site.text());
    QVERIFY(RunToEnd(report));
    UnreferencedFilesModel& files = *report.UnreferencedFiles();
    const std::vector<Text> listed = files.Checked();
    QVERIFY(listed.empty());

    // Nothing checked: a message, nothing sent.
    report.TrashButton->click();
    QCOMPARE(window.errors.messages.size(), 1);
    QVERIFY(bin.requests.empty());

    const std::vector<Text>& all = report.Report()->unreferencedFiles;
    QVERIFY(all.size() >= 3);
    // Entry 1 between them stays unchecked, so a button that took a whole range, or the wrong
    // rows, would be found out.
    files.SetChecked(0, true);
    files.SetChecked(2, true);
    const std::vector<Text> checked = {all[0], all[2]};
    QCOMPARE(files.Checked(), checked);
    report.TrashButton->click();
    QVERIFY(window.usedFiles.questions.empty());  // nothing links them
    // One request for both files, not one for each.
    QCOMPARE(bin.requests.size(), std::size_t{1});
    std::vector<ListItem> entries;
    for (const Text& file : checked) {
      Text spelled = file;
      // The report writes "/" between levels, while the list for the bin is built from paths with
      // the system's separator.
      std::replace(spelled.begin(), spelled.end(), u'/', PathSeparator());
      entries.push_back({spelled, true});
    }
    QCOMPARE(Q(bin.requests[0]), Q(BuildPathList(site.text(), entries)));
  }

  // A page that links a checked file since the walk: the question first, and
  // on its No nothing goes.
  void trashAsksFirstWhenAPageLinksACheckedFile() {
    TempFolder site;
    WriteSite(site);
    WindowOnFolder window(site);
    RecordingBin bin;
    window.form.reset();
    window.form = std::make_unique<TForm1>(FormSeams{&window.shell, &window.notice, &bin,
                                                     &window.usedFiles, &window.folderChooser,
                                                     &window.saveChooser});
    window.form->show();
    SiteReportWindow& report = OpenOn(window, site.text());
    QVERIFY(RunToEnd(report));
    const std::vector<Text>& all = report.Report()->unreferencedFiles;
    // The entry number is looked up and not assumed, since SetChecked goes by the position in the
    // report.
    const auto unused = std::find(all.begin(), all.end(), u"img/unused.png");
    QVERIFY(unused != all.end());
    report.UnreferencedFiles()->SetChecked(static_cast<int>(unused - all.begin()), true);
    // Written after the walk, so the report still lists img/unused.png as unused. The button has
    // to read the pages afresh to notice the link.
    site.Write("orphan.html", "<html><body>\n<img src=\"img/unused.png\">\n</body></html>\n");

    window.usedFiles.answer = false;
    report.TrashButton->click();
    QCOMPARE(window.usedFiles.questions.size(), std::size_t{1});
    QVERIFY(Q(window.usedFiles.questions[0]).contains("unused.png"));
    // The question has been asked and answered No, and no request was made for the file.
    QVERIFY(bin.requests.empty());

    window.usedFiles.answer = true;
    report.TrashButton->click();
    // The question comes again: the earlier No is not remembered, and neither is a Yes taken for
    // granted.
    QCOMPARE(window.usedFiles.questions.size(), std::size_t{2});
    QCOMPARE(bin.requests.size(), std::size_t{1});
  }

  void cancelStopsTheWalkAndChangesNothing() {
    TempFolder site;
    // 300 pages and 300 pictures in 10 folders, so that the walk is still going when the cancel
    // button is pressed.
    for (int folder = 0; folder < 10; ++folder) {
      for (int page = 0; page < 30; ++page) {
        const std::string name = "d" + std::to_string(folder) + "/p" + std::to_string(page);
        site.Write(name + ".htm", "<a href=\"p" + std::to_string(page + 1) +
                                      ".htm\">next</a><img src=\"../missing.gif\">\n");
        site.Write(name + ".gif", "x");
      }
    }
    // Taken before the window opens, to cover whatever opening, walking and cancelling might
    // write.
    const auto before = Snapshot(site.path());
    WindowOnFolder window(site);
    SiteReportWindow& report = OpenOn(window, site.text());
    QSignalSpy finished(&report, &SiteReportWindow::Finished);
    report.StartButton->click();
    // The click returns while the walk is still to be done; the cancel below depends on that.
    QVERIFY(report.Running());
    QVERIFY(report.CancelButton->isEnabled());
    report.CancelButton->click();
    // A cancelled run sends Finished too, and the state below is settled only then.
    QVERIFY(finished.wait(60000) || finished.count() > 0);
    QVERIFY(!report.Running());
    QVERIFY(!report.Report());
    // Without a report the models have no rows at all, so no half-made list is left on show.
    QCOMPARE(report.MissingTargets()->rowCount(), 0);
    QCOMPARE(report.UnreferencedFiles()->rowCount(), 0);
    QCOMPARE(report.StatusText->text(), QString("中止しました。一覧には何も出していません。"));
    QVERIFY(report.StartButton->isEnabled() && !report.CancelButton->isEnabled());
    QVERIFY(before == Snapshot(site.path()));
    QVERIFY(window.errors.messages.isEmpty());
  }

  void progressBarCountsFoldersAndPages() {
    TempFolder site;
    for (int page = 0; page < 40; ++page) {
      site.Write("s" + std::to_string(page % 4) + "/p" + std::to_string(page) + ".htm", "x");
    }
    WindowOnFolder window(site);
    SiteReportWindow& report = OpenOn(window, site.text());
    // Connected before the run, because the bar may move and reach its end while the run is waited
    // for.
    QSignalSpy moved(report.Progress, &QProgressBar::valueChanged);
    QVERIFY(RunToEnd(report));
    QVERIFY(moved.count() >= 1);
    QCOMPARE(report.Progress->value(), report.Progress->maximum());
    // Taken from the report, which leaves it to the check what counts as a folder; the 40 pages
    // are known from the loop above.
    const std::size_t folders = report.Report()->folders.size();
    QCOMPARE(report.Report()->pages.size(), std::size_t{40});
    // "%1" stands twice, and a single arg() fills both places with the same number.
    QCOMPARE(report.ProgressText->text(), QString("フォルダ %1 / %1、ページ 40 / 40").arg(folders));
  }

  void csvIsSavedAndReadsBack() {
    TempFolder site;
    WriteSite(site);
    // A comma in the name, to force quotes in the saved file.
    site.Write("odd,name.gif", "x");
    TempFolder out;
    WindowOnFolder window(site);
    SiteReportWindow& report = OpenOn(window, site.text());
    QVERIFY(RunToEnd(report));
    const Text file = out.Join("サイト.csv");
    window.saveChooser.answer = file;
    report.SaveCsvButton->click();
    QVERIFY(window.errors.messages.isEmpty());
    QCOMPARE(window.saveChooser.filters.value(0), QString("CSV ファイル (*.csv)"));
    QFile saved(Q(file));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    // The UTF-8 byte order mark, which lets spreadsheet programs recognise the encoding of the
    // Japanese text.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    // The expected bytes come from the same report, with the sizes measured here in the order of
    // its files, as SiteReportCsv takes them.
    QCOMPARE(bytes, QByteArray::fromStdString(SiteReportCsv(*report.Report(), [&] {
               std::vector<long long> sizes;
               for (const Text& f : report.Report()->unreferencedFiles) {
                 sizes.push_back(static_cast<long long>(
                     fs::file_size(site.path() / fs::path(Utf8FromText(f)))));
               }
               return sizes;
             }())));
    // Read back: the header, then one row per place, quotes undone.
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(lines.value(0), QString("一覧,パス,ページ,行,詳しく"));
    // The name is quoted for its comma, page and line are empty for a file, and the last field is
    // its size of 1 byte.
    QVERIFY(lines.contains("使われていないファイル,\"odd,name.gif\",,,1"));
    std::size_t places = 0;
    for (const SiteMissingTarget& target : report.Report()->missingTargets) {
      places += target.uses.size();
      for (const SiteLinkUse& use : target.uses) {
        // The comma added at the end closes the line number and leaves the detail field empty.
        QVERIFY(lines.contains(QString("見つからないリンク先,%1,%2,%3")
                                   .arg(Q(target.target), Q(use.page))
                                   .arg(use.line) + ","));
      }
    }
    // Shows that the loop above did compare something; with no missing targets it would pass
    // without a look at the file.
    QVERIFY(places > 0);
  }

  // The JSON is the runner's for the same site, byte for byte, also for a
  // site served below the server's root, whose links from the root the
  // site path decides.
  void jsonIsTheRunnersSiteJson_data() {
    QTest::addColumn<QString>("sitePath");
    QTest::newRow("served at the root") << "/";
    QTest::newRow("served below it") << "/~me/";
  }
  void jsonIsTheRunnersSiteJson() {
    QFETCH(QString, sitePath);
    TempFolder site;
    WriteSite(site);
    // Two links from the server's root to the same picture. Served at "/~me/" the first one leads
    // to img/pic.gif, and served at "/" the second one does, so the site path changes the result.
    site.Write("rooted.htm", "<img src=\"/~me/img/pic.gif\"><img src=\"/img/pic.gif\">\n");
    TempFolder out;
    WindowOnFolder window(site);
    SiteReportWindow& report = OpenOn(window, site.text());
    // Set before the run, as the check resolves the links while it walks.
    report.SitePathEdit->setText(sitePath);
    QVERIFY(RunToEnd(report));
    const Text file = out.Join("サイト.json");
    window.saveChooser.answer = file;
    report.SaveJsonButton->click();
    QVERIFY(window.errors.messages.isEmpty());
    QCOMPARE(window.saveChooser.filters.value(0), QString("JSON ファイル (*.json)"));
    QFile saved(Q(file));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();

    // The runner gets the settings that the window used: the same folder, the same site path and
    // the server check. A difference in one of them could show up in the bytes.
    cli::Options options;
    options.site = true;
    options.json = true;
    options.serverCheck = true;
    options.folder = site.text();
    options.sitePath = ToText(sitePath);
    std::ostringstream runner, errors;
    cli::SiteMain(options, runner, errors, nullptr);
    QCOMPARE(bytes, QByteArray::fromStdString(runner.str()));
    // Read back: the lists of the report.
    const QJsonObject object = QJsonDocument::fromJson(bytes).object().value("site").toObject();
    QCOMPARE(object.value("missingTargets").toArray().size(),
             qsizetype(report.Report()->missingTargets.size()));
    QCOMPARE(object.value("unreferencedFiles").toArray().size(),
             qsizetype(report.Report()->unreferencedFiles.size()));
  }

  void csvFieldQuoting_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain") << "a/b.htm" << "a/b.htm";
    QTest::newRow("comma") << "a,b" << "\"a,b\"";
    // Quotes inside the field are doubled and the field is wrapped in a pair of its own.
    QTest::newRow("quote") << "say \"hi\"" << "\"say \"\"hi\"\"\"";
    // The line break stays as it is; the quotes around the field are what keep it in one record.
    QTest::newRow("line break") << "a\nb" << "\"a\nb\"";
    // Characters outside ASCII do not call for quotes by themselves.
    QTest::newRow("Japanese") << "日本語.htm" << "日本語.htm";
  }
  void csvFieldQuoting() {
    QFETCH(QString, field);
    QFETCH(QString, written);
    // The field goes in and comes out as UTF-8 bytes, which is how fromStdString and toStdString
    // convert.
    QCOMPARE(QString::fromStdString(CsvField(field.toStdString())), written);
  }

  // A tab counts only a list that the run made: one folder's server check
  // makes none but the warnings, and a walk with the box unticked makes no
  // warnings. A count of 0 there would say that nothing is missing, unused
  // or warned about; the JSON, which would say so too, is not offered.
  void tabsCountOnlyTheListsThatWereMade_data() {
    QTest::addColumn<bool>("wholeSite");
    QTest::addColumn<bool>("serverCheck");
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("the folder's server check")
        << false << true
        << QStringList{"見つからないリンク先", "使われていないファイル",
                       "どこからもリンクされていないページ", "サーバーから見た警告 (1)",
                       "読めなかったもの", "外部リンク"};
    QTest::newRow("the site without the server check")
        << true << false
        << QStringList{"見つからないリンク先 (1)", "使われていないファイル (1)",
                       "どこからもリンクされていないページ (0)", "サーバーから見た警告",
                       "読めなかったもの (0)", "外部リンク"};
  }
  void tabsCountOnlyTheListsThatWereMade() {
    QFETCH(bool, wholeSite);
    QFETCH(bool, serverCheck);
    QFETCH(QStringList, titles);
    TempFolder site;
    // One missing picture and one unused file give the two counts of 1. Nothing links index.htm
    // either, yet it is not counted as unlinked, hence the 0 in that title.
    site.Write("index.htm", "<img src=\"gone.gif\">\n");
    site.Write("unused.gif", "x");
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    SiteReportWindow& report = OpenOn(window, site.text());
    // Made before either way of starting, because the folder's server check starts from the menu
    // entry itself.
    QSignalSpy finished(&report, &SiteReportWindow::Finished);
    if (wholeSite) {
      report.ServerCheckBox->setChecked(serverCheck);
      report.StartButton->click();
    } else {
      // Starts the check of the folder alone; there is no start button to press in this case.
      form.MenuServerCheck->trigger();
    }
    QVERIFY(finished.wait(60000) || finished.count() > 0);
    QVERIFY(window.errors.messages.isEmpty());
    QStringList shown;
    for (int i = 0; i < report.Tabs->count(); ++i) shown << report.Tabs->tabText(i);
    QCOMPARE(shown, titles);
    // The CSV can be saved after both kinds of run, the JSON only after one over the whole site.
    QVERIFY(report.SaveCsvButton->isEnabled());
    QCOMPARE(report.SaveJsonButton->isEnabled(), wholeSite);
  }

  // Closing the report window while ② runs in the main window.
  void closingTheReportWindowDuringTheLinkCheck() {
    TempFolder site;
    constexpr int kPages = 2000;
    WritePageRing(site, kPages);
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    SiteReportWindow& report = OpenOn(window, site.text());
    QVERIFY(QTest::qWaitForWindowExposed(&report));
    // With an interval of 0 the step lets events in as often as it can, so that the timer below
    // fires while the step is running.
    BusyStep::SetEventInterval(0);
    bool inStep = false;
    // Queued before the click and delivered from inside the step. `inStep` records that this is
    // what happened; a close before or after the step would prove nothing.
    QTimer::singleShot(0, [&] {
      inStep = BusyStep::Current() != nullptr;
      report.windowHandle()->close();
    });
    QTest::mouseClick(form.BitBtn5, Qt::LeftButton);
    // Put back for the tests that follow, since the setting is shared by all steps.
    BusyStep::SetEventInterval(20);
    QVERIFY(inStep);
    QVERIFY(form.isVisible());
    QVERIFY(!report.isVisible());
    // One row for each page: the link check ran to its end although the other window closed in the
    // middle.
    QCOMPARE(form.ListBox9->Count(), kPages);
  }

  // Closed while the trash button's question reads the pages, the window
  // ends that reading and closes, and nothing goes to the trash.
  void closingDuringTheTrashButtonsReadingMovesNothing() {
    TempFolder site;
    WritePageRing(site, 3000);
    site.Write("unused.gif", "x");
    // Declared before the window that is given its address, and so destroyed after it.
    RecordingBin bin;
    WindowOnFolder window(site, &bin);
    SiteReportWindow& report = OpenOn(window, site.text());
    QVERIFY(QTest::qWaitForWindowExposed(&report));
    QVERIFY(RunToEnd(report));
    const std::vector<Text>& all = report.Report()->unreferencedFiles;
    const auto unused = std::find(all.begin(), all.end(), u"unused.gif");
    QVERIFY(unused != all.end());
    report.UnreferencedFiles()->SetChecked(static_cast<int>(unused - all.begin()), true);
    bool inStep = false;
    // Queued only after the site's run has ended; earlier it would fire during that run and close
    // the window too soon. The 3,000 pages make the reading long enough for it to arrive in the
    // middle.
    QTimer::singleShot(0, [&] {
      inStep = BusyStep::Current() != nullptr;
      report.windowHandle()->close();
    });
    report.TrashButton->click();
    QVERIFY(inStep);
    QVERIFY(!report.isVisible());
    QVERIFY(bin.requests.empty());
    // The reading was broken off before the question, so the user is not asked about a window that
    // has gone.
    QVERIFY(window.usedFiles.questions.empty());
    QVERIFY(fs::exists(site.path() / "unused.gif"));
  }

  // The server check of the folder alone, in the warnings' tab: the
  // runner's warnings, each in its group.
  void serverCheckShowsTheFoldersWarnings() {
    TempFolder site;
    WriteSite(site);
    // Adds a fragment that index.htm does not have and a link to another site, so that warnings of
    // several kinds have to be grouped.
    site.Write("frag.htm", "<a href=\"index.htm#nowhere\">x</a>\n<a href=\"http://example.invalid/\">e</a>\n");
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    form.MenuServerCheck->trigger();
    SiteReportWindow* report = form.SiteWindow();
    QVERIFY(report);
    // Made after the check has been started, as the pointer is known only now. This works because
    // the trigger returns before the check is done.
    QSignalSpy finished(report, &SiteReportWindow::Finished);
    QVERIFY(finished.wait(60000) || finished.count() > 0);
    // The window brings the warnings' tab to the front by itself; it is the fourth, counted from
    // 0.
    QCOMPARE(report->Tabs->currentIndex(), 3);
    // The same check run directly on the main window's folder and file list, as a flat list
    // without groups.
    const std::vector<ServerWarning> warnings =
        CheckForServer(form.TargetFolder, form.FileListBox1->Items());
    QVERIFY(!warnings.empty());
    std::size_t places = 0;
    for (const SiteWarningGroup& group : report->Report()->serverWarnings) {
      places += group.uses.size();
      for (const SiteLinkUse& use : group.uses) {
        QVERIFY(std::find(warnings.begin(), warnings.end(),
                          ServerWarning{use.page, use.line, group.kind, group.target,
                                        group.detail}) != warnings.end());
      }
    }
    // The loop shows that each place shown is a real warning, and the equal number shows that
    // grouping has dropped none.
    QCOMPARE(places, warnings.size());
    QCOMPARE(report->Tabs->tabText(3),
             QString("サーバーから見た警告 (%1)").arg(report->Report()->serverWarnings.size()));
    // Done, and shown as done: not busy, and the folder's pages counted.
    QVERIFY(report->Progress->maximum() > 0);
    QCOMPARE(report->Progress->value(), report->Progress->maximum());
    QCOMPARE(report->ProgressText->text(),
             QString("フォルダ 1 / 1、ページ %1 / %1").arg(form.FileListBox1->Items().size()));
  }
};

// Nothing refers to this object by name; it is there for what its construction does.
RegisterWindowTest<SiteReportTest> registered;

}  // namespace
}  // namespace hlc::testing

#include "site_report_test.moc"
