// The style sheets that href values name, read and expanded once per link
// check run however many pages link them: the same names as reading the
// sheet again each time, unless the file changes during the run.
//
// Threads: Expansion may be called from many threads at once; the first
// caller for a sheet reads it while later callers for that sheet wait.
// Expansions, and why a sheet could not be read, are never changed once made.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/text.h"

namespace hlc {

/// The style sheet that the href `value` names, read from `targetFolder`, as
/// "&&&"-joined names: for every "&" of the sheet, the text before it (back
/// to the one before) up to its first "#". Empty when the sheet holds no "&"
/// or cannot be read. When the sheet is there but cannot be read (not a
/// regular file, too large, no permission...), why goes to `failure`.
Text ExpandStyleSheet(const Text& targetFolder, TextView value, Text* failure = nullptr);

/// Why style sheets that are there could not be read: href value -> message.
using StyleSheetFailures = std::map<Text, Text>;

class StyleSheets {
 public:
  explicit StyleSheets(Text targetFolder) : targetFolder_(std::move(targetFolder)) {}

  /// ExpandStyleSheet for `value`, from the run's memory when read before.
  /// When the sheet is there but could not be read, its message goes into
  /// `failures` under `value`, for every caller and not only the one that
  /// read it: a sheet's failure is told with the page that links it.
  std::shared_ptr<const Text> Expansion(TextView value, StyleSheetFailures* failures = nullptr);

  /// Forgets every sheet. Not while other threads use them.
  void Clear();

 private:
  struct Sheet {
    std::mutex mutex;  // held while the sheet is read
    bool read = false;
    std::shared_ptr<const Text> joined;  // null when too large to keep
    Text failure;                        // why it could not be read, if so
  };

  Text targetFolder_;
  std::mutex mutex_;  // guards sheets_ and keptUnits_
  std::unordered_map<Text, std::shared_ptr<Sheet>> sheets_;
  std::size_t keptUnits_ = 0;
};

}  // namespace hlc
