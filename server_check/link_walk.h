// The walk over a folder's pages that the server check and the question
// before the trash share: each page read and its links resolved on any
// thread, then every link visited in page order on one, a style sheet's
// links once, when the first page that links it is walked.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "analysis/link_check.h"
#include "analysis/page_text.h"
#include "platform/text.h"
#include "server_check/judge_link.h"
#include "server_check/page_links.h"
#include "server_check/server_url.h"
#include "server_check/site_files.h"

namespace hlc {

// Of a page only its anchors' hashes are kept, for the fragments of later
// links: a few bytes an anchor, whatever the page's size. Two names of one
// page that share a 64-bit hash are not to be expected.
using AnchorSet = std::vector<std::uint64_t>;

std::uint64_t AnchorHash(TextView name);

/// One page as a reading thread leaves it for the walk.
struct PageReading : PageReadingHook::Reading {
  bool read = false;
  Text failure;  // when not read: why, as the user is told it
  PageLinks links;
  std::vector<ServerUrl> urls;  // one for each link
  // For each link to the folder's own files, what is there.
  std::vector<const SiteFiles::Lookup*> found;
  PageDecoding decoding = PageDecoding::kCodePage;
  AnchorSet anchors;
  // Where the reading thread judged the links already: the warnings that
  // need no other page, in line order, and the links that the walk still
  // visits for their fragment, with where each fragment is to be looked for.
  std::optional<std::vector<GroupedWarning>> warnings;
  std::vector<std::size_t> fragmentLinks;
  std::vector<FragmentTarget> fragmentTargets;
  std::vector<std::size_t> sheetLinks;  // the links to style sheets of the folder
  // What a LinkObserver kept of the page as it was read.
  std::unique_ptr<PageReadingHook::Reading> observed;
  struct ReaderShare;
};

/// What each reading thread keeps: its room to read pages in.
struct PageReading::ReaderShare {
  PageLinksRoom room;
};

/// Someone who looks at every link of the walk beside the walk's own use of
/// them: each page's links on the thread that reads it, before they are
/// judged, and then the page once more as it is walked, in page order.
class LinkObserver {
 public:
  virtual ~LinkObserver() = default;
  /// On the reading thread, once the page `name`'s links are resolved and
  /// looked up; what it keeps of them goes into `reading.observed`. A
  /// failure is the observer's own: it must not throw.
  virtual void PageRead(const Text& name, PageReading& reading) noexcept = 0;
  /// On the walk's thread, as page `index` is walked.
  virtual void PageWalked(std::size_t index, const Text& name, PageReading& reading) = 0;
  /// On the walk's thread, for each link of a style sheet walked.
  virtual void SheetLink(const Visit& visit) = 0;
};

/// Walks every link of the pages in order, a style sheet's links once, when
/// the first page that links it is walked. Of a page walked it keeps the
/// anchors only.
///
/// Threads: pages are read (Read) on any thread; the walk and everything it
/// calls back run on one.
class LinkWalk {
 public:
  using VisitLink = std::function<void(const Visit&)>;
  using FileDone = std::function<void(const Text& file, PageReading* page)>;
  using Unreadable = std::function<void(const Text& file, const Text& message)>;

  /// `visit` for each link, or for a page that was judged as it was read
  /// (`judgeAsRead`), only for the links with a fragment still to look for;
  /// `fileDone` after each page or sheet, with its name (which stays as
  /// long as the walk) and, for a page, its reading, which it may take from;
  /// `unreadable` in its place for a page or sheet that could not be read,
  /// with the message that says why.
  ///
  /// `folder` is where the pages are served from, and `pages` are paths
  /// under it ("about/index.html"), each page's links resolved from its own
  /// folder; with `site`, `folder` is a site's top served at its address.
  /// `files`, when the caller made them (to list them ahead), are
  /// `folder`'s.
  LinkWalk(const Text& folder, const std::vector<Text>& pages, unsigned threads, VisitLink visit,
           FileDone fileDone, Unreadable unreadable, bool judgeAsRead,
           const SiteAddress* site = nullptr, LinkObserver* observer = nullptr,
           std::unique_ptr<SiteFiles> files = nullptr);

  /// The first page that is not walked yet, nor passed over.
  std::size_t nextPage() const { return nextPage_; }

  /// The texts of the warnings made as pages are read, and of others.
  TextPool& texts() { return texts_; }
  /// The folder's files, as the server finds them.
  SiteFiles& site() { return *site_; }

  /// Reads the page `name`: `page` when the caller loaded it, else from
  /// disk. A page that cannot be read, or whose reading does not fit in
  /// memory, is left unread with the reason: nothing escapes. On any thread.
  void Read(const Text& name, const PageText* page, PageReading& reading) noexcept;

  /// Reads and walks the pages from `first` on.
  void Run(std::size_t first = 0);

  /// Takes each link as a browser does that opens the pages from the disk
  /// rather than from the server: "\" as "/", and a style sheet wherever
  /// the disk has it, in other letter case or in a hidden folder; a page
  /// whose text a NUL character cuts short is left unread, as its links
  /// after the NUL are not known. Before Run.
  void ReadFromDisk() { fromDisk_ = true; }

  /// Makes Run take no further page once `*stop` is true; null for never.
  void StopWhen(const std::atomic<bool>* stop) { stop_ = stop; }

  /// Walks page `i`, read elsewhere, and takes its reading. Pages are
  /// walked in list order; the ones between the last walked and `i` are
  /// read and walked first, on this thread.
  void Walk(std::size_t i, PageReading& reading);

  /// Whether the page at `path` has an id or name `name`, as far as the
  /// walk knows it now: a page of the walk once walked (or being walked),
  /// another page read when first asked for. Unknown when the page cannot
  /// be read; for a page not walked yet its index.
  struct AnchorAnswer {
    std::optional<bool> found;
    std::size_t laterPage = SIZE_MAX;
  };
  AnchorAnswer HasAnchor(const Text& path, TextView name);
  /// The same for a fragment whose target was found as its page was read.
  AnchorAnswer HasAnchor(const FragmentTarget& target, const Text& path, TextView name);
  /// For a page of the walk, once walked; unknown when it could not be read.
  std::optional<bool> HasAnchor(std::size_t page, std::uint64_t hash) const;

 private:
  const SiteAddress* Address() const { return address_ ? &*address_ : nullptr; }
  // The address path of a site served below the server's root; null at "/".
  const Text* ServedAt() const {
    return address_ && address_->path != u"/" ? &address_->path : nullptr;
  }
  // Walk for page `i` alone.
  void WalkRead(std::size_t i, PageReading& reading);
  // `pageFolder`: the folder of the page that links the sheet, whose link
  // check reads the sheet's names.
  void WalkSheet(const Text& path, const FoundLink& from, const Text& pageFolder);
  template <typename Nested>
  void WalkOneSheet(const Text& path, const FoundLink& from, const Text& pageFolder,
                    Nested nested);
  // The share of the thread that calls.
  PageReading::ReaderShare& ShareOfThisThread();

  const Text& folder_;
  const std::vector<Text>& pages_;
  std::optional<SiteAddress> address_;
  LinkObserver* observer_;
  const std::atomic<bool>* stop_ = nullptr;
  std::unique_ptr<SiteFiles> site_;
  TextPool texts_;
  unsigned threads_;
  VisitLink visit_;
  FileDone fileDone_;
  Unreadable unreadable_;
  bool judgeAsRead_;
  bool fromDisk_ = false;
  std::vector<std::optional<AnchorSet>> anchors_;  // of the pages walked
  std::size_t walking_ = 0;                        // the page walked now
  std::size_t nextPage_ = 0;
  std::unordered_map<TextView, std::size_t> pageIndex_;  // of pages_' names
  std::map<Text, std::optional<AnchorSet>> otherPages_;
  std::set<Text> walkedSheets_;
  std::shared_mutex sharesMutex_;  // for the map; a share never moves
  std::map<std::thread::id, PageReading::ReaderShare> shares_;
};

}  // namespace hlc
