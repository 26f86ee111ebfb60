/*
 * Keeps a list in step with a folder and a mask. Setters compare first and leave all reading to
 * Update.
 */
#include "app/file_list_box.h"

#include <utility>

#include "app/error_box.h"
#include "platform/file_system.h"
#include "platform/folder_listing.h"

namespace hlc {

FileListBox::FileListBox(Text mask, bool multiSelect, QWidget* parent)
    : ListBox(multiSelect, 12, parent), mask_(std::move(mask)) {
  RunReportingFailures([this] {
    directory_ = CurrentDirectory();
    Update();
  });
}

void FileListBox::SetDirectory(const Text& folder) {
  if (SameFileName(folder, directory_)) return;
  ChangeCurrentDirectory(folder);
  // Read back from the system, so the stored path has its spelling.
  directory_ = CurrentDirectory();
  Update();
}

void FileListBox::SetMask(const Text& mask) {
  if (mask == mask_) return;
  mask_ = mask;
  Update();
}

void FileListBox::Update() {
  ChangeCurrentDirectory(directory_);
  // The listing is complete before SetItems runs; a throw leaves the old rows.
  SetItems(ListFolderFiles(directory_, mask_));
}

}  // namespace hlc
