// A second, plain form of the link check: each step done the slow way, with
// a copy of every working text and no index, cache or shortcut, so that it
// reads step by step. The fuzz targets compare the engine with it.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "analysis/link_check.h"
#include "analysis/page_text.h"
#include "platform/text.h"

namespace hlc::reference {

// The text operations.
std::size_t Position(TextView sub, TextView s);
Text Left(TextView s, long long n);
Text Drop(TextView s, long long n);
Text Extension(TextView name);
Text Replace(TextView s, TextView old, TextView replacement);

/// RFC 3629 decoding, one code point at a time; nothing when ill-formed.
std::optional<Text> Utf8Strict(std::string_view bytes);
/// Code page 932 by its byte rules; the characters of lead/trail pairs come
/// from the engine's table (one pair at a time), everything else from the
/// rules here.
Text CodePage932(std::string_view bytes);
Text LineForm(TextView decoded);
/// Both readings of a file whose bytes stay `bytes`.
PageText LoadFromBytes(std::string_view bytes);

// Target resolution, POSIX form: "/" joins, every "\" becomes "/", climbing
// removes the text from the last "/".
Text ResolveLinkPath(const Text& targetFolder, const Text& target);
bool LinkTargetExists(const Text& targetFolder, const Text& pageText, const Text& rawTarget);

/// The link check run over the selected pages, with the mended style-sheet
/// rule (a sheet that cannot be opened is not expanded).
class CheckRun {
 public:
  CheckRun(Text targetFolder, LinkResults& results)
      : targetFolder_(std::move(targetFolder)), results_(results) {}

  void CheckSelectedPages(const std::vector<PageItem>& pages);
  void CheckPageLinks(const Text& pageName);
  /// The four scans of one page text, in their order.
  void ScanPage(const Text& pageName, const Text& pageText);

  const std::vector<Text>& missingPages() const { return missingPages_; }
  /// The text of every style sheet that a scan read.
  const std::vector<Text>& sheetsRead() const { return sheetsRead_; }

 private:
  void ScanQuoted(TextView attribute, const Text& pageName, const Text& pageText);
  void ScanMouseOver(const Text& pageName, const Text& pageText);
  void ScanHref(const Text& pageName, const Text& pageText);
  Text ExpandStyleSheet(const Text& value);
  void RecordLink(const Text& pageName, const Text& pageText, const Text& target);

  Text targetFolder_;
  LinkResults& results_;
  std::vector<Text> missingPages_;
  std::vector<Text> sheetsRead_;
};

}  // namespace hlc::reference
