// Resolving a link as a browser does, for a site served from the checked
// folder: the base, percent-decoding, the query and the fragment cut off,
// "/" as the only separator. Plain text in, a path of the folder out.
#pragma once

#include <optional>
#include <vector>

#include "platform/text.h"

namespace hlc {

struct ServerUrl {
  enum class Kind {
    kLocal,       // a file or folder of the site: `path`
    kExternal,    // another site or another kind of address (http:, mailto:)
    kIgnored,     // no link to a file: empty, javascript:, data:
    kBackslash,   // "\" in the reference
    kLocalPath,   // an absolute path of the user's computer (C:\, file:)
    kAboveFolder, // climbs out of the checked folder
  };
  Kind kind = Kind::kIgnored;
  /// The folder-relative path, "/" between levels, percent-decoded; a
  /// folder ends with "/"; empty for the folder itself.
  Text path;
  /// The fragment, decoded, when the reference has one.
  std::optional<Text> fragment;
};

/// Resolves `reference` under the base `base` (a folder-relative folder
/// ending in "/" or empty at the top, or an absolute address when a base
/// element names one); `document` is what a reference of a fragment or a
/// query alone names: the page itself.
ServerUrl ResolveServerUrl(TextView base, TextView document, TextView reference);

/// Whether `a` and `b` are equal when A to Z count as a to z.
bool EqualsIgnoringAsciiCase(TextView a, TextView b);

/// The folder part of a folder-relative path, "/" at its end ("" at the top).
Text FolderOf(TextView path);

/// The base of a page `documentPath` whose base element says `baseHref`.
Text BaseOf(TextView documentPath, const std::optional<Text>& baseHref);

}  // namespace hlc
