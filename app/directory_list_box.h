// The directory list: the root, the folders down to the current one, then its
// sub-folders. Moving it (double-click or Enter on an entry, or another drive)
// makes the new folder the process's current directory and raises Change.
#pragma once

#include <vector>

#include <QListView>

#include "platform/text.h"

namespace hlc {

class DirectoryListModel;

class DirectoryListBox : public QListView {
  Q_OBJECT

 public:
  /// Shows the current directory; a failure to read it goes to the error box.
  explicit DirectoryListBox(QWidget* parent);

  /// The current folder, as the system spells the current directory.
  const Text& Directory() const { return directory_; }

  /// The root of the drive that holds Directory.
  Text Drive() const;
  /// Moves to the root of `drive`, unless Directory is on that drive already.
  void SetDrive(const Text& drive);

  int Count() const;
  /// The selected entry, -1 for none.
  int ItemIndex() const;
  /// The full path of entry `index`; the empty text past the end.
  Text GetItemPath(int index) const;
  /// Moves to the selected entry's path, unless that is Directory. Fails with
  /// the I/O error when the folder cannot be entered; the list stays then.
  void OpenCurrent();
  /// Moves to `folder` as a double-click on its entry would, wherever it is.
  void MoveToFolder(const Text& folder) { MoveTo(folder); }

 signals:
  /// After every move, with the current folder's entry selected.
  void Change();

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  /// Makes `path` current and shows it. When it cannot be listed, goes back;
  /// when the way back fails too, settles where it can (see the source) and
  /// raises Change. Either way the first failure propagates.
  void MoveTo(const Text& path);
  /// Lists `folder` (which must be current) before anything changes, so a
  /// failure leaves the list as it was.
  void ShowFolder(const Text& folder);
  /// Makes `folder` current and shows it; false when either fails.
  bool TryShow(const Text& folder);
  /// Shows `folder` with no sub-folders, when nothing better can be shown.
  void ShowFolderAlone(const Text& folder);

  DirectoryListModel* model_;
  Text directory_;
};

}  // namespace hlc
