// The links of style sheet text: url() and @import, as a browser takes them
// from a linked sheet, a <style> element or a style attribute.
#pragma once

#include <vector>

#include "platform/text.h"
#include "server_check/page_links.h"

namespace hlc {

/// The url() and @import targets of a style sheet's text, comments left out;
/// lines count from `firstLine`.
std::vector<FoundLink> ReadStyleUrls(TextView css, int firstLine = 1);

}  // namespace hlc
