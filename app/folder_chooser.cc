#include "app/folder_chooser.h"

#include <QDir>
#include <QFileDialog>

#include "app/qt_text.h"

namespace hlc {

std::optional<Text> FolderDialog::ChooseFolder(const Text& start) {
  const QString folder = QFileDialog::getExistingDirectory(
      owner_, QStringLiteral("フォルダを選ぶ"), ToQString(start), QFileDialog::ShowDirsOnly);
  if (folder.isEmpty()) return std::nullopt;
  return ToText(QDir::toNativeSeparators(folder));
}

}  // namespace hlc
