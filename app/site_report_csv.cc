/*
 * Turns a site report into CSV text by appending to one string, list after list in a fixed order,
 * with the list's name in the first column of each row. Row joins the fields and puts each through
 * CsvField, so the code that builds a row hands over raw UTF-8 and must not quote anything itself.
 */
#include "app/site_report_csv.h"

#include <initializer_list>

#include "app/site_report_models.h"
#include "app/qt_text.h"
#include "platform/file_system.h"

namespace hlc {
namespace {

void Row(std::string& out, std::initializer_list<std::string> fields) {
  bool first = true;
  for (const std::string& field : fields) {
    if (!first) out += ',';
    out += CsvField(field);
    first = false;
  }
  out += "\r\n";
}

// As the views and the JSON give it: the stand-in for a "\" byte of a
// name as "\".
std::string U8(const Text& text) { return Utf8FromText(ShownName(text)); }

}  // namespace

std::string CsvField(const std::string& utf8) {
  if (utf8.find_first_of(",\"\r\n") == std::string::npos) return utf8;
  std::string quoted = "\"";
  // Going byte by byte is enough for Japanese text, since in UTF-8 the bytes of a multi-byte
  // character are all 0x80 or above and none equals a quote. The field a"b comes out as "a""b".
  for (char c : utf8) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string SiteReportCsv(const SiteReport& report, const std::vector<long long>& sizes,
                          const external::ExternalReport* external) {
  std::string out = "\xEF\xBB\xBF";
  Row(out, {"一覧", "パス", "ページ", "行", "詳しく"});
  for (const SiteMissingTarget& target : report.missingTargets) {
    for (const SiteLinkUse& use : target.uses) {
      Row(out, {"見つからないリンク先", U8(target.target), U8(use.page), std::to_string(use.line),
                ""});
    }
  }
  for (std::size_t i = 0; i < report.unreferencedFiles.size(); ++i) {
    // A list of sizes shorter than the list of files counts as unknown for the rest. Unknown gives
    // an empty cell, while an empty file gives 0.
    const long long size = i < sizes.size() ? sizes[i] : -1;
    Row(out, {"使われていないファイル", U8(report.unreferencedFiles[i]), "", "",
              size < 0 ? "" : std::to_string(size)});
  }
  for (const Text& page : report.unlinkedPages) {
    Row(out, {"どこからもリンクされていないページ", U8(page), "", "", ""});
  }
  for (const SiteWarningGroup& group : report.serverWarnings) {
    const std::string kind =
        "サーバーから見た警告 " + WarningKindName(group.kind).toStdString();
    for (const SiteLinkUse& use : group.uses) {
      Row(out, {kind, U8(group.target), U8(use.page), std::to_string(use.line), U8(group.detail)});
    }
  }
  if (external) {
    for (const external::ExternalLink& link : external->links) {
      const std::string kind = "外部リンク " + ExternalStatusName(link.result.status).toStdString();
      const std::string detail = ExternalDetail(link.result).toStdString();
      // A link without uses gives no row.
      for (const WarningUse& use : link.uses) {
        Row(out, {kind, U8(link.target), U8(use.page), std::to_string(use.line), detail});
      }
    }
  }
  for (const Text& error : report.errors) Row(out, {"読めなかったもの", "", "", "", U8(error)});
  return out;
}

}  // namespace hlc
