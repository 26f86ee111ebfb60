// The question before ④ moves files that a page does use, by the server
// check's reading: a modal box with Yes and No, No being the default.
#pragma once

#include "platform/text.h"

class QWidget;

namespace hlc {

class UsedFilesQuestion {
 public:
  virtual ~UsedFilesQuestion() = default;
  /// True when the user answers to move them all the same.
  virtual bool MoveAnyway(const Text& question) = 0;
};

class UsedFilesBox final : public UsedFilesQuestion {
 public:
  explicit UsedFilesBox(QWidget* owner) : owner_(owner) {}
  bool MoveAnyway(const Text& question) override;

 private:
  QWidget* owner_;
};

}  // namespace hlc
