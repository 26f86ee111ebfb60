// The check of a whole site: every folder under the site's top walked, each
// page read by the link check's rules and by the server check's reading, each
// link resolved from its own page's folder, and one report for the site.
//
// Paths in the report are relative to the top, "/" between levels.
//
// The walk: every folder under the top, breadth first, each listed as the
// window's lists list it (hidden folders left out and counted); a folder
// reached again under another name (a symbolic link inside the site, a
// loop) is walked once, under the name met first, and a symbolic link to a
// folder outside the top is not followed. Pages are each folder's "*.htm?"
// files. The report lists folders and pages in the order of a walk down
// the tree, each folder's entries in the lists' order.
//
// The readings: each folder's pages go through the link check with that
// folder as its target folder (the folders side by side, one on each
// thread), and meanwhile every page of the site through the server check's
// reading, once, over the whole site. A missing target
// is what the link check finds missing, but for a root-absolute one
// ("/img/a.gif"), which the link check looks for in its page's folder: that
// is looked for where the server finds it, at the top or under the site's
// address path. What leaves the site is no missing target: it is among the
// links out of the site. A missing target's line is that of the link
// written so in the same page by the server check's reading, taken in
// turn for each time the target is named there, and 0 where that reading
// has no such link (a name cut out of a style sheet that the page's href
// names, or a spelling the two readings take apart).
//
// Used, for the unreferenced files and the unlinked pages, is whatever
// either reading links to, letter case aside: a folder link uses the
// folder's index page (index.html, index.htm, default.html, default.htm).
// A page's links to itself do not count for it. Of the link check's
// reading, which lists each target once a folder, only the page that
// named a target first is known: when that is the target itself, the
// server check's reading alone says whether another page links it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/text.h"
#include "server_check/server_check.h"

namespace hlc {

/// Where the site's files are and how it is served.
struct SiteOptions {
  Text top;                   // the site's top folder, in the system's spelling
  Text sitePath = u"/";       // the address path at which `top` is served
  Text mask = u"*.*";         // the files that may be unreferenced
  bool serverCheck = false;   // also the server check's warnings
  unsigned threads = 0;       // 0: as many as the process may run at once
  std::size_t pageLimit = SIZE_MAX;  // pages read at most
};

/// How far a walk has come, for a window to show while it runs on another
/// thread; `cancel` ends the walk at the next page, with nothing changed.
struct SiteProgress {
  std::atomic<std::size_t> foldersDone{0}, foldersFound{0};
  std::atomic<std::size_t> pagesDone{0}, pagesFound{0};
  std::atomic<bool> cancel{false};
};

/// A page and line that names a target.
struct SiteLinkUse {
  Text page;  // top-relative
  int line = 0;

  bool operator==(const SiteLinkUse&) const = default;
};

/// A target that is not there, once, with every page and line that names it.
struct SiteMissingTarget {
  Text target;  // top-relative path of what is missing
  std::vector<SiteLinkUse> uses;

  bool operator==(const SiteMissingTarget&) const = default;
};

/// Server warnings that say the same of the same target, with every place.
struct SiteWarningGroup {
  WarningKind kind = WarningKind::kMissingOnServer;
  Text target;  // as written
  Text detail;
  std::vector<SiteLinkUse> uses;

  bool operator==(const SiteWarningGroup&) const = default;
};

struct SiteReport {
  Text top;
  std::vector<Text> folders;        // walked, "" for the top itself
  std::size_t hiddenFoldersSkipped = 0;
  std::vector<Text> pages;          // every page read
  bool stoppedShort = false;        // more pages than SiteOptions::pageLimit
  bool cancelled = false;
  std::vector<SiteMissingTarget> missingTargets;
  std::vector<Text> unreferencedFiles;
  std::vector<Text> unlinkedPages;  // no other page links to them
  std::vector<SiteWarningGroup> serverWarnings;  // with SiteOptions::serverCheck
  std::vector<Text> errors;         // folders and pages that could not be read, with why
  // Symbolic links (or junctions) to folders outside the top: not walked.
  std::vector<Text> foldersOutside;
  // Links that leave the site (climb above the top, or name a path from the
  // server's root that the site is not served under), each target as
  // written, once, with every page and line, by the server check's reading
  // whether or not its warnings are asked for. None of them is a missing
  // target: what is there cannot be told from the site's folder.
  std::vector<SiteMissingTarget> linksOutOfSite;
};

/// Walks the site and makes its report. `progress` may be null. With
/// stoppedShort, the lists are those of the pages read; when cancelled, the
/// report holds the folders and pages met and none of the lists. With
/// `held`, what the check held while it ran is left there rather than let
/// go, for a process that ends next: the many small blocks of a large
/// site's tables take long to give back one by one, and more so when many
/// threads allocated them.
SiteReport CheckSite(const SiteOptions& options, SiteProgress* progress = nullptr,
                     std::shared_ptr<const void>* held = nullptr);

/// Whether a walk of the site's folders leaves the hidden ones out, as
/// CheckSite does, or goes into them too for the pages they hold, and
/// takes the hidden pages of every folder.
enum class HiddenFolders { kLeftOut, kWalked };

/// The pages under `top` (top-relative, folders walked as CheckSite walks
/// them, and with kWalked the hidden folders and pages too), at most
/// `limit`.
struct SitePages {
  std::vector<Text> pages;
  bool stoppedShort = false;  // there were more than `limit`
  std::vector<Text> errors;   // folders that could not be listed, with why
  // Hidden folders whose pages are not listed: with kLeftOut every one the
  // walk met, with kWalked those that could not be listed (in `errors` too).
  std::size_t hiddenFolders = 0;
};
SitePages ListSitePages(const Text& top, std::size_t limit = SIZE_MAX,
                        HiddenFolders hidden = HiddenFolders::kLeftOut);

/// Which of `files` (top-relative) the pages of the site under
/// `options.top` (at most `options.pageLimit` of them) link to by the
/// server check's reading, as FindFileUses says it, pages top-relative. The
/// pages and style sheets that could not be read go to `unreadable`, and
/// `stoppedShort` says whether there were more pages than the limit.
std::vector<FileUse> FindSiteFileUses(const SiteOptions& options, const std::vector<Text>& files,
                                      std::vector<Text>* unreadable = nullptr,
                                      bool* stoppedShort = nullptr);

}  // namespace hlc
