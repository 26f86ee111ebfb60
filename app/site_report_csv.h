// A site report as one CSV table for a spreadsheet: UTF-8 with a byte-order
// mark (which Excel needs to read Japanese), CR LF between rows, a field in
// double quotes where it holds a comma, a quote or a line break.
#pragma once

#include <string>
#include <vector>

#include "external/external_links.h"
#include "site_check/site_check.h"

namespace hlc {

/// Columns 一覧, パス, ページ, 行, 詳しく: one row for each page and line that
/// names a missing target, each unreferenced file (with its size in bytes,
/// `sizes` in the report's order, -1 unknown, as 詳しく), each unlinked page,
/// each place of a server warning, and each folder or page that could not be
/// read, and, when `external` is given, each place of a link to another site
/// (what became of it and why as 詳しく). Paths are top-relative, "/" between
/// levels.
std::string SiteReportCsv(const SiteReport& report, const std::vector<long long>& sizes,
                          const external::ExternalReport* external = nullptr);

/// One field as the table holds it.
std::string CsvField(const std::string& utf8);

}  // namespace hlc
