/*
 * Asks in a modal warning box whether to move files all the same, and counts only Yes as consent.
 */
#include "app/used_files_box.h"

#include <QMessageBox>

#include "app/qt_text.h"

namespace hlc {

bool UsedFilesBox::MoveAnyway(const Text& question) {
  QMessageBox box(QMessageBox::Warning, QStringLiteral("確認"), ToQString(question),
                  QMessageBox::Yes | QMessageBox::No, owner_);
  // Enter and Escape both answer No, so a stray key moves nothing.
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

}  // namespace hlc
