#include "app/trash_deleter.h"

#include <algorithm>

#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "app/qt_text.h"
#include "cleanup/delete_request.h"
#include "platform/file_system.h"

namespace hlc {
namespace {

const char kBoxTitle[] = "ファイルの削除";
// A report box taller than the screen helps nobody; the rest goes to the
// box's details.
constexpr std::size_t kReportLinesShown = 15;

// The last part of a path, as the user reads it.
Text BareName(TextView path) {
  auto slash = path.find_last_of(u'/');
  return ShownName(slash == TextView::npos ? path : path.substr(slash + 1));
}

/// The window's recycle bin: the deleter with the dialogs it asks through.
class WindowTrashBin final : public RecycleBin {
 public:
  explicit WindowTrashBin(QWidget* owner) : prompts_(owner), deleter_(prompts_) {}
  void DeleteFiles(const Text& pathList) override { deleter_.DeleteFiles(pathList); }

 private:
  DialogTrashPrompts prompts_;
  TrashDeleter deleter_;
};

}  // namespace

Text TrashQuestion(const std::vector<Text>& paths) {
  if (paths.size() == 1) {
    return u"'" + BareName(paths.front()) + TextFromUtf8("' をごみ箱に移動しますか?");
  }
  return TextFromUtf8("これらの " + std::to_string(paths.size()) +
                      " 個の項目をごみ箱に移動しますか?");
}

Text TrashFailureReport(const std::vector<TrashFailure>& failures, std::size_t lineLimit) {
  // Each line says where its file is; the heading only what all of them
  // share.
  bool someInTrash = std::any_of(failures.begin(), failures.end(),
                                 [](const TrashFailure& failure) { return failure.result.inTrash; });
  Text report = TextFromUtf8(someInTrash
                                 ? "次のファイルは、ごみ箱への移動がうまくいきませんでした。\n"
                                 : "次のファイルはごみ箱に移動していません。\n");
  std::size_t shown = 0;
  for (const TrashFailure& failure : failures) {
    if (shown == lineLimit) {
      report += TextFromUtf8("\nほか " + std::to_string(failures.size() - shown) + " 個のファイル");
      break;
    }
    report += u"\n" + BareName(failure.path) + u": " + failure.result.reason;
    ++shown;
  }
  return report;
}

void TrashDeleter::DeleteFiles(const Text& pathList) {
  std::vector<Text> paths = SplitPathList(pathList);
  if (paths.empty()) return;
  if (!prompts_.Confirm(TrashQuestion(paths))) return;

  const int total = static_cast<int>(paths.size());
  const bool showProgress = total >= kProgressFileCount;
  if (showProgress) prompts_.BeginProgress(total);
  std::vector<TrashFailure> failures;
  for (int done = 0; done < total; ++done) {
    if (showProgress && prompts_.ProgressCancelled(done, paths[done])) break;
    TrashResult result = MoveToTrash(paths[done]);
    if (result.outcome != TrashOutcome::kMoved) {
      failures.push_back({paths[done], std::move(result)});
    }
  }
  if (showProgress) prompts_.EndProgress();
  if (!failures.empty()) prompts_.ReportFailures(failures);
}

DialogTrashPrompts::DialogTrashPrompts(QWidget* owner) : owner_(owner) {}

DialogTrashPrompts::~DialogTrashPrompts() = default;

bool DialogTrashPrompts::Confirm(const Text& question) {
  QMessageBox box(QMessageBox::Question, QString::fromUtf8(kBoxTitle), ToQString(question),
                  QMessageBox::Yes | QMessageBox::No, owner_);
  box.button(QMessageBox::Yes)->setText(QString::fromUtf8("はい(&Y)"));
  box.button(QMessageBox::No)->setText(QString::fromUtf8("いいえ(&N)"));
  box.setDefaultButton(QMessageBox::Yes);
  return box.exec() == QMessageBox::Yes;
}

void DialogTrashPrompts::BeginProgress(int total) {
  progress_ = std::make_unique<QProgressDialog>(QString::fromUtf8("ごみ箱に移動しています..."),
                                                QString::fromUtf8("キャンセル"), 0, total, owner_);
  progress_->setWindowTitle(QString::fromUtf8(kBoxTitle));
  // Modal to the window, so that the window takes no input meanwhile while
  // the dialog still sees its cancel button pressed between files.
  progress_->setWindowModality(Qt::WindowModal);
  // Shown only when the moves take long enough to be worth a dialog.
  progress_->setMinimumDuration(500);
  progress_->setAutoClose(false);
  progress_->setAutoReset(false);
  progress_->setValue(0);
}

bool DialogTrashPrompts::ProgressCancelled(int done, const Text& nextPath) {
  if (!progress_) return false;
  progress_->setLabelText(QString::fromUtf8("ごみ箱に移動しています: ") +
                          ToQString(BareName(nextPath)));
  progress_->setValue(done);  // also lets the dialog see a press of its button
  return progress_->wasCanceled();
}

void DialogTrashPrompts::EndProgress() { progress_.reset(); }

void DialogTrashPrompts::ReportFailures(const std::vector<TrashFailure>& failures) {
  QMessageBox box(QMessageBox::Warning, QString::fromUtf8(kBoxTitle),
                  ToQString(TrashFailureReport(failures, kReportLinesShown)), QMessageBox::Ok,
                  owner_);
  if (failures.size() > kReportLinesShown) {
    box.setDetailedText(ToQString(TrashFailureReport(failures)));
  }
  box.exec();
}

std::unique_ptr<RecycleBin> NewWindowRecycleBin(QWidget* owner) {
  return std::make_unique<WindowTrashBin>(owner);
}

}  // namespace hlc
