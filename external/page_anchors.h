// The anchors of a fetched page: the values of its id and name attributes,
// as a browser looks for a #fragment in them.
#pragma once

#include <string>
#include <string_view>

namespace hlc::external {

/// Whether the HTML page `bytes` has an element whose id, or an a element
/// whose name, is `anchor` (UTF-8, already percent-decoded), or `anchor` is
/// "top" (the top of any page). A text directive (":~:text=...") is no part
/// of the anchor. `charset` is the one the server named, empty when none.
bool PageHasAnchor(std::string_view bytes, std::string_view charset, std::string_view anchor);

}  // namespace hlc::external
