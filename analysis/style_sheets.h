// The style sheets that href values name, read and expanded once per link
// check run however many pages link them: the same names as reading the
// sheet again each time, unless the file changes during the run.
//
// Threads: Expansion may be called from many threads at once; the first
// caller for a sheet reads it while later callers for that sheet wait.
// Expansions are never changed once made.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/text.h"

namespace hlc {

/// The style sheet that the href `value` names, read from `targetFolder`, as
/// "&&&"-joined names: for every "&" of the sheet, the text before it (back
/// to the one before) up to its first "#". Empty when the sheet holds no "&"
/// or cannot be read. When the sheet is there but cannot be read (not a
/// regular file, too large, no permission...), why goes to `failure`.
Text ExpandStyleSheet(const Text& targetFolder, TextView value, Text* failure = nullptr);

class StyleSheets {
 public:
  explicit StyleSheets(Text targetFolder) : targetFolder_(std::move(targetFolder)) {}

  /// ExpandStyleSheet for `value`, from the run's memory when read before.
  std::shared_ptr<const Text> Expansion(TextView value);

  /// Forgets every sheet, but not which could not be read. Not while other
  /// threads use them.
  void Clear();

  /// The messages for the sheets that are there but could not be read,
  /// since the last ForgetFailures, in the order of their href values.
  std::vector<Text> Failures() const;
  void ForgetFailures();

 private:
  struct Sheet {
    std::mutex mutex;  // held while the sheet is read
    bool read = false;
    std::shared_ptr<const Text> joined;  // null when too large to keep
  };

  Text targetFolder_;
  mutable std::mutex mutex_;  // guards the maps and keptUnits_
  std::unordered_map<Text, std::shared_ptr<Sheet>> sheets_;
  std::size_t keptUnits_ = 0;
  std::map<Text, Text> failures_;  // href value -> message
};

}  // namespace hlc
