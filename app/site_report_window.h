// サイト全体の調査: a window of its own beside Form1, which stays usable. It
// takes the site's top and the path the server serves it at, walks the site
// on a worker thread with a progress bar and a cancel button, and shows the
// report in tabs: the missing targets, the unreferenced files (which it can
// move to the trash after the same question as ④), the pages that no page
// links to, the server's warnings, what could not be read and, when the user
// asks for it, the links to other sites, checked over the network after the
// walk. The report can
// be saved as CSV and as the runner's JSON. The window owns its worker: closing it cancels the walk.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QTimer>
#include <QWidget>

#include "app/folder_chooser.h"
#include "app/shell.h"
#include "app/site_report_models.h"
#include "app/used_files_box.h"
#include "external/external_links.h"
#include "platform/list_item.h"
#include "platform/recycle_bin.h"
#include "platform/text.h"
#include "site_check/site_check.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSortFilterProxyModel;
class QTabWidget;
class QTreeView;

namespace hlc {

/// What the window cannot do for real in a test; every one is given.
struct SiteReportSeams {
  Shell* shell = nullptr;
  FolderChooser* folderChooser = nullptr;
  SaveFileChooser* saveChooser = nullptr;
  UsedFilesQuestion* usedFiles = nullptr;
  RecycleBin* recycleBin = nullptr;
};

/// The server check's warnings of `folder`'s `pages` as a report of that
/// folder, grouped by kind, target and detail in the order first met.
SiteReport FolderServerReport(const Text& folder, const std::vector<Text>& pages);

class SiteReportWindow : public QWidget {
  Q_OBJECT

 public:
  explicit SiteReportWindow(SiteReportSeams seams, QWidget* parent = nullptr);
  ~SiteReportWindow() override;

  /// Fills in the site's top, for the user to change.
  void SetTop(const Text& top);
  /// Starts the walk with the fields' values; a walk that runs goes on.
  void Start();
  /// The server check of `folder`'s `pages` alone, as the runner's
  /// --server-check gives it, in the warnings' tab.
  void StartServerCheck(const Text& folder, std::vector<Text> pages);
  /// Ends the walk at the next page; the lists stay empty.
  void Cancel();
  bool Running() const { return worker_.joinable(); }
  /// The last finished walk's report; null before one.
  std::shared_ptr<const SiteReport> Report() const { return report_; }

  /// Shows `report` in the tabs, with the sizes of its unreferenced files
  /// (in its order, -1 unknown): what a finished walk shows.
  /// With `external`, the links to other sites as checked.
  void ShowReport(std::shared_ptr<const SiteReport> report, std::vector<long long> sizes,
                  std::shared_ptr<const external::ExternalReport> external = nullptr);
  /// The links to other sites as the last walk checked them; null when it
  /// did not.
  std::shared_ptr<const external::ExternalReport> External() const { return external_; }
  /// Writes the report as CSV to `file`; false with a message when it cannot.
  bool SaveCsv(const Text& file);
  /// Writes the report as the runner's --site --json does; false for one
  /// folder's server check, which makes none of the site's lists.
  bool SaveJson(const Text& file);
  /// The checked unreferenced files to the trash, after the question.
  void TrashChecked();

  QLineEdit* TopEdit;
  QPushButton* BrowseButton;
  QLineEdit* SitePathEdit;
  QCheckBox* ServerCheckBox;
  QCheckBox* ExternalCheckBox;
  QPushButton* StartButton;
  QPushButton* CancelButton;
  QProgressBar* Progress;
  QLabel* ProgressText;
  QTabWidget* Tabs;
  QTreeView* MissingView;
  QTreeView* UnreferencedView;
  QTreeView* UnlinkedView;
  QTreeView* WarningsView;
  QTreeView* ErrorsView;
  QTreeView* ExternalView;
  QPushButton* TrashButton;
  QPushButton* SaveCsvButton;
  QPushButton* SaveJsonButton;
  QLabel* StatusText;

  MissingTargetsModel* MissingTargets() const { return missing_; }
  UnreferencedFilesModel* UnreferencedFiles() const { return unreferenced_; }
  UnlinkedPagesModel* UnlinkedPages() const { return unlinked_; }
  ServerWarningsModel* ServerWarnings() const { return warnings_; }
  ExternalLinksModel* ExternalLinks() const { return externalLinks_; }

 signals:
  /// A walk has ended: finished, cancelled or failed.
  void Finished();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  struct Outcome;

  QWidget* MakeTab(QTreeView*& view, SiteReportModel* model, QWidget* below = nullptr);
  // The progress of the check of the links to other sites.
  struct ExternalProgress {
    std::atomic<bool> started{false};
    std::atomic<std::size_t> done{0}, total{0};
  };

  // `showServerWarnings` false: the warnings were read only for the links to
  // other sites, and are left out of the report.
  void Run(std::function<SiteReport(SiteProgress*)> check, bool checkExternal = false,
           bool showServerWarnings = true);
  void Show(const std::shared_ptr<Outcome>& outcome);
  void ShowProgress();
  void UpdateTitles();
  void SetRunning(bool running);
  void OpenRow(QTreeView* view, const QModelIndex& index);
  void BrowseTop();
  void AskSaveCsv();
  void AskSaveJson();
  bool Write(const Text& file, const std::string& bytes);
  bool MaySendCheckedFiles(const std::vector<ListItem>& entries);
  void ForgetTrashedFiles(const std::vector<Text>& sent);
  Text FullPath(const Text& relative) const;

  SiteReportSeams seams_;
  MissingTargetsModel* missing_;
  UnreferencedFilesModel* unreferenced_;
  UnlinkedPagesModel* unlinked_;
  ServerWarningsModel* warnings_;
  ReadErrorsModel* errors_;
  ExternalLinksModel* externalLinks_;
  std::vector<SiteReportModel*> models_;
  SiteOptions options_;  // of the last walk started
  // Whether that walk made the site's lists, not only one folder's server
  // warnings.
  bool wholeSite_ = true;
  // While the trash button's question reads the pages: a close request
  // then ends that reading, not a step of the main window.
  bool readingBeforeTrash_ = false;
  std::shared_ptr<const SiteReport> report_;
  std::vector<long long> sizes_;
  std::shared_ptr<const external::ExternalReport> external_;
  std::shared_ptr<SiteProgress> progress_;
  std::shared_ptr<ExternalProgress> externalProgress_;
  std::thread worker_;
  QTimer progressTimer_;
};

}  // namespace hlc
