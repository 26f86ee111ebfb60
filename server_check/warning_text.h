// The server check's warnings as a person reads them: each target once,
// with what is wrong with it and every page and line that names it, so that
// a navigation bar repeated on every page is one entry and not hundreds.
// Shared by the one-folder report and the site's.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "platform/text.h"
#include "server_check/server_check.h"

namespace hlc {

/// A page (or style sheet) and line that holds a warning; line 0: the page
/// as a whole.
struct WarningUse {
  Text page;
  int line = 0;

  bool operator==(const WarningUse&) const = default;
};

/// Warnings that say the same of the same target, with every place.
struct TargetWarnings {
  WarningKind kind = WarningKind::kMissingOnServer;
  Text target;  // as written; empty for a warning about the page itself
  Text detail;
  std::vector<WarningUse> uses;

  bool operator==(const TargetWarnings&) const = default;
};

/// One folder's warnings as TargetWarnings, in the order each first occurs.
std::vector<TargetWarnings> GroupByTarget(const std::vector<WarningGroup>& groups);

/// The places of one warning (or one missing target) after `out`, each line
/// after `indent`, on at most `lineLimit` lines and then one that counts the
/// rest.
void AppendPlaces(const std::vector<WarningUse>& uses, TextView indent, std::size_t lineLimit,
                  Text& out);

/// The text of the warnings: a caption with the count of warnings, each
/// target once with, under it, each kind of warning and where it occurs,
/// the places joined on as few lines as read well and, past `lineLimit`
/// lines, "ほか N 件"; then the external links apart under their own
/// caption. Each caption comes after an empty line, and each line ends in
/// "\n".
Text WarningsByTargetText(std::span<const TargetWarnings> groups, std::size_t lineLimit = 20);

}  // namespace hlc
