/*
 * Runs a check of a site, or of one folder as the server would see it, and shows what was found in
 * six filterable tabs, with CSV and JSON export and a button that moves checked unused files to
 * the trash. Run does the check on a worker thread, which touches no widget: it raises counters
 * that a timer reads, and queues its Outcome to Show on the window's thread. Show joins the worker
 * and, when the check succeeded, passes the result to ShowReport, which fills the models. report_,
 * external_, sizes_, options_ and wholeSite_ describe the list on screen and decide which buttons
 * and tab counts are live, so SetRunning and UpdateTitles must follow a change to them.
 */
#include "app/site_report_window.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <map>
#include <sstream>
#include <system_error>
#include <tuple>
#include <new>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/busy_step.h"
#include "app/error_box.h"
#include "app/qt_text.h"
#include "app/site_guard.h"
#include "app/site_report_csv.h"
#include "cleanup/delete_request.h"
#include "cli/site_report.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "server_check/server_check.h"

namespace hlc {
namespace {

// In milliseconds: ten times a second the window reads the worker's counters. The worker sends no
// signal per page, so its speed does not flood the event queue.
constexpr int kProgressIntervalMs = 100;

Text Quoted(const Text& text) { return u"\"" + text + u"\""; }

// Grouped by the Japanese locale whatever the system's own is: 12345 becomes "12,345".
QString Count(std::size_t n) { return QLocale(QLocale::Japanese).toString(qulonglong(n)); }

// A top-relative path in the system's spelling.
Text SystemSpelling(Text relative) {
  // The report spells paths with '/'. Where the system's separator is '\', "img/a.gif" becomes
  // "img\a.gif"; elsewhere the text comes back unchanged. Applying it twice does no harm, which
  // FullPath relies on when it is given a name already in the system's spelling.
  if (PathSeparator() != u'/') std::replace(relative.begin(), relative.end(), u'/', PathSeparator());
  return relative;
}

// The heading ends with a line break and each name begins with one, so a blank line parts them.
// With no folders it yields the heading alone, which TrashChecked builds but does not show.
Text FoldersLeftOutMessage(const std::vector<Text>& folders) {
  Text message = TextFromUtf8("次の名前は今はフォルダなので、ごみ箱に移動しません。\n");
  for (const Text& folder : folders) message += u"\n" + ShownName(folder);
  return message;
}

}  // namespace

// What one run hands from the worker to the window. The worker fills it completely before queuing
// Show, and does not touch it afterwards, so it needs no lock. When failed is set, failure holds
// the text for the error box and the report is not used. sizes runs parallel to
// report.unreferencedFiles, with -1 where no regular file was found. external stays null unless
// the links to other sites were checked.
struct SiteReportWindow::Outcome {
  SiteReport report;
  std::shared_ptr<const external::ExternalReport> external;
  bool externalCancelled = false;
  std::vector<long long> sizes;
  Text failure;
  bool failed = false;
};

// Builds the widgets, then the models, then the tabs, because MakeTab needs a model and fills in
// the view pointers that are named afterwards. The last steps put the window in its idle state:
// with no report yet, SetRunning(false) leaves the trash and save buttons off.
SiteReportWindow::SiteReportWindow(SiteReportSeams seams, QWidget* parent)
    : QWidget(parent, Qt::Window), seams_(seams) {
  setObjectName(QStringLiteral("SiteReportWindow"));
  setWindowTitle(QStringLiteral("サイト全体の調査 - HTMLリンクのチェック"));
  auto* layout = new QVBoxLayout(this);

  auto* fields = new QFormLayout;
  auto* topRow = new QHBoxLayout;
  TopEdit = new QLineEdit(this);
  TopEdit->setObjectName(QStringLiteral("TopEdit"));
  TopEdit->setToolTip(QStringLiteral("このフォルダから下にあるページとファイルをすべて調べます"));
  BrowseButton = new QPushButton(QStringLiteral("参照(&B)..."), this);
  BrowseButton->setObjectName(QStringLiteral("BrowseButton"));
  topRow->addWidget(TopEdit, 1);
  topRow->addWidget(BrowseButton);
  auto* topLabel = new QLabel(QStringLiteral("サイトの一番上のフォルダ(&T):"), this);
  topLabel->setBuddy(TopEdit);
  fields->addRow(topLabel, topRow);
  auto* pathRow = new QHBoxLayout;
  SitePathEdit = new QLineEdit(QStringLiteral("/"), this);
  SitePathEdit->setObjectName(QStringLiteral("SitePathEdit"));
  SitePathEdit->setToolTip(
      QStringLiteral("サーバーのこのパスにサイトを置くとき (例: /~user/)。一番上なら / のまま"));
  ServerCheckBox = new QCheckBox(QStringLiteral("サーバーから見た確認もする(&V)"), this);
  ServerCheckBox->setObjectName(QStringLiteral("ServerCheckBox"));
  ServerCheckBox->setChecked(true);
  pathRow->addWidget(SitePathEdit, 1);
  pathRow->addWidget(ServerCheckBox);
  ExternalCheckBox = new QCheckBox(QStringLiteral("外部リンクも確かめる(&X)"), this);
  ExternalCheckBox->setObjectName(QStringLiteral("ExternalCheckBox"));
  ExternalCheckBox->setToolTip(QStringLiteral(
      "調べ終わったあと、他のサイトへのリンクをネットワークで一つずつ確かめます"));
  pathRow->addWidget(ExternalCheckBox);
  auto* pathLabel = new QLabel(QStringLiteral("サーバー上のパス(&P):"), this);
  pathLabel->setBuddy(SitePathEdit);
  fields->addRow(pathLabel, pathRow);
  layout->addLayout(fields);

  auto* runRow = new QHBoxLayout;
  StartButton = new QPushButton(QStringLiteral("調べる(&S)"), this);
  StartButton->setObjectName(QStringLiteral("StartButton"));
  StartButton->setDefault(true);
  CancelButton = new QPushButton(QStringLiteral("中止(&C)"), this);
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  CancelButton->setEnabled(false);
  Progress = new QProgressBar(this);
  Progress->setObjectName(QStringLiteral("Progress"));
  // A range of 0 to 1 at value 0 draws an empty, resting bar; a range of 0 to 0 would draw the
  // moving busy one that Run uses.
  Progress->setRange(0, 1);
  Progress->setValue(0);
  ProgressText = new QLabel(this);
  ProgressText->setObjectName(QStringLiteral("ProgressText"));
  runRow->addWidget(StartButton);
  runRow->addWidget(CancelButton);
  runRow->addWidget(Progress, 1);
  runRow->addWidget(ProgressText);
  layout->addLayout(runRow);

  missing_ = new MissingTargetsModel(this);
  unreferenced_ = new UnreferencedFilesModel(this);
  unlinked_ = new UnlinkedPagesModel(this);
  warnings_ = new ServerWarningsModel(this);
  errors_ = new ReadErrorsModel(this);
  externalLinks_ = new ExternalLinksModel(this);
  // The order here must be the order of the addTab calls below and of the titles in UpdateTitles,
  // which pairs them by index. StartServerCheck also relies on it: index 3 is the server warnings.
  models_ = {missing_, unreferenced_, unlinked_, warnings_, errors_, externalLinks_};

  Tabs = new QTabWidget(this);
  Tabs->setObjectName(QStringLiteral("Tabs"));
  // Created ahead of its tab because MakeTab places it under the list of unused files.
  TrashButton = new QPushButton(QStringLiteral("チェックしたファイルをごみ箱に移動(&D)"), this);
  TrashButton->setObjectName(QStringLiteral("TrashButton"));
  // Tabs start without a title; UpdateTitles at the end of the constructor writes them.
  Tabs->addTab(MakeTab(MissingView, missing_), QString());
  Tabs->addTab(MakeTab(UnreferencedView, unreferenced_, TrashButton), QString());
  Tabs->addTab(MakeTab(UnlinkedView, unlinked_), QString());
  Tabs->addTab(MakeTab(WarningsView, warnings_), QString());
  Tabs->addTab(MakeTab(ErrorsView, errors_), QString());
  Tabs->addTab(MakeTab(ExternalView, externalLinks_), QString());
  ExternalView->setObjectName(QStringLiteral("ExternalView"));
  // Replaces the sort by column 0 that MakeTab gave the view.
  ExternalView->sortByColumn(1, Qt::AscendingOrder);  // by what became of them
  MissingView->setObjectName(QStringLiteral("MissingView"));
  UnreferencedView->setObjectName(QStringLiteral("UnreferencedView"));
  UnlinkedView->setObjectName(QStringLiteral("UnlinkedView"));
  WarningsView->setObjectName(QStringLiteral("WarningsView"));
  ErrorsView->setObjectName(QStringLiteral("ErrorsView"));
  // These views show no expand marks at their top-level rows.
  for (QTreeView* flat : {UnreferencedView, UnlinkedView, ErrorsView}) {
    flat->setRootIsDecorated(false);
  }
  layout->addWidget(Tabs, 1);

  auto* bottom = new QHBoxLayout;
  StatusText = new QLabel(this);
  StatusText->setObjectName(QStringLiteral("StatusText"));
  StatusText->setWordWrap(true);
  SaveCsvButton = new QPushButton(QStringLiteral("CSV で保存(&E)..."), this);
  SaveCsvButton->setObjectName(QStringLiteral("SaveCsvButton"));
  SaveJsonButton = new QPushButton(QStringLiteral("JSON で保存(&J)..."), this);
  SaveJsonButton->setObjectName(QStringLiteral("SaveJsonButton"));
  auto* closeButton = new QPushButton(QStringLiteral("閉じる"), this);
  bottom->addWidget(StatusText, 1);
  bottom->addWidget(SaveCsvButton);
  bottom->addWidget(SaveJsonButton);
  bottom->addWidget(closeButton);
  layout->addLayout(bottom);

  connect(StartButton, &QPushButton::clicked, this, [this] { RunReportingFailures([this] { Start(); }); });
  connect(CancelButton, &QPushButton::clicked, this, &SiteReportWindow::Cancel);
  connect(BrowseButton, &QPushButton::clicked, this,
          [this] { RunReportingFailures([this] { BrowseTop(); }); });
  connect(TrashButton, &QPushButton::clicked, this,
          [this] { RunReportingFailures([this] { TrashChecked(); }); });
  connect(SaveCsvButton, &QPushButton::clicked, this,
          [this] { RunReportingFailures([this] { AskSaveCsv(); }); });
  connect(SaveJsonButton, &QPushButton::clicked, this,
          [this] { RunReportingFailures([this] { AskSaveJson(); }); });
  connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
  progressTimer_.setInterval(kProgressIntervalMs);
  connect(&progressTimer_, &QTimer::timeout, this, &SiteReportWindow::ShowProgress);
  SetRunning(false);
  UpdateTitles();
  resize(960, 640);
}

// The worker must be joined before the members go: destroying a joinable std::thread ends the
// program, and the worker still uses this window to queue Show. Setting cancel first keeps the
// wait short. A Show already queued is dropped by Qt together with the window.
SiteReportWindow::~SiteReportWindow() {
  if (worker_.joinable()) {
    progress_->cancel = true;
    worker_.join();
  }
}

// Makes one tab: a filter line, the list and, if given, a widget below it at the right. The model
// reaches the view through a sort and filter proxy, so the view's indexes are the proxy's and must
// be mapped back, as OpenRow does. The new view is returned through the reference.
QWidget* SiteReportWindow::MakeTab(QTreeView*& view, SiteReportModel* model, QWidget* below) {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  auto* filterRow = new QHBoxLayout;
  auto* filter = new QLineEdit(page);
  filter->setObjectName(QStringLiteral("Filter"));
  filter->setPlaceholderText(QStringLiteral("ここに書いた文字を含む行だけを見せます"));
  filter->setClearButtonEnabled(true);
  auto* label = new QLabel(QStringLiteral("絞り込み(&F):"), page);
  label->setBuddy(filter);
  filterRow->addWidget(label);
  filterRow->addWidget(filter, 1);
  layout->addLayout(filterRow);

  auto* proxy = new QSortFilterProxyModel(page);
  proxy->setSourceModel(model);
  // Sorting compares the values the model gives for kSortRole, not the text on display.
  proxy->setSortRole(kSortRole);
  proxy->setSortLocaleAware(true);
  proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
  // Column -1 makes the filter look in all columns.
  proxy->setFilterKeyColumn(-1);
  // A parent row stays visible when only a row under it matches; without this the match would be
  // hidden along with its parent.
  proxy->setRecursiveFilteringEnabled(true);
  // The typed text is taken literally, not as a pattern: the dot in "a.gif" matches only a dot.
  connect(filter, &QLineEdit::textChanged, proxy, &QSortFilterProxyModel::setFilterFixedString);

  view = new QTreeView(page);
  view->setModel(proxy);
  view->setUniformRowHeights(true);  // a long list lays out at once
  view->setSortingEnabled(true);
  view->sortByColumn(0, Qt::AscendingOrder);
  view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->header()->setSectionResizeMode(QHeaderView::Interactive);
  view->header()->setDefaultSectionSize(260);
  // A local copy of the pointer, since the lambda outlives this call and view is a reference to
  // the caller's variable.
  QTreeView* shown = view;
  connect(view, &QTreeView::doubleClicked, this, [this, shown](const QModelIndex& index) {
    RunReportingFailures([&] { OpenRow(shown, index); });
  });
  layout->addWidget(view, 1);
  if (below) layout->addWidget(below, 0, Qt::AlignRight);
  return page;
}

void SiteReportWindow::SetTop(const Text& top) { TopEdit->setText(ShownQString(top)); }

// Sets every control from the running flag and the current report, so it is also called with false
// just to bring the buttons up to date after the report has changed. The trash button needs a list
// with at least one file in it; CSV needs only a report.
void SiteReportWindow::SetRunning(bool running) {
  StartButton->setEnabled(!running);
  CancelButton->setEnabled(running);
  TopEdit->setEnabled(!running);
  BrowseButton->setEnabled(!running);
  SitePathEdit->setEnabled(!running);
  ServerCheckBox->setEnabled(!running);
  ExternalCheckBox->setEnabled(!running);
  TrashButton->setEnabled(!running && report_ && !report_->unreferencedFiles.empty());
  SaveCsvButton->setEnabled(!running && report_ != nullptr);
  // The runner's JSON holds the site's lists, which one folder's server
  // check does not make.
  SaveJsonButton->setEnabled(!running && report_ != nullptr && wholeSite_);
}

// Writes the titles anew, with a count only where the list was really made. A link check that was
// not asked for shows its bare title, since "(0)" would say that nothing was found. While a run is
// going report_ is null, so no tab has a count.
void SiteReportWindow::UpdateTitles() {
  const QString titles[] = {QStringLiteral("見つからないリンク先"),
                            QStringLiteral("使われていないファイル"),
                            QStringLiteral("どこからもリンクされていないページ"),
                            QStringLiteral("サーバーから見た警告"),
                            QStringLiteral("読めなかったもの"),
                            QStringLiteral("外部リンク")};
  for (int i = 0; i < Tabs->count(); ++i) {
    const int count = models_[i]->EntryCount();
    // A list has a count only when the run made it: the links to other
    // sites when they were checked, the server's warnings when they were
    // asked for, the others in a walk of the site.
    bool made = wholeSite_;
    if (models_[i] == externalLinks_) made = external_ != nullptr;
    // options_ holds what the user asked for. The walk may have done the server check for the
    // external links alone, and then its warnings were thrown away.
    if (models_[i] == warnings_) made = options_.serverCheck;
    const bool counted = report_ && made;
    Tabs->setTabText(i, counted ? QStringLiteral("%1 (%2)").arg(titles[i], Count(count))
                                : titles[i]);
  }
}

// Needs a report, as it reads report_->top. With the top "/srv/site", "sub/a.htm" gives
// "/srv/site/sub/a.htm"; an empty path gives the top itself. A top that already ends in a
// separator, such as "/", does not get a second one: "/a.htm".
Text SiteReportWindow::FullPath(const Text& relative) const {
  const Text& top = report_->top;
  if (relative.empty()) return top;
  const bool endsWithSeparator = !top.empty() && top.back() == PathSeparator();
  return top + (endsWithSeparator ? Text() : Text(1, PathSeparator())) + SystemSpelling(relative);
}

void SiteReportWindow::BrowseTop() {
  const std::optional<Text> folder =
      seams_.folderChooser->ChooseFolder(ToText(TopEdit->text()));
  // When the chooser returns no folder, the field keeps its text.
  if (folder) SetTop(*folder);
}

// Reads the fields, checks that the folder exists and starts a walk of the whole site. Nothing of
// the shown report is touched before the folder has passed, so a mistyped path leaves the old
// lists in place.
void SiteReportWindow::Start() {
  if (Running()) return;
  SiteOptions options;
  options.top = ToText(TopEdit->text().trimmed());
  if (options.top.empty() || !FolderIsPresent(options.top)) {
    ShowErrorBox(QStringLiteral("「%1」というフォルダは見つかりません。").arg(TopEdit->text()));
    return;
  }
  // Made absolute once, so that paths built later from the report's top do not depend on the
  // current directory.
  options.top = AbsolutePath(options.top);
  QString sitePath = SitePathEdit->text().trimmed();
  // The server path must begin with a slash: "~user/" becomes "/~user/", and an empty field
  // becomes "/".
  if (!sitePath.startsWith('/')) sitePath.prepend('/');
  options.sitePath = ToText(sitePath);
  options.serverCheck = ServerCheckBox->isChecked();
  options_ = options;
  wholeSite_ = true;
  // The links to other sites come from the server check's reading, which
  // the walk then does whether or not its warnings were asked for.
  const bool checkExternal = ExternalCheckBox->isChecked();
  // The walk gets its own copy of the options so that options_ keeps the user's choice. With only
  // external links ticked, walk.serverCheck is true and options_.serverCheck false; Run is then
  // told to drop the warnings.
  SiteOptions walk = options;
  walk.serverCheck = options.serverCheck || checkExternal;
  Run([walk](SiteProgress* progress) { return CheckSite(walk, progress); }, checkExternal,
      options.serverCheck);
}

// Checks the given pages of one folder only, with no walk of the site. wholeSite_ becomes false,
// which takes the counts off the site's lists and turns JSON export off.
void SiteReportWindow::StartServerCheck(const Text& folder, std::vector<Text> pages) {
  if (Running()) return;
  SetTop(folder);
  ServerCheckBox->setChecked(true);
  // Starts from default options, so that a server path from an earlier walk does not carry over.
  options_ = SiteOptions{};
  options_.top = folder;
  options_.serverCheck = true;
  wholeSite_ = false;
  Tabs->setCurrentIndex(3);
  Run([folder, pages = std::move(pages)](SiteProgress* progress) {
    // The folder is read as a whole: the bar stays busy until it is done,
    // and then counts it all.
    SiteReport report = FolderServerReport(folder, pages);
    progress->foldersFound = progress->foldersDone = 1;
    progress->pagesFound = progress->pagesDone = pages.size();
    return report;
  });
}

// Puts the warnings of one folder's pages into the shape of a site report, so the same models and
// CSV export can show them. Warnings that agree in kind, target and detail become one entry with
// several uses: the same warning on two pages gives one group holding two page and line pairs.
SiteReport FolderServerReport(const Text& folder, const std::vector<Text>& pages) {
  SiteReport report;
  report.top = folder;
  // The empty path stands for the top itself, so the status line counts one folder.
  report.folders = {Text()};
  report.pages = pages;
  // Groups in the order of their first warning, as the runner lists them.
  std::map<std::tuple<int, Text, Text>, std::size_t> groupOf;
  for (const ServerWarning& warning : CheckForServer(folder, pages)) {
    const auto key = std::make_tuple(static_cast<int>(warning.kind), warning.target, warning.detail);
    // The value offered is the index the next group will get. It is right only because a new key
    // is followed at once by the push_back; for a known key, the stored index is kept.
    auto [at, added] = groupOf.try_emplace(key, report.serverWarnings.size());
    if (added) report.serverWarnings.push_back({warning.kind, warning.target, warning.detail, {}});
    report.serverWarnings[at->second].uses.push_back({warning.page, warning.line});
  }
  return report;
}

// Clears the last result, then starts check on the worker. Callers must test Running() first,
// because assigning to a thread that is still joinable ends the program. From here until
// ShowReport there is no report, so a failed or cancelled run leaves the lists empty.
void SiteReportWindow::Run(std::function<SiteReport(SiteProgress*)> check, bool checkExternal,
                           bool showServerWarnings) {
  report_.reset();
  external_.reset();
  sizes_.clear();
  for (SiteReportModel* model : models_) model->SetReport(nullptr);
  externalLinks_->SetExternal(nullptr);
  UpdateTitles();
  StatusText->setText(QStringLiteral("調べています..."));
  // New counters for each run, so it starts from zero with cancel unset. The worker holds its own
  // shared pointers to them.
  progress_ = std::make_shared<SiteProgress>();
  externalProgress_ = std::make_shared<ExternalProgress>();
  Progress->setRange(0, 0);  // busy until the first folder is found
  ProgressText->clear();
  auto work = [this, check = std::move(check), checkExternal, showServerWarnings,
               progress = progress_, externalProgress = externalProgress_] {
    auto outcome = std::make_shared<Outcome>();
    // Everything is caught here, because an exception that leaves a thread's function ends the
    // program. std::bad_alloc must come before std::exception, its base class, or its own message
    // would not be used.
    try {
      outcome->report = check(progress.get());
      if (checkExternal && !outcome->report.cancelled) {
        // Each target once for the whole site, as the runner's --external
        // checks them; the cancel button ends it, and what is left stays
        // unchecked.
        external::ExternalOptions options;
        options.check.progress = [externalProgress](std::size_t done, std::size_t total) {
          externalProgress->total = total;
          externalProgress->done = done;
        };
        // The same flag stops the walk and the link check, so the cancel button and closing the
        // window work in either stage.
        options.check.cancelled = [progress] { return progress->cancel.load(); };
        std::vector<external::ExternalLink> links = cli::SiteExternalLinks(outcome->report);
        // The total is stored before started, since ShowProgress turns to these counters as soon
        // as it sees started.
        externalProgress->total = links.size();
        externalProgress->started = true;
        outcome->external = std::make_shared<const external::ExternalReport>(
            external::CheckExternalLinks(std::move(links), options));
        // Said only when the cancel button left something unchecked.
        outcome->externalCancelled =
            progress->cancel &&
            std::any_of(outcome->external->links.begin(), outcome->external->links.end(),
                        [](const external::ExternalLink& link) {
                          return link.result.status == external::LinkStatus::kUnchecked;
                        });
      }
      // Also clears the warnings of a walk that did the server check only to collect external
      // links.
      if (!showServerWarnings) outcome->report.serverWarnings.clear();
      // Sizes are read here so that a slow disk does not hold up the window. Each file adds
      // exactly one value, which keeps the indexes in step with the list; a file that has
      // vanished, or a link that leads nowhere, adds -1.
      for (const Text& file : outcome->report.unreferencedFiles) {
        const Text relative = SystemSpelling(file);
        const QFileInfo info(ToQString(outcome->report.top) + QDir::separator() +
                             ToQString(relative));
        outcome->sizes.push_back(info.isFile() ? info.size() : -1);
      }
    } catch (const PlatformError& failure) {
      outcome->failed = true;
      outcome->failure = failure.message();
    } catch (const std::bad_alloc&) {
      outcome->failed = true;
      outcome->failure = kOutOfMemoryMessage;
    } catch (const std::exception& failure) {
      outcome->failed = true;
      outcome->failure = TextFromUtf8(failure.what());
    }
    // Queued, so that Show runs on the window's thread. This matters without a thread too: work
    // then runs inside Run, and a direct call would let Show finish before the SetRunning(true)
    // below, leaving the window marked as running.
    QMetaObject::invokeMethod(this, [this, outcome] { Show(outcome); }, Qt::QueuedConnection);
  };
  // The thread gets a copy of work, so if it cannot be started the original is still whole and can
  // be called directly.
  try {
    worker_ = std::thread(work);
  } catch (const std::system_error&) {
    work();  // no thread to be had: checked here, while the window waits
  }
  SetRunning(true);
  progressTimer_.start();
}

// Only asks the worker to stop. The controls come back when the worker's outcome reaches Show;
// until then the disabled button shows that the request was taken.
void SiteReportWindow::Cancel() {
  if (!Running()) return;
  progress_->cancel = true;
  CancelButton->setEnabled(false);
  StatusText->setText(QStringLiteral("中止しています..."));
}

// Called by the timer during a run and once more by Show for the final counts. Folders and pages
// share one bar: 2 of 5 folders and 10 of 40 pages done stand at 12 of 45. Once the external check
// has started, its counts replace them.
void SiteReportWindow::ShowProgress() {
  if (!progress_) return;
  if (externalProgress_ && externalProgress_->started) {
    const std::size_t total = externalProgress_->total;
    const std::size_t done = std::min<std::size_t>(externalProgress_->done, total);
    // At least 1, because a range of 0 to 0 would show the busy bar when there are no links to
    // check.
    const std::size_t range = std::max<std::size_t>(total, 1);
    Progress->setRange(0, static_cast<int>(std::min<std::size_t>(range, INT_MAX)));
    Progress->setValue(static_cast<int>(std::min<std::size_t>(done, INT_MAX)));
    ProgressText->setText(QStringLiteral("外部リンク %1 / %2").arg(Count(done), Count(total)));
    return;
  }
  // The found counts are read before the done counts while the worker goes on. If it moves from 5
  // found to 8 found and 6 done in between, the limit below shows 5 of 5, not 6 of 5.
  const std::size_t folders = progress_->foldersFound, pages = progress_->pagesFound;
  const std::size_t foldersDone = std::min<std::size_t>(progress_->foldersDone, folders);
  const std::size_t pagesDone = std::min<std::size_t>(progress_->pagesDone, pages);
  if (folders + pages > 0) {
    // The bar's range is an int; a site's count is far below its limit.
    Progress->setRange(0, static_cast<int>(std::min<std::size_t>(folders + pages, INT_MAX)));
    Progress->setValue(static_cast<int>(std::min<std::size_t>(foldersDone + pagesDone, INT_MAX)));
  }
  ProgressText->setText(QStringLiteral("フォルダ %1 / %2、ページ %3 / %4")
                            .arg(Count(foldersDone), Count(folders), Count(pagesDone),
                                 Count(pages)));
}

// Ends a run on the window's thread, in one of three ways: failed, cancelled or with a report. All
// three give the controls back and emit Finished.
void SiteReportWindow::Show(const std::shared_ptr<Outcome>& outcome) {
  // A walk that the closing window ended has been waited for already.
  if (worker_.joinable()) worker_.join();
  progressTimer_.stop();
  ShowProgress();
  if (outcome->failed) {
    Progress->setRange(0, 1);
    Progress->setValue(0);
    StatusText->setText(QStringLiteral("調べられませんでした。"));
    SetRunning(false);
    ShowErrorBox(ShownQString(outcome->failure));
  } else if (outcome->report.cancelled) {
    Progress->setRange(0, 1);
    Progress->setValue(0);
    StatusText->setText(QStringLiteral("中止しました。一覧には何も出していません。"));
    SetRunning(false);
  } else {
    ShowReport(std::make_shared<const SiteReport>(std::move(outcome->report)),
               std::move(outcome->sizes), outcome->external);
    // Here the walk itself was complete, so its report is shown although the link check was cut
    // short. The note has to come after ShowReport, which writes the whole status text.
    if (outcome->externalCancelled) {
      StatusText->setText(StatusText->text() +
                          QStringLiteral(" 外部リンクの確認は中止しました。残りは確かめていません。"));
    }
  }
  UpdateTitles();
  emit Finished();
}

// Takes over a finished report and hands it to the models. sizes must run parallel to the report's
// unreferencedFiles; external may be null. The status line starts with the folder and page counts
// and gains a sentence for each thing that applies.
void SiteReportWindow::ShowReport(std::shared_ptr<const SiteReport> report,
                                  std::vector<long long> sizes,
                                  std::shared_ptr<const external::ExternalReport> external) {
  report_ = std::move(report);
  sizes_ = std::move(sizes);
  external_ = std::move(external);
  for (SiteReportModel* model : models_) model->SetReport(report_);
  externalLinks_->SetExternal(external_);
  unreferenced_->SetSizes(sizes_);
  {
    QString status = QStringLiteral("フォルダ %1、ページ %2 を調べました。")
                         .arg(Count(report_->folders.size()), Count(report_->pages.size()));
    if (report_->stoppedShort) status += QStringLiteral(" ページが多すぎるため、途中までです。");
    if (report_->hiddenFoldersSkipped > 0) {
      status += QStringLiteral(" 隠しフォルダ %1 個は調べていません。")
                    .arg(Count(report_->hiddenFoldersSkipped));
    }
    if (!report_->errors.empty()) {
      status += QStringLiteral(" 読めなかったものが %1 件あります。").arg(Count(report_->errors.size()));
    }
    if (external_) {
      std::size_t broken = 0;
      for (const external::ExternalLink& link : external_->links) {
        // Only links found broken are counted. Of 10 links with 2 broken and 3 left unchecked, the
        // line says 2 of 10.
        if (link.result.status == external::LinkStatus::kBroken) ++broken;
      }
      status += QStringLiteral(" 外部リンク %1 件のうち、壊れているものが %2 件です。")
                    .arg(Count(external_->links.size()), Count(broken));
      if (external_->cacheError) status += QStringLiteral(" ") + ShownQString(*external_->cacheError);
    }
    StatusText->setText(status);
  }
  UpdateTitles();
  // Enables the trash and save buttons now that report_ is set.
  SetRunning(Running());
}

// Opens the double-clicked row's file, or the folder around it when the row asks for that. Both
// casts rest on MakeTab, which gives each view a proxy with a SiteReportModel behind it. Rows
// without an opening do nothing.
void SiteReportWindow::OpenRow(QTreeView* view, const QModelIndex& index) {
  const auto* proxy = static_cast<const QSortFilterProxyModel*>(view->model());
  const QModelIndex source = proxy->mapToSource(index);
  const auto* model = static_cast<const SiteReportModel*>(proxy->sourceModel());
  const std::optional<RowOpening> opening = model->Opening(source);
  if (!opening || !report_) return;
  if (!opening->folderOfIt) {
    seams_.shell->Execute(this, u"OPEN", Quoted(FullPath(opening->path)));
    return;
  }
  // The folder that holds the target, or the nearest one above it that is
  // there: a missing target's folder may be missing too.
  Text folder = FolderPart(opening->path);
  while (!folder.empty() && !FolderIsPresent(FullPath(folder))) folder = FolderPart(folder);
  // For "img/old/a.gif" with "img/old" missing, this is the path of "img"; if that is missing too,
  // folder is empty and FullPath gives the site's top.
  Text path = FullPath(folder);
  if (path.empty() || path.back() != PathSeparator()) path += PathSeparator();
  seams_.shell->Execute(this, u"explore", Quoted(path));
}

bool SiteReportWindow::Write(const Text& file, const std::string& bytes) {
  // Written beside the file and put in its place only when complete: a
  // failure leaves an earlier report as it was.
  QSaveFile out(ToQString(file));
  // The order counts: commit comes last and is reached only when every byte was written. After a
  // short write the QSaveFile is destroyed uncommitted, and the file on disk stays as it was.
  if (!out.open(QIODevice::WriteOnly) ||
      out.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
          static_cast<qint64>(bytes.size()) ||
      !out.commit()) {
    ShowErrorBox(QStringLiteral("「%1」に保存できませんでした。%2")
                     .arg(ShownQString(file), out.errorString()));
    return false;
  }
  return true;
}

// False means nothing was saved: either there is no report, or Write has already shown the error.
// Works for a single folder's server check as well as for a whole site.
bool SiteReportWindow::SaveCsv(const Text& file) {
  if (!report_) return false;
  return Write(file, SiteReportCsv(*report_, sizes_, external_.get()));
}

// Builds the whole text in memory before the file is opened. options_.serverCheck tells the writer
// whether the user asked for warnings, not whether the walk made them.
bool SiteReportWindow::SaveJson(const Text& file) {
  if (!report_ || !wholeSite_) return false;
  std::ostringstream json;
  cli::WriteSiteJson(*report_, options_.serverCheck, json, 0, external_.get());
  return Write(file, json.str());
}

void SiteReportWindow::AskSaveJson() {
  if (!report_ || !wholeSite_) return;
  // Proposes a name in the site's top folder; FullPath needs the report tested for above.
  const Text suggested = FullPath(u"site-report.json");
  const std::optional<Text> file =
      seams_.saveChooser->ChooseSaveFile(suggested, QStringLiteral("JSON ファイル (*.json)"));
  // After a failed save the status text stays, as Write has already reported the error.
  if (file && SaveJson(*file)) {
    StatusText->setText(QStringLiteral("「%1」に保存しました。").arg(ShownQString(*file)));
  }
}

void SiteReportWindow::AskSaveCsv() {
  if (!report_) return;
  const Text suggested = FullPath(u"site-report.csv");
  const std::optional<Text> file =
      seams_.saveChooser->ChooseSaveFile(suggested, QStringLiteral("CSV ファイル (*.csv)"));
  if (file && SaveCsv(*file)) {
    StatusText->setText(QStringLiteral("「%1」に保存しました。").arg(ShownQString(*file)));
  }
}

// Moves the checked files to the trash in steps: take out names that are now folders or belong to
// another entry, ask about files still in use, send the rest, then bring the list up to date. Each
// step may leave nothing to do or end with a no, and then the report stays as it is.
void SiteReportWindow::TrashChecked() {
  if (!report_ || Running()) return;
  const std::vector<Text> checked = unreferenced_->Checked();
  if (checked.empty()) {
    ShowErrorBox(QStringLiteral("ごみ箱に移動するファイルにチェックを付けてください。"));
    return;
  }
  std::vector<ListItem> entries;
  for (const Text& file : checked) entries.push_back({SystemSpelling(file), true});
  // Tells the user about the names and drops them from entries; the remaining files go on. An
  // empty list shows no box.
  auto leaveOut = [&](const std::vector<Text>& names, const Text& message) {
    if (names.empty()) return;
    ShowErrorBox(ToQString(message));
    std::erase_if(entries, [&](const ListItem& entry) {
      return std::find(names.begin(), names.end(), entry.name) != names.end();
    });
  };
  const std::vector<Text> folders = SelectedFolderNames(report_->top, entries);
  leaveOut(folders, FoldersLeftOutMessage(folders));
  // Looks only at what is left after the folders were taken out, so no name is reported twice.
  const std::vector<Text> misread = SelectedNamesOfAnotherEntry(entries);
  leaveOut(misread, AnotherEntryNamesMessage(misread));
  if (entries.empty()) return;
  // Holding the pointer keeps this report alive even if a new run replaces report_ while a
  // question is open.
  const std::shared_ptr<const SiteReport> asked = report_;
  // The questions run the window's events: the report they were about must
  // still be the one shown.
  auto stillShown = [&] { return report_ == asked && !Running(); };
  bool maySend = false;
  {
    // Tells closeEvent that the pages are being read for the question. Done resets the flag on
    // every way out, an exception included; if it stayed set, later close requests would still be
    // treated as coming during that reading.
    readingBeforeTrash_ = true;
    struct Done {
      bool& flag;
      ~Done() { flag = false; }
    } done{readingBeforeTrash_};
    maySend = MaySendCheckedFiles(entries);
  }
  if (!maySend || !stillShown()) return;
  // A checked file already gone when the trash is asked is not one it moved.
  std::vector<Text> sent;
  // With a.gif and b.gif checked and b.gif already gone, sent holds a.gif alone, while both are
  // still passed to DeleteSelectedFiles. The status then counts one file.
  for (const ListItem& entry : entries) {
    if (EntryIsPresent(FullPath(entry.name))) sent.push_back(entry.name);
  }
  DeleteSelectedFiles(asked->top, entries, *seams_.recycleBin);
  // What went leaves the list; what stayed keeps its check.
  if (stillShown()) ForgetTrashedFiles(sent);
}

// The question before ④, over the pages of this report's site, read anew:
// a checked file that a page links now, or a page, style sheet or folder
// that could not be read, makes the user answer first.
bool SiteReportWindow::MaySendCheckedFiles(const std::vector<ListItem>& entries) {
  // The names go back to the report's '/' spelling, undoing SystemSpelling: "img\a.gif" becomes
  // "img/a.gif" where '\' is the separator.
  std::vector<Text> files;
  for (const ListItem& entry : entries) {
    Text file = entry.name;
    if (PathSeparator() != u'/') std::replace(file.begin(), file.end(), PathSeparator(), u'/');
    files.push_back(std::move(file));
  }
  return MaySendTopFiles(this, report_->top, files, *seams_.usedFiles, options_.sitePath);
}

// Brings the report in line with the disk after the trash was asked. It looks at what is there
// rather than at an answer from the trash, so a refused question simply leaves all files listed
// and reports 0 moved.
void SiteReportWindow::ForgetTrashedFiles(const std::vector<Text>& sent) {
  // Changes are made in a copy, since the report on screen is shared as const with the models and
  // with TrashChecked.
  auto report = std::make_shared<SiteReport>(*report_);
  // Kept by name because rows shift: with a, b and c listed and c checked, c moves from row 2 to
  // row 1 once a is gone.
  std::vector<Text> stillChecked;
  // Gone means no entry of that name: a link that leads nowhere stays until
  // it is moved itself.
  for (const Text& file : unreferenced_->Checked()) {
    // A name that is now a folder stays in the list but loses its check, so the next press does
    // not bring it up again.
    if (EntryIsPresent(FullPath(file)) && !FolderIsPresent(FullPath(file))) {
      stillChecked.push_back(file);
    }
  }
  std::vector<Text> files;
  std::vector<long long> sizes;
  for (std::size_t i = 0; i < report_->unreferencedFiles.size(); ++i) {
    const Text& file = report_->unreferencedFiles[i];
    if (!EntryIsPresent(FullPath(file))) continue;
    files.push_back(file);
    // The size is copied in the same pass as its file, so the two lists stay parallel.
    sizes.push_back(i < sizes_.size() ? sizes_[i] : -1);
  }
  // Only what was sent and is gone counts as moved: a listed file removed
  // meanwhile by other means leaves the list all the same.
  const auto gone = static_cast<std::size_t>(std::count_if(
      sent.begin(), sent.end(), [&](const Text& file) { return !EntryIsPresent(FullPath(file)); }));
  report->unreferencedFiles = std::move(files);
  // Replaced only now: FullPath and the loops above still read the old report.
  report_ = report;
  sizes_ = std::move(sizes);
  for (SiteReportModel* model : models_) model->SetReport(report_);
  unreferenced_->SetSizes(sizes_);
  // The checks are set again by the new row numbers, after the models have received the new
  // report.
  for (std::size_t i = 0; i < report_->unreferencedFiles.size(); ++i) {
    if (std::find(stillChecked.begin(), stillChecked.end(), report_->unreferencedFiles[i]) !=
        stillChecked.end()) {
      unreferenced_->SetChecked(static_cast<int>(i), true);
    }
  }
  UpdateTitles();
  // Turns the trash button off if the list has become empty.
  SetRunning(false);
  StatusText->setText(QStringLiteral("%1 個のファイルをごみ箱に移動しました。").arg(Count(gone)));
}

// Closing has two special cases: it is put off while the trash question reads pages, and it stops
// and waits for a running check.
void SiteReportWindow::closeEvent(QCloseEvent* event) {
  // While the trash button's question reads the pages, a close request ends
  // that reading, and nothing is moved; the window closes after it. A step
  // of the main window (②, ③, the search) goes on, and this one closes.
  if (readingBeforeTrash_ && BusyStep::PutOffClose(this)) {
    event->ignore();
    return;
  }
  // A walk in progress ends with the window; nothing of it is kept.
  if (Running()) {
    // The flag must be set before the join, or the window would stand still until the whole check
    // was done. The worker's queued Show may still arrive after this, which is why Show tests
    // whether there is a thread left to join.
    progress_->cancel = true;
    worker_.join();
    progressTimer_.stop();
    SetRunning(false);
  }
  QWidget::closeEvent(event);
}

}  // namespace hlc
