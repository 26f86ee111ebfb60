// A missing-page notice that keeps what it was told, for the link check's
// tests.
#pragma once

#include <vector>

#include "analysis/link_check.h"

namespace hlc::testing {

class RecordingNotice : public MissingPageNotice {
 public:
  void Beep() override { events.push_back(u"beep"); }
  void ShowMissingPage(const Text&, const Text& message) override { events.push_back(message); }
  std::vector<Text> events;
};

}  // namespace hlc::testing
