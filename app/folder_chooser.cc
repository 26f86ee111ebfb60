/*
 * Asks for a path with Qt's static modal dialogs and returns it as Text, or nothing when Qt hands
 * back an empty string, its sign for a cancelled dialog.
 */
#include "app/folder_chooser.h"

#include <QDir>
#include <QFileDialog>

#include "app/qt_text.h"

namespace hlc {

std::optional<Text> FolderDialog::ChooseFolder(const Text& start) {
  const QString folder = QFileDialog::getExistingDirectory(
      owner_, QStringLiteral("フォルダを選ぶ"), ToQString(start), QFileDialog::ShowDirsOnly);
  if (folder.isEmpty()) return std::nullopt;
  // Qt's paths use "/" on every platform; on Windows "C:/site" becomes "C:\site".
  return ToText(QDir::toNativeSeparators(folder));
}

std::optional<Text> SaveFileDialog::ChooseSaveFile(const Text& suggested, const QString& filter) {
  const QString file = QFileDialog::getSaveFileName(owner_, QStringLiteral("名前を付けて保存"),
                                                    ToQString(suggested), filter);
  if (file.isEmpty()) return std::nullopt;
  return ToText(QDir::toNativeSeparators(file));
}

}  // namespace hlc
