// The desktop shell's verbs, as the window hands them over: a verb ("OPEN",
// "explore") and a file text between double quotes, with the main window as
// owner. One implementation per system; the tests put a recorder in its place.
#pragma once

#include <memory>

#include <QWidget>

#include "platform/text.h"

namespace hlc {

class Shell {
 public:
  virtual ~Shell() = default;
  /// Runs `verb` on `file`. Whether it worked is not reported: what the
  /// shell shows when it cannot open a text is its own.
  virtual void Execute(QWidget* owner, const Text& verb, const Text& file) = 0;
};

/// The system's own shell.
std::unique_ptr<Shell> MakeSystemShell();

}  // namespace hlc
