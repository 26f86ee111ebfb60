// A second reading of a folder's pages, as a web server and a browser see
// them, that gives warnings only and never touches the link check's lists:
// targets a server will not find (letter case counts there), paths that only
// work on the author's computer, fragments without their anchor, links that
// the link check does not read, character sets declared otherwise than read,
// and the external links, listed apart.
//
// Pages are read, parsed and judged on several threads, each page on its
// own; what depends on other pages (fragments, style sheets) and the order
// of the warnings is settled on the calling thread, page after page, so the
// result does not depend on the number of threads.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include "analysis/link_check.h"
#include "platform/text.h"

namespace hlc {

enum class WarningKind {
  kMissingOnServer = 1,  // not there, or there only with other letter case
  kLocalPath = 2,        // "\" as separator, C:\ or file:, above the folder
  kMissingFragment = 3,  // #x with no id or name x in its page
  kNotReadByCheck = 4,   // the link check's scans pass this link by
  kCharset = 5,          // declared otherwise than the page was read
  kExternal = 6,         // another site: listed, not judged
  kUnreadable = 7,       // the page or sheet could not be read: why, in the detail
};

/// Kinds 1 to 3: what breaks on the server.
bool BreaksOnServer(WarningKind kind);

/// Whether the warnings hold a page or style sheet that could not be read:
/// the check of the others is then not the whole site's.
bool AnyUnreadable(const std::vector<struct WarningGroup>& groups);

struct ServerWarning {
  Text page;  // the page or style sheet that holds the link, folder-relative
  int line = 0;
  WarningKind kind = WarningKind::kMissingOnServer;
  Text target;  // as written
  Text detail;

  bool operator==(const ServerWarning&) const = default;
};

/// A warning as its group holds it. A large site has hundreds of thousands,
/// and they say the same few texts again and again: the group names the
/// page, and the texts are held once for every warning that says them.
struct GroupedWarning {
  int line = 0;
  WarningKind kind = WarningKind::kMissingOnServer;
  const Text* target = nullptr;  // as written
  const Text* detail = nullptr;
};

/// The warnings of one page or style sheet, in line order.
struct WarningGroup {
  const Text* file = nullptr;  // folder-relative
  std::vector<GroupedWarning> warnings;
};

/// Warnings in groups, one for each page or style sheet in the order they
/// are walked; the texts they point at stay as long as `texts` does.
struct ServerWarningGroups {
  std::vector<WarningGroup> groups;
  std::shared_ptr<const void> texts;

  /// Every warning, each with its own texts.
  std::vector<ServerWarning> All() const;
};

/// Where a checked folder sits when it is part of a larger site: the site's
/// top (the folder itself or a folder above it) and the address path at
/// which the top is served. Without a top, the folder is its own site,
/// served at "/".
struct SitePlace {
  Text top;  // in the system's spelling; empty: none
  Text path = u"/";
};

/// The folder that the pages of `folder` are served from: the site's top,
/// or else `folder` itself.
const Text& ServedFolder(const Text& folder, const SitePlace& site);

/// The place of `folder` under `top`, "/" between levels and at the end
/// ("about/", "" for the top itself), both taken as absolute paths. Fails
/// with a PlatformError that names both when `folder` is not inside `top`.
Text FolderUnderTop(const Text& folder, const Text& top);

/// `path` (under the top, "/" between levels) as seen from `folder` (the
/// same, ending in "/"): "img/a.gif" from "about/" is "../img/a.gif".
Text PathFromFolder(TextView path, TextView folder);

/// The warnings for `pages` (names of files of `folder`), grouped by the
/// page or style sheet that holds them, in page order and line order. A page
/// or sheet that cannot be read has a group of its own, in its place, with
/// one kUnreadable warning (line 0) that says why. `threads` 0: as many as
/// the process may run at once. With a top in `site`, the pages' links are
/// resolved as those of pages of the site at the folder's place under the
/// top; the names of pages and style sheets in the warnings stay relative
/// to `folder`.
std::vector<ServerWarning> CheckForServer(const Text& folder, const std::vector<Text>& pages,
                                          unsigned threads = 0, const SitePlace& site = {});

/// The same warnings, from the pages as a link check run of the same page
/// list reads them (LinkCheckRun::AlsoRead), so that each page is loaded
/// once; Finish reads the pages that the run did not get to.
class LinkObserver;
class SiteFiles;

class ServerCheckRun : public PageReadingHook {
 public:
  /// `observer`, when given, sees every link of the walk (and outlives it).
  ServerCheckRun(Text folder, std::vector<Text> pages, unsigned threads = 0,
                 const SitePlace& site = {}, LinkObserver* observer = nullptr);
  /// `served`, made by the caller (to list them ahead), are the files of
  /// ServedFolder(folder, site).
  ServerCheckRun(Text folder, std::vector<Text> pages, unsigned threads, const SitePlace& site,
                 LinkObserver* observer, std::unique_ptr<SiteFiles> served);
  ~ServerCheckRun() override;

  std::unique_ptr<Reading> Read(std::size_t index, const Text& pageName,
                                const PageText& page) noexcept override;
  void Take(std::size_t index, const Text& pageName, Reading& reading) override;

  /// Reads the pages after the last one taken (all of them when none was)
  /// and gives the warnings, those of CheckForServer, in their groups: a
  /// large site has tens of thousands, and putting them in one list takes a
  /// while. Once only.
  ServerWarningGroups Finish();

  /// Makes Finish read no further page once `*stop` is true (its warnings
  /// are then those of the pages read); null for never.
  void StopWhen(const std::atomic<bool>* stop);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

/// One link from a page (or a style sheet it links) to a file of the folder.
struct FileUse {
  Text file;  // the name as given
  Text page;  // as given, or the sheet's path under the folder
  int line = 0;

  bool operator==(const FileUse&) const = default;
};

/// Which of `files` (paths under `folder`, "/" between levels: "logo.gif",
/// "img/logo.gif") the `pages` (the same: "about/index.html") link to,
/// letter case aside, in page order, a line's uses of a file once; each
/// link resolved from its own page's folder, "/x" as `folder`/x or, with
/// `sitePath`, as the site's top served there. Without a `sitePath`, a link
/// from the server's root that names nothing under `folder` uses each file
/// that its path ends with ("/shop/img/a.gif": "img/a.gif"), for the site
/// may be served below the server's root. The pages and style sheets that
/// could not be read, whose uses are then unknown, go to `unreadable`
/// (under `folder`, in the order met) when it is given.
std::vector<FileUse> FindFileUses(const Text& folder, const std::vector<Text>& pages,
                                  const std::vector<Text>& files, unsigned threads = 0,
                                  std::vector<Text>* unreadable = nullptr,
                                  const Text& sitePath = u"/");

/// The question before moving used files to the trash: one line per use up
/// to `lineLimit`, then "ほか N 件"; when some pages or style sheets could
/// not be read, a line that names them (up to `lineLimit` of them), for the
/// uses listed may then not be all.
Text FileUseQuestion(const std::vector<FileUse>& uses, std::size_t lineLimit = 20,
                     const std::vector<Text>& unreadable = {});

}  // namespace hlc
