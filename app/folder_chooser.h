// The folder picker of the File menu: a modal dialog, which a test answers in
// place of a person.
#pragma once

#include <optional>

#include "platform/text.h"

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

}  // namespace hlc
