// A file list: the plain files of one folder that match a mask, by bare name,
// in the listing's order. Reading the folder makes it the process's current
// directory, which the shell and the page names rely on.
#pragma once

#include "app/list_box.h"
#include "platform/text.h"

namespace hlc {

class FileListBox : public ListBox {
  Q_OBJECT

 public:
  /// Lists the current directory under `mask`; a failure to read it goes to
  /// the error box and leaves the list empty.
  FileListBox(Text mask, bool multiSelect, QWidget* parent);

  const Text& Directory() const { return directory_; }
  /// Moves to `folder` and re-reads, unless it is the list's own folder.
  /// Fails with the I/O error when the folder cannot be made current.
  void SetDirectory(const Text& folder);

  const Text& Mask() const { return mask_; }
  /// Stores `mask` and re-reads, unless it equals the mask in force
  /// (exactly, letter case counts).
  void SetMask(const Text& mask);

  /// Re-reads the folder: makes it current, then lists it. When either
  /// fails, the list keeps its entries.
  void Update();

 private:
  Text directory_;
  Text mask_;
};

}  // namespace hlc
