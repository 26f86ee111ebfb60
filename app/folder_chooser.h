// The file dialogs of the window: the folder picker of the File menu and the
// report window, and the report window's save dialog. Modal dialogs, which a
// test answers in place of a person.
#pragma once

#include <optional>

#include "platform/text.h"

class QString;
class QWidget;

namespace hlc {

class FolderChooser {
 public:
  virtual ~FolderChooser() = default;
  /// The folder the user picked, starting from `start`; nothing when the
  /// user cancelled.
  virtual std::optional<Text> ChooseFolder(const Text& start) = 0;
};

/// Qt's folder dialog, owned by `owner`.
class FolderDialog final : public FolderChooser {
 public:
  explicit FolderDialog(QWidget* owner) : owner_(owner) {}
  std::optional<Text> ChooseFolder(const Text& start) override;

 private:
  QWidget* owner_;
};

class SaveFileChooser {
 public:
  virtual ~SaveFileChooser() = default;
  /// The file to write, proposed as `suggested`, of the kind `filter` names
  /// (Qt's form, "CSV (*.csv)"); nothing when the user cancelled.
  virtual std::optional<Text> ChooseSaveFile(const Text& suggested, const QString& filter) = 0;
};

/// Qt's save dialog, owned by `owner`; it asks before a file is replaced.
class SaveFileDialog final : public SaveFileChooser {
 public:
  explicit SaveFileDialog(QWidget* owner) : owner_(owner) {}
  std::optional<Text> ChooseSaveFile(const Text& suggested, const QString& filter) override;

 private:
  QWidget* owner_;
};

}  // namespace hlc
