// The bench site: pages of about a given size in three character codes
// (UTF-8 with a charset marker, Shift_JIS, plain ASCII), shared style sheets
// with "&" pieces, pictures in subfolders, missing targets, and files that
// no page links. The same arguments always give the same bytes. Used by the
// benchmarks and by the tests that compare parallel and one-thread runs.
#pragma once

#include <filesystem>
#include <string>

namespace hlc::bench {

/// Writes the site into `folder` (new or empty) and says what it wrote.
std::string WriteBenchSite(const std::filesystem::path& folder, int pages, int page_bytes);

}  // namespace hlc::bench
