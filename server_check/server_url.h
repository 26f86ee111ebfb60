// Resolving a link as a browser does: the base, percent-decoding, the query
// and the fragment cut off, "/" as the only separator. Plain text in, a path
// under the folder served out: the checked folder, served at "/", or a
// site's top, served at its own address path.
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
    kLeavesSite,  // climbs out of a site's top, or names a path the site is not served at
  };
  Kind kind = Kind::kIgnored;
  /// The folder-relative path, "/" between levels, percent-decoded; a
  /// folder ends with "/"; empty for the folder itself.
  Text path;
  /// The fragment, decoded, when the reference has one.
  std::optional<Text> fragment;
  /// For kExternal under a base element that names another site: the
  /// reference resolved against that base, the address a browser opens.
  Text address;
};

/// Where a site's top is served: its address path, "/" at both ends
/// ("/shop/" for a top served at http://host/shop/).
struct SiteAddress {
  Text path = u"/";
};

/// "/shop/" from "shop", "/shop" or "/shop/"; "/" from "" or "/".
Text SiteAddressPath(TextView written);

/// Resolves `reference` under the base `base` (a folder-relative folder
/// ending in "/" or empty at the top, or an absolute address when a base
/// element names one); `document` is what a reference of a fragment or a
/// query alone names: the page itself. Without `site`, the folder is served
/// at "/" and what climbs out of it is kAboveFolder; with it, the folder is
/// the site's top served at `site->path`, and a root-absolute path under
/// that address resolves into the top, while one elsewhere, or one that
/// climbs out of the top, is kLeavesSite.
ServerUrl ResolveServerUrl(TextView base, TextView document, TextView reference,
                           const SiteAddress* site = nullptr);

/// Whether `a` and `b` are equal when A to Z count as a to z.
bool EqualsIgnoringAsciiCase(TextView a, TextView b);

/// `s` with each "%XX" that spells UTF-8 decoded; what spells no UTF-8
/// stays as written.
Text PercentDecoded(TextView s);

/// The folder part of a folder-relative path, "/" at its end ("" at the top).
Text FolderOf(TextView path);

/// The base of a page `documentPath` whose base element says `baseHref`.
Text BaseOf(TextView documentPath, const std::optional<Text>& baseHref,
           const SiteAddress* site = nullptr);

}  // namespace hlc
