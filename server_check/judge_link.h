// What the server check says of one link, and of a page's declared
// character set: the warnings that need no other page. A fragment into a
// page of the folder is left for the walk, which knows every page's anchors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/page_text.h"
#include "platform/text.h"
#include "server_check/page_links.h"
#include "server_check/path_table.h"
#include "server_check/server_check.h"
#include "server_check/server_url.h"
#include "server_check/site_files.h"

namespace hlc {

/// Texts held once, however many warnings say them: a site's pages name the
/// same pictures again and again, and most warnings of a kind read alike.
/// Their addresses stay as long as the pool.
///
/// Threads: Of may be called from many threads at once. Nine in ten of the
/// texts asked for are held already, and finding one takes no lock.
class TextPool {
 public:
  const Text* Of(TextView text) {
    const std::size_t hash = Table::Hash(text);
    if (const Text* held = texts_.Find(text, hash)) return held;
    return &texts_.Add(text, hash);
  }

 private:
  using Table = PathTable<Text, TextEntry>;
  Table texts_;
};

/// Where a fragment of a page's link is to be looked for.
struct FragmentTarget {
  std::size_t page = SIZE_MAX;  // its place in the walk's pages; SIZE_MAX: not one of them
  std::uint64_t hash = 0;       // of the fragment, as anchors are kept
  const Text* path = nullptr;   // the page: the link's own, or its folder's index page
};

/// One link met on the walk over the pages and the style sheets they link.
struct Visit {
  const Text& file;  // the page or sheet that holds it
  const FoundLink& link;
  const ServerUrl& url;
  const SiteFiles::Lookup* found;  // for a link to the folder's own files
  bool inSheet;
  bool judged;  // its page's reading holds its warnings already
  // Where a judged link's fragment is to be looked for.
  const FragmentTarget* fragmentTarget = nullptr;
  // The address path at which the folder is served, "/" at both ends;
  // null for "/".
  const Text* servedAt = nullptr;
};

/// Into `out`, the warnings of one link that need no other page, their
/// texts from `texts`; `site` tells a folder's index page. When the link's
/// fragment is still to be looked for, the page to look in (the one named,
/// or the index page of the folder named), from `texts`; else null.
const Text* JudgeLink(const Visit& v, SiteFiles& site, TextPool& texts,
                      std::vector<GroupedWarning>& out);

/// `path`, resolved from `link`, as the link writes it: from the server's
/// root with its "/".
Text ShownPath(const FoundLink& link, const Text& path, const Text* servedAt = nullptr);

/// The names a server looks for, in this order, when a link names a folder.
inline constexpr TextView kIndexPages[] = {u"index.html", u"index.htm", u"default.html",
                                           u"default.htm"};

/// The page a server answers a link to the folder `folder` with (folder-
/// relative, empty or ending in "/"): the first of kIndexPages there, by its
/// exact name. None when there is none.
std::optional<Text> FolderIndexPage(SiteFiles& site, TextView folder);

/// The warning of a page whose declared character set is not the one it was
/// read in, where that changes its text, and of a page read as UTF-8 for
/// it declares none.
void JudgeCharset(const PageLinks& links, PageDecoding decoding, TextPool& texts,
                  std::vector<GroupedWarning>& out);

/// The order of a group's warnings: by line, then by kind.
bool ByLine(const GroupedWarning& a, const GroupedWarning& b);

/// Whether `path` names a page: ".htm" or ".html" in any case.
bool IsPagePath(TextView path);

/// The character set that a page's declaration names, by family: "UTF-8",
/// "Shift_JIS" (for each of its names), "UTF-16", or else the name in lower
/// case.
Text CharsetFamily(TextView declared);

/// Whether `name` ends in `ending`, ASCII case aside.
bool EndsWithIgnoringCase(TextView name, TextView ending);

}  // namespace hlc
