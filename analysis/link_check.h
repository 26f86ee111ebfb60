// The link check run: for every selected page, in list order, read it, label
// its character code, cut link targets out of it with four attribute scans and
// file each target into the result lists.
//
// Results are appended to a LinkResults that the caller owns and shows; a
// failure (a page or style sheet that cannot be opened) leaves the run with
// PlatformError and the lists keep what was filed up to then.
#pragma once

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "analysis/attribute_index.h"
#include "analysis/link_resolution.h"
#include "platform/list_item.h"
#include "platform/text.h"

namespace hlc {

struct LinkResults {
  std::vector<Text> linkTargets;       // ListBox1: existing targets, distinct
  std::vector<Text> linkedPages;       // ListBox5
  std::vector<Text> linkedMwFiles;     // ListBox7
  std::vector<Text> linkedOtherFiles;  // ListBox6
  std::vector<Text> missingTargets;    // ListBox2: one row per occurrence
  std::vector<Text> pagesWithMissing;  // ListBox4: parallel to missingTargets
  std::vector<Text> pageCharsets;      // ListBox9: "UTF-8" or "UTF以外"

  void Clear();
};

/// How the run tells its caller about a selected page that is not there:
/// first the beep, then the message "<name>がありません。"; the run goes on when
/// ShowMissingPage returns.
class MissingPageNotice {
 public:
  virtual ~MissingPageNotice() = default;
  virtual void Beep() = 0;
  virtual void ShowMissingPage(const Text& pageName, const Text& message) = 0;
};

/// The items of a page list with their selection, in list order.
using PageItem = ListItem;

class LinkCheckRun {
 public:
  LinkCheckRun(Text targetFolder, LinkResults& results,
               MissingPageNotice& notice);

  /// Empties the seven lists, then checks every selected page in list order.
  void CheckSelectedPages(const std::vector<PageItem>& pages);

  /// Checks one page of the folder by its listed name.
  void CheckPageLinks(const Text& pageName);

  // The four scans; each hands every target it cuts out to RecordLink.
  void ScanSrc(const Text& pageName, TextView pageText);
  void ScanMouseOver(const Text& pageName, TextView pageText);
  void ScanHref(const Text& pageName, TextView pageText);
  void ScanBackground(const Text& pageName, TextView pageText);

  /// The style sheet named by an href value, as "&&&"-joined names.
  Text ExpandStyleSheet(TextView value);

  /// Files one target into the result lists.
  void RecordLink(const Text& pageName, TextView pageText, TextView target);

 private:
  void ScanQuotedAttribute(LinkAttribute attribute, const Text& pageName,
                           TextView pageText);

  bool AnchorInCurrentPage(TextView anchor);

  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(TextView text) const { return std::hash<TextView>()(text); }
  };
  // What each distinct target came to earlier in the run. A site names the
  // same few pictures and pages thousands of times; the folder is not
  // expected to change under one run.
  struct KnownTarget {
    bool tested = false;
    TargetTest::Kind kind = TargetTest::Kind::kFile;
    bool present = false;  // the file or folder test's answer
    Text anchor;           // the name an anchor target looks for
    bool filed = false;    // already a row of linkTargets
  };

  Text targetFolder_;
  LinkResults& results_;
  MissingPageNotice& notice_;
  std::unordered_map<Text, KnownTarget, TextHash, std::equal_to<>> knownTargets_;
  // The page under check, and its anchors once it has asked for more than
  // one: one search answers a single anchor link faster than an index.
  TextView currentPage_;
  int anchorQueries_ = 0;
  std::optional<PageAnchors> anchors_;
  std::optional<AttributeIndex> attributes_;
};

/// "<name>がありません。"
Text MissingPageMessage(const Text& pageName);

}  // namespace hlc
