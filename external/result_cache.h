// What the external link check found, kept in the user's cache folder for a
// while, so that a second run after fixing a page asks no server again about
// the links it already knows. The file is replaced whole (a new file renamed
// over the old one): a run killed while writing leaves the old one, and a
// file that does not read as this program wrote it is ignored and replaced.
#pragma once

#include <filesystem>
#include <limits>
#include <map>
#include <optional>

#include "external/link_check.h"
#include "platform/text.h"

namespace hlc::external {

/// The cache folder of the user's programs with "htmllinkcheck" in it:
/// $XDG_CACHE_HOME (or ~/.cache) on Linux, %LOCALAPPDATA% on Windows.
/// Empty when the environment names none.
std::filesystem::path DefaultCacheFolder();

/// Whether a result says what the link is rather than how the network was
/// (an answer, not a time-out or a refused connection): only those are kept.
bool IsLasting(LinkStatus status);

class ResultCache {
 public:
  /// The cache in `folder` (created when saved); nothing is read yet.
  explicit ResultCache(std::filesystem::path folder);

  /// Reads the file; a missing one is an empty cache, a damaged one too
  /// (then `damaged` says so, and Save replaces it).
  void Load();
  bool damaged() const { return damaged_; }

  /// The result for `target` checked at most `maxAgeSeconds` before `now`.
  std::optional<LinkResult> Find(const Text& target, long long now, long long maxAgeSeconds) const;
  /// Keeps a lasting result, checked at `now`; others are let go.
  void Put(const LinkResult& result, long long now);

  /// Writes the cache, with the entries that another run saved meanwhile
  /// (the newer of two wins), but for those checked before `keptFrom`,
  /// which no run takes any more: the file does not grow with every
  /// address ever checked. False with the reason when it cannot.
  bool Save(Text& error, long long keptFrom = std::numeric_limits<long long>::min());

  std::filesystem::path file() const;

 private:
  struct Entry {
    LinkResult result;
    long long checkedAt = 0;
  };
  static bool Read(const std::filesystem::path& file, std::map<Text, Entry>& into);

  std::filesystem::path folder_;
  std::map<Text, Entry> entries_;
  std::map<Text, Entry> added_;
  bool damaged_ = false;
};

}  // namespace hlc::external
