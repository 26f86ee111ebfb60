/*
 * Fills a combo box with one entry per drive found at construction. Entry i stands for drives_[i],
 * and both selecting by folder and reading the root rest on that match, so entries must not be
 * sorted or added alone.
 */
#include "app/drive_combo_box.h"

#include <QStyle>

#include "app/error_box.h"
#include "app/qt_text.h"
#include "platform/file_system.h"

namespace hlc {
namespace {

QIcon PictureOf(const QStyle* style, DriveKind kind) {
  switch (kind) {
    case DriveKind::kRemovable:
      return style->standardIcon(QStyle::SP_DriveFDIcon);
    case DriveKind::kNetwork:
      return style->standardIcon(QStyle::SP_DriveNetIcon);
    case DriveKind::kCdRom:
      return style->standardIcon(QStyle::SP_DriveCDIcon);
    case DriveKind::kFixed:
    case DriveKind::kRamDisk:
      break;
  }
  return style->standardIcon(QStyle::SP_DriveHDIcon);
}

}  // namespace

DriveComboBox::DriveComboBox(QWidget* parent) : QComboBox(parent), drives_(ListDrives()) {
  for (const DriveEntry& drive : drives_) {
    addItem(PictureOf(style(), drive.kind), ShownQString(drive.displayText));
  }
  RunReportingFailures([this] { ShowDriveOf(CurrentDirectory()); });
  // Qt emits activated only for a user's choice, so the setCurrentIndex in ShowDriveOf stays
  // silent.
  connect(this, &QComboBox::activated, this, &DriveComboBox::Change);
}

void DriveComboBox::ShowDriveOf(const Text& folder) {
  const Text root = DriveRootOf(folder);
  for (std::size_t i = 0; i < drives_.size(); ++i) {
    // Without a matching root the selection stays as it was.
    if (drives_[i].root == root) setCurrentIndex(static_cast<int>(i));
  }
}

Text DriveComboBox::Drive() const {
  int index = currentIndex();
  // The index is -1 when nothing is selected; it must be ruled out before the cast to size_t.
  if (index < 0 || index >= static_cast<int>(drives_.size())) return {};
  return drives_[static_cast<std::size_t>(index)].root;
}

}  // namespace hlc
