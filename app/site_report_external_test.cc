// The site report window's check of the links to other sites, against the
// test's own server on 127.0.0.1: nothing asked while the box is off, the
// tab's rows with their pages and lines, the same JSON as the runner's,
// the CSV rows, and the cancel button during a slow answer. The user's
// cache folder lies in a temporary folder and no proxy is used, both put
// back afterwards.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTreeView>

#include "app/site_report_window.h"
#include "app/window_tests.h"
#include "cli/runner_test_support.h"
#include "external/environment_guard.h"
#include "external/test_server.h"

namespace hlc::testing {
namespace {

using external::testing::EnvironmentGuard;
using external::testing::Reply;
using external::testing::Request;
using external::testing::TestServer;

// The tests read the tab's title at this index, so it must change when a tab is put in or moved
// before it.
constexpr int kExternalTab = 5;

// The user's cache folder in `home`, and no proxy, while it lasts.
class NetworkSettings {
 public:
  // Make this after the TempFolder and before the window or the runner starts its check. Locals
  // are destroyed in reverse, so the variables are put back before the folder they point to goes.
  // The "*" exempts every host from a proxy.
  explicit NetworkSettings(const TempFolder& home)
#ifdef _WIN32
      : cache_("LOCALAPPDATA", home.path().string()),
#else
      : cache_("XDG_CACHE_HOME", home.path().string()),
#endif
        proxy_("no_proxy", "*") {
  }

 private:
  EnvironmentGuard cache_, proxy_;
};

// Every row of a model, depth first, its cells joined by " | "; rows below
// an entry are indented.
QStringList RowsOf(const QAbstractItemModel& model, const QModelIndex& parent = {},
                   const QString& indent = {}) {
  QStringList rows;
  for (int row = 0; row < model.rowCount(parent); ++row) {
    QStringList cells;
    for (int column = 0; column < model.columnCount(parent); ++column) {
      cells << model.index(row, column, parent).data().toString();
    }
    rows << indent + cells.join(" | ");
    // Entries below a row hang on its column 0, as is usual for Qt tree models, so only that index
    // is followed. Each level adds two spaces, which lets the tests tell a page row from a link
    // row.
    rows << RowsOf(model, model.index(row, 0, parent), indent + "  ");
  }
  return rows;
}

// The window is dereferenced straight after the trigger, so the menu action must have created it
// by the time trigger() returns.
SiteReportWindow& OpenOn(WindowOnFolder& window, const Text& top) {
  window.form->MenuCheckSite->trigger();
  SiteReportWindow& report = *window.form->SiteWindow();
  report.SetTop(top);
  return report;
}

bool RunToEnd(SiteReportWindow& report) {
  // The spy must exist before the click, or a Finished emitted during the click would be lost.
  // wait() reports only a signal that arrives while it waits, so the count covers one that came
  // earlier.
  QSignalSpy finished(&report, &SiteReportWindow::Finished);
  report.StartButton->click();
  return finished.wait(60000) || finished.count() > 0;
}

std::size_t RequestsFor(const TestServer& server, const std::string& path) {
  std::size_t n = 0;
  // Each comparison adds 0 or 1, and the path must match exactly: "/a" does not count "/ab".
  for (const Request& r : server.requests()) n += r.path == path;
  return n;
}

// Qt Test runs each private slot as a test of its own. Each one builds its own server, folders and
// window, so no cache or request count carries over from one to the next.
class SiteReportExternalTest : public QObject {
  Q_OBJECT

 private slots:
  void boxOffAsksNothingOfTheNetwork() {
    TestServer server([](const Request&) { return Reply{200, {}, "ok"}; });
    TempFolder site, home;
    site.Write("index.html", "<a href=\"" + server.Url("/a") + "\">a</a>\n");
    NetworkSettings settings(home);
    WindowOnFolder window(site);
    SiteReportWindow& report = OpenOn(window, site.text());
    QVERIFY(!report.ExternalCheckBox->isChecked());
    QVERIFY(RunToEnd(report));
    // The page does link to the server, so an empty list shows that the unticked box held the
    // request back. The tab's title then carries no count at all, not "(0)".
    QVERIFY(server.requests().empty());
    QVERIFY(!report.External());
    QCOMPARE(report.ExternalLinks()->rowCount(), 0);
    QCOMPARE(report.Tabs->tabText(kExternalTab), QString("外部リンク"));
  }

  // The walk reads the links to other sites for the box alone; the server's
  // warnings, not asked for, stay out of the report.
  void boxWorksWithoutTheServerCheck() {
    TestServer server([](const Request&) { return Reply{404, {}, ""}; });
    TempFolder site, home;
    site.Write("index.html", "<a href=\"" + server.Url("/a") + "\">a</a>\n");
    NetworkSettings settings(home);
    WindowOnFolder window(site);
    SiteReportWindow& report = OpenOn(window, site.text());
    report.ServerCheckBox->setChecked(false);
    QVERIFY(report.ExternalCheckBox->isEnabled());
    report.ExternalCheckBox->setChecked(true);
    QVERIFY(RunToEnd(report));
    QCOMPARE(RequestsFor(server, "/a"), std::size_t{1});
    // The count is of links checked, whatever the result: the one link here answers 404 and still
    // gives (1).
    QCOMPARE(report.Tabs->tabText(kExternalTab), QString("外部リンク (1)"));
    QCOMPARE(report.ServerWarnings()->rowCount(), 0);
  }

  void tabListsEachLinkWithItsPlacesAndSavesAsTheRunnerDoes() {
    TestServer server([](const Request& r) {
      if (r.path == "/gone") return Reply{404, {}, ""};
      // The new address falls through to the last reply, so the moved link ends with status 200
      // and the result 移転した.
      if (r.path == "/old") return Reply{301, {{"Location", "/new"}}, ""};
      return Reply{200, {}, "ok"};
    });
    const std::string ok = server.Url("/ok"), gone = server.Url("/gone"), old = server.Url("/old");
    TempFolder site, home, runnerHome, out;
    site.Write("index.html", "<a href=\"" + ok + "\">ok</a>\n<a href=\"" + gone +
                                 "\">gone</a>\n<a href=\"sub/a.html\">a</a>\n");
    site.Write("sub/a.html", "<a href=\"" + old + "\">old</a>\n<img src=\"" + ok + "\">\n");
    std::string runnerJson;
    {
      // The runner gets a cache folder of its own, and the block ends its settings before the
      // window's begin. With a shared cache the window would find the answers there and the
      // request counts compared below would differ.
      NetworkSettings settings(runnerHome);
      const cli::testing::Result r =
          cli::testing::RunCli({u"--site", u"--json", u"--server-check", u"--external",
                                site.text()});
      QCOMPARE(r.status, 1);
      runnerJson = r.out;
    }
    // The server counts the requests of both runs, so the window's share is the total less this
    // number.
    const std::size_t runnerRequests = server.requests().size();

    NetworkSettings settings(home);
    WindowOnFolder window(site);
    SiteReportWindow& report = OpenOn(window, site.text());
    report.ExternalCheckBox->setChecked(true);
    QVERIFY(RunToEnd(report));
    QVERIFY(window.errors.messages.isEmpty());
    QVERIFY(report.External());
    // Each address once, and the moved one's new address.
    QCOMPARE(server.requests().size() - runnerRequests, runnerRequests);
    // One request came from the runner and one from the window.
    QCOMPARE(RequestsFor(server, "/gone"), std::size_t{2});

    const QStringList rows = RowsOf(*report.ExternalLinks());
    // Three links and four places: the ok address stands in both pages, the other two in one page
    // each.
    QCOMPARE(rows.size(), 3 + 4);
    QVERIFY2(rows.contains(Q(TextFromUtf8(gone)) +
                           " | 1 壊れている | 404 | ページがありません (404) | 1"),
             qPrintable(rows.join('\n')));
    QVERIFY(rows.contains(Q(TextFromUtf8(ok)) + " | 8 問題なし | 200 |  | 2"));
    // A pattern is used because the text around the new address is left open; the addresses are
    // escaped since their dots would match any character. No match gives -1, which must be ruled
    // out before the row after it is read.
    const int oldRow = static_cast<int>(rows.indexOf(QRegularExpression(
        "^" + QRegularExpression::escape(Q(TextFromUtf8(old))) + " \\| 2 移転した \\| 200 \\| .*" +
        QRegularExpression::escape(Q(TextFromUtf8(server.Url("/new")))) +
        " \\| 1$")));
    QVERIFY2(oldRow >= 0, qPrintable(rows.join('\n')));
    QCOMPARE(rows.value(oldRow + 1), QString("  sub/a.html |  |  |  | 1"));
    const int okRow = static_cast<int>(rows.indexOf(QRegularExpression("^" +
        QRegularExpression::escape(Q(TextFromUtf8(ok))) + " \\| .*")));
    QCOMPARE(rows.mid(okRow + 1, 2),
             QStringList({"  index.html |  |  |  | 1", "  sub/a.html |  |  |  | 2"}));
    QCOMPARE(report.Tabs->tabText(kExternalTab), QString("外部リンク (3)"));

    // Sorted by result, broken first; filtered by a result or a page.
    auto* proxy = static_cast<QSortFilterProxyModel*>(report.ExternalView->model());
    // The results are 1, 2 and 8, so the order is gone, old, ok.
    QCOMPARE(proxy->index(0, 0).data().toString(), Q(TextFromUtf8(gone)));
    QCOMPARE(proxy->index(2, 0).data().toString(), Q(TextFromUtf8(ok)));
    proxy->setFilterFixedString("移転");
    QCOMPARE(proxy->rowCount(), 1);
    QCOMPARE(proxy->index(0, 0).data().toString(), Q(TextFromUtf8(old)));
    // The page name stands only in the rows below the links, so a link has to stay when one of its
    // places matches. Here ok and gone stay, while old is named by sub/a.html alone.
    proxy->setFilterFixedString("index.html");
    QCOMPARE(proxy->rowCount(), 2);
    // The filter must be emptied before the rows are used again, so that row 0 is looked up in the
    // full sorted list.
    proxy->setFilterFixedString(QString());

    // A page row opens the page.
    const QModelIndex goneRow = proxy->index(0, 0);
    window.shell.calls.clear();
    // The signal is emitted directly, in place of a mouse event, with an index of the proxy, as
    // the view itself would give. The first child of the gone link is its place in index.html.
    emit report.ExternalView->doubleClicked(proxy->index(0, 0, goneRow));
    QCOMPARE(window.shell.calls.size(), std::size_t{1});
    QCOMPARE(window.shell.calls[0].verb, QString("OPEN"));
    QCOMPARE(window.shell.calls[0].file,
             "\"" + Q(site.text()) + QDir::separator() + "index.html\"");
    window.shell.calls.clear();
    // A double click on the link row itself opens nothing.
    emit report.ExternalView->doubleClicked(goneRow);
    QVERIFY(window.shell.calls.empty());

    // The JSON as the runner writes it, and a CSV row for each place.
    const Text json = out.Join("site.json");
    QVERIFY(report.SaveJson(json));
    QFile savedJson(Q(json));
    QVERIFY(savedJson.open(QIODevice::ReadOnly));
    // The comparison is byte for byte. The runner was given --server-check while the window's box
    // for it was left as it starts, so this also relies on that box being ticked by default.
    QCOMPARE(savedJson.readAll().toStdString(), runnerJson);
    const Text csv = out.Join("site.csv");
    QVERIFY(report.SaveCsv(csv));
    QFile savedCsv(Q(csv));
    QVERIFY(savedCsv.open(QIODevice::ReadOnly));
    // The first three bytes are the byte-order mark, which would otherwise stick to the header
    // row.
    const QStringList lines = QString::fromUtf8(savedCsv.readAll().mid(3)).split("\r\n");
    QVERIFY(lines.contains(QString("外部リンク 1 壊れている,%1,index.html,2,ページがありません (404)")
                               .arg(Q(TextFromUtf8(gone)))));
    QVERIFY(lines.contains(QString("外部リンク 8 問題なし,%1,sub/a.html,2,").arg(Q(TextFromUtf8(ok)))));
    // Four rows for three links, since the CSV has one for each place.
    QCOMPARE(lines.filter(QRegularExpression("^外部リンク ")).size(), 4);

    // Again: from the cache, nothing asked.
    const std::size_t asked = server.requests().size();
    // The same home folder is still set, so this run finds what the first one stored. All three
    // links come from the cache, the broken one included.
    QVERIFY(RunToEnd(report));
    QCOMPARE(server.requests().size(), asked);
    QVERIFY(report.External()->fromCache == 3);
    QCOMPARE(report.ExternalLinks()->rowCount(), 3);
  }

  void cancelDuringASlowAnswerLeavesTheRestUnchecked() {
    TestServer server([](const Request& r) {
      if (r.path == "/fast") return Reply{200, {}, "ok"};
      // The last value delays the reply. It is twice the 60000 allowed for Finished after the
      // cancel, so a cancel that waited for the answers would fail the test.
      return Reply{200, {}, "late", 120000};
    });
    TempFolder site, home;
    std::string page;
    for (const char* path : {"/fast", "/slow1", "/slow2", "/slow3"}) {
      page += "<a href=\"" + server.Url(path) + "\">x</a>\n";
    }
    site.Write("index.html", page);
    NetworkSettings settings(home);
    WindowOnFolder window(site);
    SiteReportWindow& report = OpenOn(window, site.text());
    report.ExternalCheckBox->setChecked(true);
    // RunToEnd would block until the check is over, and the button has to be pressed in the middle
    // of it.
    QSignalSpy finished(&report, &SiteReportWindow::Finished);
    report.StartButton->click();
    // The quick one settled, the slow ones waiting for their answers.
    QTRY_VERIFY_WITH_TIMEOUT(report.ProgressText->text() == QString("外部リンク 1 / 4"), 60000);
    // Makes sure that a slow request has reached the server, so that the cancel interrupts one
    // under way and not merely links still queued.
    QTRY_VERIFY_WITH_TIMEOUT(RequestsFor(server, "/slow1") > 0, 60000);
    QVERIFY(report.Running());
    report.CancelButton->click();
    // Ended long before the server would answer.
    QVERIFY(finished.wait(60000) || finished.count() > 0);
    QVERIFY(!report.Running());
    QVERIFY(report.External());
    const auto& links = report.External()->links;
    QCOMPARE(links.size(), std::size_t{4});
    for (const external::ExternalLink& link : links) {
      const bool fast = link.target == TextFromUtf8(server.Url("/fast"));
      // A link whose request was cut off counts as unchecked, the same as one never asked; the
      // result already in hand is kept.
      QCOMPARE(link.result.status,
               fast ? external::LinkStatus::kOk : external::LinkStatus::kUnchecked);
    }
    const QStringList rows = RowsOf(*report.ExternalLinks());
    // Page rows have an empty result cell, so the filter finds link rows only: the three slow
    // ones.
    QCOMPARE(rows.filter(" | 6 確かめていない | ").size(), 3);
    QVERIFY(report.StatusText->text().contains("外部リンクの確認は中止しました"));
  }
};

// Nothing else here refers to the class; constructing this global at start-up is what registers
// it.
RegisterWindowTest<SiteReportExternalTest> registered;

}  // namespace
}  // namespace hlc::testing

#include "site_report_external_test.moc"
