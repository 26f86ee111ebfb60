// The recycle bin of the window on Linux, standing in for the Windows shell's
// delete operation: it asks first, moves each file of a request to the
// desktop's trash, shows progress for long requests, and reports in one box
// the files that did not go, each with what became of it. It never deletes a
// file.
//
// On Windows the window hands its requests to the shell instead
// (platform/recycle_bin.h); NewWindowRecycleBin gives the right one for the
// system it was built for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/recycle_bin.h"
#include "platform/text.h"
#include "platform/trash.h"

class QProgressDialog;
class QWidget;

namespace hlc {

/// One file of a request that did not go to the trash as asked, and what
/// became of it.
struct TrashFailure {
  Text path;
  TrashResult result;
};

/// What the deleter asks and tells the user. The window answers with real
/// dialogs; tests answer themselves.
class TrashPrompts {
 public:
  virtual ~TrashPrompts() = default;
  /// True when the user answers yes to `question`.
  virtual bool Confirm(const Text& question) = 0;
  /// Progress over `total` files, shown for long requests only.
  virtual void BeginProgress(int total) = 0;
  /// Called before each file once progress has begun: `done` files are
  /// behind, `nextPath` comes next. True when the user has cancelled.
  virtual bool ProgressCancelled(int done, const Text& nextPath) = 0;
  virtual void EndProgress() = 0;
  /// Once at the end of a request, when some files did not go to the trash.
  virtual void ReportFailures(const std::vector<TrashFailure>& failures) = 0;
};

/// Message boxes and a progress dialog owned by the window `owner`.
class DialogTrashPrompts final : public TrashPrompts {
 public:
  explicit DialogTrashPrompts(QWidget* owner);
  ~DialogTrashPrompts() override;

  bool Confirm(const Text& question) override;
  void BeginProgress(int total) override;
  bool ProgressCancelled(int done, const Text& nextPath) override;
  void EndProgress() override;
  void ReportFailures(const std::vector<TrashFailure>& failures) override;

 private:
  QWidget* owner_;
  std::unique_ptr<QProgressDialog> progress_;
};

class TrashDeleter final : public RecycleBin {
 public:
  /// Requests of at least this many files show progress.
  static constexpr int kProgressFileCount = 10;

  explicit TrashDeleter(TrashPrompts& prompts) : prompts_(prompts) {}

  /// Nothing happens for a list without paths. Otherwise the user is asked
  /// once; on yes each file goes to the trash in list order until the user
  /// cancels the progress, and the files that stayed are reported.
  void DeleteFiles(const Text& pathList) override;

 private:
  TrashPrompts& prompts_;
};

/// "'a.gif' をごみ箱に移動しますか?" for one path (its bare name),
/// "これらの 3 個の項目をごみ箱に移動しますか?" for several.
Text TrashQuestion(const std::vector<Text>& paths);

/// The text of the closing report: a heading, then one line per file with
/// its bare name and what became of it; past `lineLimit` files a line giving
/// how many more there are.
Text TrashFailureReport(const std::vector<TrashFailure>& failures,
                        std::size_t lineLimit = SIZE_MAX);

/// The recycle bin for the window `owner`: on Linux a TrashDeleter asking
/// with dialogs owned by it, on Windows the shell's delete operation with it
/// as owner.
std::unique_ptr<RecycleBin> NewWindowRecycleBin(QWidget* owner);

}  // namespace hlc
