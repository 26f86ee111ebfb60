// For the window tests that delete through the real trash: answers to the
// deleter's questions in place of a person, and the real deleter behind a
// counter of requests.
#pragma once

#include <vector>

#include "app/trash_deleter.h"
#include "platform/recycle_bin.h"
#include "platform/text.h"

namespace hlc::testing {

/// Answers the deleter's questions in place of a person, and keeps them.
class AnsweringPrompts : public TrashPrompts {
 public:
  bool answer = true;
  std::vector<Text> questions;
  std::vector<std::vector<TrashFailure>> reports;

  bool Confirm(const Text& question) override {
    questions.push_back(question);
    return answer;
  }
  void BeginProgress(int) override {}
  bool ProgressCancelled(int, const Text&) override { return false; }
  void EndProgress() override {}
  void ReportFailures(const std::vector<TrashFailure>& failures) override {
    reports.push_back(failures);
  }
};

/// The real deleter behind a counter of requests.
class CountingBin : public RecycleBin {
 public:
  explicit CountingBin(TrashPrompts& prompts) : deleter_(prompts) {}
  void DeleteFiles(const Text& pathList) override {
    requests.push_back(pathList);
    deleter_.DeleteFiles(pathList);
  }
  std::vector<Text> requests;

 private:
  TrashDeleter deleter_;
};

}  // namespace hlc::testing
