#include "site_check/site_check.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <exception>
#include <new>
#include <optional>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "analysis/link_check.h"
#include "analysis/link_resolution.h"
#include "analysis/parallel_pipeline.h"
#include "analysis/presence_cache.h"
#include "cleanup/unreferenced_files.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/folder_listing.h"
#include "server_check/link_walk.h"
#include "server_check/server_url.h"

namespace hlc {
namespace {

// The names a server answers a folder's address with, in the order it
// looks for them.
constexpr TextView kIndexPages[] = {u"index.html", u"index.htm", u"default.html",
                                    u"default.htm"};

// ---------------------------------------------------------------------------
// The folder walk.

struct WalkedFolder {
  Text path;  // "" for the top, else "about/", "event/2015/"
  std::vector<Text> pages;
  std::vector<Text> files;  // by the mask
  std::vector<std::size_t> children;
};

struct FolderTree {
  std::vector<WalkedFolder> folders;  // [0] is the top
  std::vector<std::size_t> order;     // down the tree
  std::size_t hiddenFolders = 0;
  std::vector<Text> outside;
  std::vector<Text> errors;
  bool stoppedShort = false;
  bool cancelled = false;
};

Text SystemPathUnder(const Text& top, TextView path) {
  while (!path.empty() && path.back() == u'/') path.remove_suffix(1);
  if (path.empty()) return top;
  Text out = top;
  if (out.empty() || out.back() != PathSeparator()) out += PathSeparator();
  out += ToSystemSeparators(path);
  return out;
}

// Whether `path` is `folder` or lies inside it, both resolved.
bool IsInside(const Text& path, const Text& folder) {
  if (SameFileName(path, folder)) return true;
  Text prefix = folder;
  if (prefix.empty() || prefix.back() != PathSeparator()) prefix += PathSeparator();
  return path.size() > prefix.size() && SameFileName(TextView(path).substr(0, prefix.size()), prefix);
}

// Runs `work(i)` for i below `count` on up to `threads` threads.
void ForEachOnThreads(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& work) {
  const std::size_t workers = std::min<std::size_t>(threads, count);
  if (workers <= 1) {
    for (std::size_t i = 0; i < count; ++i) work(i);
    return;
  }
  std::atomic<std::size_t> next{0};
  auto run = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < count;) work(i);
  };
  std::vector<std::thread> pool;
  for (std::size_t t = 1; t < workers; ++t) pool.emplace_back(run);
  run();
  for (std::thread& thread : pool) thread.join();
}

// Walks the folders under `top` breadth first, each level's folders listed
// on several threads and then taken in order, so that which name of a
// folder met twice is walked does not depend on the threads. A folder's own
// name comes before any symbolic link to it: links are taken once the
// folders themselves are all walked, and only to what is not walked yet.
// Pages are kept in the same order up to `pageLimit`; the walk goes no
// deeper than the level where the limit is reached.
FolderTree WalkFolders(const Text& top, const Text& mask, bool wantFiles, std::size_t pageLimit,
                       unsigned threads, SiteProgress* progress) {
  FolderTree tree;
  const Text resolvedTop = ResolvedFolderPath(top);
  std::vector<Text> masks{u"*.htm?"};
  if (wantFiles) masks.push_back(mask);
  struct Node {
    Text path;
    Text name;
    std::size_t parent = SIZE_MAX;
    bool listed = false;
    bool deferred = false;  // a link, taken after the folders themselves
    Text resolved;
    FolderContents contents;
    Text failure;
  };
  std::vector<Text> resolvedOf;  // of tree.folders
  std::unordered_set<Text> seen;
  std::vector<Node> level(1), links;
  std::size_t pages = 0;
  while (!level.empty()) {
    if (progress) progress->foldersFound += level.size();
    ForEachOnThreads(level.size(), threads, [&](std::size_t i) {
      Node& node = level[i];
      if (node.listed || (progress && progress->cancel.load())) return;
      const Text system = SystemPathUnder(top, node.path);
      node.resolved = ResolvedFolderPath(system);
      try {
        node.contents = ListFolderContents(system, masks);
      } catch (const PlatformError& e) {
        Text why = FolderFailureText(system);
        node.failure = u"フォルダ " + AbsolutePath(system) + u" の中を調べられません。 " +
                       (why.empty() ? e.message() : why);
      }
      node.listed = true;
      if (progress) ++progress->foldersDone;
    });
    if (progress && progress->cancel.load()) {
      tree.cancelled = true;
      break;
    }
    std::vector<Node> next;
    for (Node& node : level) {
      if (!node.resolved.empty() && node.parent != SIZE_MAX) {
        if (!resolvedTop.empty() && !IsInside(node.resolved, resolvedTop)) {
          tree.outside.push_back(node.path.substr(0, node.path.size() - 1));
          continue;
        }
        Text own = resolvedOf[node.parent];
        if (own.empty() || own.back() != PathSeparator()) own += PathSeparator();
        own += node.name;
        if (!node.deferred && !SameFileName(own, node.resolved) && !seen.count(node.resolved)) {
          if (progress) --progress->foldersFound;  // counted again when taken
          links.push_back(std::move(node));         // a link: after the folders themselves
          continue;
        }
      }
      if (!node.resolved.empty() && !seen.insert(node.resolved).second) {
        continue;  // walked under another name
      }
      const std::size_t index = tree.folders.size();
      if (node.parent != SIZE_MAX) tree.folders[node.parent].children.push_back(index);
      WalkedFolder& folder = tree.folders.emplace_back();
      folder.path = node.path;
      resolvedOf.push_back(node.resolved);
      if (!node.failure.empty()) {
        tree.errors.push_back(node.failure);
        continue;
      }
      std::vector<Text>& found = node.contents.files[0];
      if (pages + found.size() > pageLimit) {
        found.resize(pageLimit - pages);
        tree.stoppedShort = true;
      }
      pages += found.size();
      folder.pages = std::move(found);
      if (wantFiles) folder.files = std::move(node.contents.files[1]);
      tree.hiddenFolders += node.contents.hiddenFolders;
      for (Text& name : node.contents.folders) {
        Node& child = next.emplace_back();
        child.path = node.path + name + u"/";
        child.name = std::move(name);
        child.parent = index;
      }
    }
    // Past the limit, no deeper.
    if (tree.stoppedShort) break;
    if (next.empty()) {
      // The folders themselves are all walked: the links to the others.
      next = std::move(links);
      links.clear();
      for (Node& link : next) link.deferred = true;
    }
    level = std::move(next);
  }
  if (tree.folders.empty()) return tree;
  std::vector<std::size_t> stack{0};
  while (!stack.empty()) {
    const std::size_t at = stack.back();
    stack.pop_back();
    tree.order.push_back(at);
    const std::vector<std::size_t>& children = tree.folders[at].children;
    stack.insert(stack.end(), children.rbegin(), children.rend());
  }
  return tree;
}

// ---------------------------------------------------------------------------
// What the readings link to.

// The keys of paths linked: their letter-case-folded text's hash. Filled
// from every reading thread.
class LinkedPaths {
 public:
  static std::uint64_t Key(TextView path) {
    // Nearly every path is ASCII, whose letters fold without the system's
    // case tables; the key is the same either way.
    Text folded(path);
    for (char16_t& c : folded) {
      if (c >= 0x80) return std::hash<Text>{}(LowerCaseText(path));
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + (u'a' - u'A'));
    }
    return std::hash<Text>{}(folded);
  }

  void Add(std::uint64_t key) {
    Shard& shard = shards_[(key >> 40) % kShards];
    std::lock_guard lock(shard.mutex);
    shard.keys.insert(key);
  }
  void AddMany(const std::vector<std::uint64_t>& keys) {
    for (std::uint64_t key : keys) Add(key);
  }
  bool Has(TextView path) const {
    const std::uint64_t key = Key(path);
    const Shard& shard = shards_[(key >> 40) % kShards];
    return shard.keys.count(key) != 0;  // read once every reading has ended
  }
  void Clear() {
    for (Shard& shard : shards_) std::unordered_set<std::uint64_t>().swap(shard.keys);
  }

 private:
  static constexpr std::size_t kShards = 64;
  struct alignas(64) Shard {
    std::mutex mutex;
    std::unordered_set<std::uint64_t> keys;
  };
  std::array<Shard, kShards> shards_;
};

// The keys a link to `path` uses: the path, and for a folder its index pages.
void AddKeys(TextView path, bool isFolder, TextView own, std::vector<std::uint64_t>& keys) {
  if (path.empty() || EqualsIgnoringAsciiCase(path, own)) return;
  if (path.back() == u'/' || isFolder) {
    Text folder(path);
    if (folder.back() != u'/') folder += u'/';
    for (TextView index : kIndexPages) keys.push_back(LinkedPaths::Key(folder + Text(index)));
    return;
  }
  keys.push_back(LinkedPaths::Key(path));
}

// What is kept of a page's links as it is read, for the lines of the
// targets the link check finds missing in it.
struct WrittenLinks : PageReadingHook::Reading {
  std::vector<std::pair<std::uint64_t, int>> links;  // the hash of the text as written, the line
  // The root-absolute links that the link check reads and the server does
  // not find in the site: the target as a path under the top, and the line.
  std::vector<std::pair<Text, int>> rootedMissing;
  // The links that leave the site, as written, with their lines.
  std::vector<std::pair<Text, int>> leaving;
};

std::uint64_t WrittenKey(TextView value) { return std::hash<TextView>{}(value); }

// "/img/a.gif", but not "//host/a.gif".
bool IsRooted(TextView target) { return target.starts_with(u"/") && !target.starts_with(u"//"); }

// ---------------------------------------------------------------------------
// The check.

class SiteRun;

// The link check of one folder: its own run, with the folder as the target
// folder, going on after a page that cannot be opened. What it finds goes
// into its own lists, for the site to take in the folders' order.
class FolderCheck : public RunPulse, public MissingPageNotice {
 public:
  struct Row {
    std::size_t page;  // its place in the site's pages
    Text raw;          // as the link check lists it
    Text target;       // under the top
  };

  FolderCheck(SiteRun& site, const WalkedFolder& folder, std::size_t first);
  void Run(unsigned jobs);

  bool KeepGoing() override;
  void Beep() override {}
  void ShowMissingPage(const Text& pageName, const Text&) override;

  std::vector<Row> missing;
  std::vector<Text> errors;

 private:
  std::pair<Text, bool> UnderTop(TextView raw, const Text& page) const;
  std::optional<ServerUrl> Rooted(TextView raw, const Text& page) const;
  void FilePage(std::size_t page);

  SiteRun& site_;
  const WalkedFolder& folder_;
  const std::size_t first_;
  const Text system_;
  LinkResults results_;
  std::size_t missingSeen_ = 0, linkSeen_ = 0, offset_ = 0, filed_ = 0;
};

class SiteRun : public LinkObserver {
 public:
  SiteRun(const SiteOptions& options, const FolderTree& tree, SiteProgress* progress,
          SiteReport& report)
      : options_(options), tree_(tree), progress_(progress), report_(report),
        topAbsolute_(AbsolutePath(options.top)),
        address_{SiteAddressPath(options.sitePath)},
        threads_(options.threads > 0 ? options.threads : HardwareThreads()) {
    for (std::size_t f : tree.order) {
      for (const Text& name : tree.folders[f].pages) pages_.push_back(tree.folders[f].path + name);
    }
  }

  const std::vector<Text>& pages() const { return pages_; }
  bool Cancelled() const { return progress_ && progress_->cancel.load(); }

  // -- LinkObserver: on the reading threads, then on the walk's.
  void PageRead(const Text& name, PageReading& reading) noexcept override {
    try {
      auto written = std::make_unique<WrittenLinks>();
      std::vector<std::uint64_t> keys;
      const std::size_t count = reading.links.links.size();
      written->links.reserve(count);
      keys.reserve(count);
      for (std::size_t l = 0; l < count; ++l) {
        const FoundLink& link = reading.links.links[l];
        written->links.emplace_back(WrittenKey(link.value), link.line);
        const ServerUrl& url = reading.urls[l];
        if (url.kind == ServerUrl::Kind::kLeavesSite) {
          written->leaving.emplace_back(link.value, link.line);
        } else if (link.readByCheck && IsRooted(link.value) &&
                   url.kind == ServerUrl::Kind::kLocal && reading.found[l] &&
                   !reading.found[l]->found) {
          written->rootedMissing.emplace_back(url.path, link.line);
        }
        if (url.kind != ServerUrl::Kind::kLocal) continue;
        AddKeys(url.path, reading.found[l] && reading.found[l]->isFolder, name, keys);
      }
      written->links.shrink_to_fit();
      linked_.AddMany(keys);
      reading.observed = std::move(written);
    } catch (const std::exception&) {
      // No room: the page's lines stay 0, and its uses unknown. Said as an
      // error of the page.
      std::lock_guard lock(failedMutex_);
      noRoom_.push_back(name);
    }
  }

  void PageWalked(std::size_t index, const Text&, PageReading& reading) override {
    lastWalked_ = index;
    if (!reading.observed) return;
    auto& observed = static_cast<WrittenLinks&>(*reading.observed);
    for (auto& [target, line] : observed.rootedMissing) {
      missing_[std::move(target)].push_back({index, line, {}});
    }
    for (auto& [target, line] : observed.leaving) {
      leaving_[std::move(target)].push_back({index, line, {}});
    }
    std::vector<std::pair<Text, int>>().swap(observed.rootedMissing);
    std::vector<std::pair<Text, int>>().swap(observed.leaving);
    // Kept for the lines of the link check's missing targets.
    written_[index].reset(static_cast<WrittenLinks*>(reading.observed.release()));
  }

  void SheetLink(const Visit& v) override {
    if (v.url.kind == ServerUrl::Kind::kLeavesSite) {
      leaving_[v.link.value].push_back({lastWalked_, v.link.line, v.file});
    }
    if (v.url.kind != ServerUrl::Kind::kLocal) return;
    std::vector<std::uint64_t> keys;
    AddKeys(v.url.path, v.found && v.found->isFolder, v.file, keys);
    linked_.AddMany(keys);
  }

  // Reads every page by the server check's reading on one thread of its
  // own (and its readers), and meanwhile checks the folders by the link
  // check: a folder of many pages on every thread, the others side by side,
  // one on each thread. False when cancelled.
  bool Run() {
    written_.resize(pages_.size());
    ServerCheckRun server(options_.top, pages_, threads_, {options_.top, options_.sitePath}, this);
    if (progress_) server.StopWhen(&progress_->cancel);
    std::exception_ptr readingFailure;
    std::thread reading([&] {
      try {
        groups_ = server.Finish();
      } catch (...) {
        readingFailure = std::current_exception();
      }
    });
    std::vector<std::unique_ptr<FolderCheck>> checks;
    std::vector<std::size_t> large, small;
    const std::size_t share = pages_.size() / threads_;
    std::size_t first = 0;
    for (std::size_t f : tree_.order) {
      const WalkedFolder& folder = tree_.folders[f];
      (folder.pages.size() > share ? large : small).push_back(checks.size());
      checks.push_back(std::make_unique<FolderCheck>(*this, folder, first));
      first += folder.pages.size();
    }
    std::exception_ptr checkFailure;
    std::mutex failureMutex;
    ForEachOnThreads(small.size(), threads_, [&](std::size_t i) {
      try {
        if (!Cancelled()) checks[small[i]]->Run(1);
      } catch (...) {
        std::lock_guard lock(failureMutex);
        if (!checkFailure) checkFailure = std::current_exception();
      }
    });
    try {
      for (std::size_t i : large) {
        if (!Cancelled() && !checkFailure) checks[i]->Run(threads_);
      }
    } catch (...) {
      checkFailure = std::current_exception();
    }
    reading.join();
    if (readingFailure) std::rethrow_exception(readingFailure);
    if (checkFailure) std::rethrow_exception(checkFailure);
    if (Cancelled()) return false;
    for (const std::unique_ptr<FolderCheck>& check : checks) {
      for (Text& error : check->errors) report_.errors.push_back(std::move(error));
      TakeMissing(check->missing);
    }
    return true;
  }

  // Lets go of what the check held, each large part on a thread of its
  // own: a site's tables hold hundreds of thousands of entries.
  void Release() {
    std::vector<std::function<void()>> parts{
        [&] { ServerWarningGroups().groups.swap(groups_.groups); },
        [&] { groups_.texts.reset(); },
        [&] { presence_.Clear(); },
        [&] { std::vector<std::unique_ptr<WrittenLinks>>().swap(written_); },
        [&] { std::map<Text, std::vector<Place>>().swap(missing_); },
        [&] { std::map<Text, std::vector<Place>>().swap(leaving_); },
        [&] { linked_.Clear(); },
    };
    ForEachOnThreads(parts.size(), threads_, [&](std::size_t i) { parts[i](); });
  }

  void Report(const FolderTree& tree) {
    // Missing targets, each once, sorted.
    // Each target's places in the order of the pages, a sheet's after the
    // page it was walked with.
    auto inPageOrder = [&](std::vector<Place>& places) {
      std::stable_sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
        return a.page != b.page ? a.page < b.page : a.line < b.line;
      });
      std::vector<SiteLinkUse> uses;
      uses.reserve(places.size());
      for (Place& place : places) {
        uses.push_back({place.sheet.empty() ? pages_[place.page] : std::move(place.sheet), place.line});
      }
      return uses;
    };
    for (auto& [target, places] : missing_) {
      report_.missingTargets.push_back({target, inPageOrder(places)});
    }
    for (auto& [target, places] : leaving_) {
      report_.linksOutOfSite.push_back({target, inPageOrder(places)});
    }
    missing_.clear();
    // Server warnings grouped by what they say. The walk holds each text
    // once, so the same words are the same text there.
    struct Key {
      WarningKind kind;
      const Text* target;
      const Text* detail;
      bool operator==(const Key&) const = default;
    };
    struct KeyHash {
      std::size_t operator()(const Key& k) const {
        return std::hash<const void*>{}(k.target) * 31 + std::hash<const void*>{}(k.detail) * 7 +
               static_cast<std::size_t>(k.kind);
      }
    };
    std::unordered_map<Key, std::size_t, KeyHash> groupOf;
    std::vector<SiteWarningGroup>& groups = report_.serverWarnings;
    for (const WarningGroup& group : groups_.groups) {
      for (const GroupedWarning& w : group.warnings) {
        if (w.kind == WarningKind::kUnreadable) report_.errors.push_back(*w.detail);
        if (!options_.serverCheck) continue;
        auto [it, added] = groupOf.try_emplace({w.kind, w.target, w.detail}, groups.size());
        if (added) groups.push_back({w.kind, *w.target, *w.detail, {}});
        groups[it->second].uses.push_back({*group.file, w.line});
      }
    }
    std::sort(groups.begin(), groups.end(), [](const SiteWarningGroup& a, const SiteWarningGroup& b) {
      if (a.target != b.target) return a.target < b.target;
      if (a.kind != b.kind) return a.kind < b.kind;
      return a.detail < b.detail;
    });
    for (const Text& name : noRoom_) {
      report_.errors.push_back(u"ページ " + name + u": " + Text(kOutOfMemoryMessage));
    }
    // Unreferenced files and unlinked pages, folder by folder on every
    // thread, then in the folders' order.
    std::vector<std::vector<Text>> unreferenced(tree.order.size()), unlinked(tree.order.size());
    ForEachOnThreads(tree.order.size(), threads_, [&](std::size_t i) {
      const WalkedFolder& folder = tree.folders[tree.order[i]];
      for (const Text& name : folder.files) {
        if (IsPageName(name)) continue;
        Text path = folder.path + name;
        if (!linked_.Has(path)) unreferenced[i].push_back(std::move(path));
      }
      for (const Text& name : folder.pages) {
        const bool topIndex =
            folder.path.empty() &&
            std::any_of(std::begin(kIndexPages), std::end(kIndexPages),
                        [&](TextView index) { return EqualsIgnoringAsciiCase(name, index); });
        Text path = folder.path + name;
        if (!topIndex && !linked_.Has(path)) unlinked[i].push_back(std::move(path));
      }
    });
    for (std::size_t i = 0; i < tree.order.size(); ++i) {
      for (Text& path : unreferenced[i]) report_.unreferencedFiles.push_back(std::move(path));
      for (Text& path : unlinked[i]) report_.unlinkedPages.push_back(std::move(path));
    }
  }

 private:
  friend class FolderCheck;

  // The link check's missing targets of a folder, each with the line of the
  // link written so in its page by the server check's reading: the first
  // one not taken yet, in the page's order.
  void TakeMissing(std::vector<FolderCheck::Row>& rows) {
    std::vector<bool> taken;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      FolderCheck::Row& row = rows[r];
      if (r == 0 || rows[r - 1].page != row.page) {
        taken.assign(written_[row.page] ? written_[row.page]->links.size() : 0, false);
      }
      int line = 0;
      if (const WrittenLinks* written = written_[row.page].get()) {
        const std::uint64_t key = WrittenKey(row.raw);
        for (std::size_t l = 0; l < written->links.size(); ++l) {
          if (!taken[l] && written->links[l].first == key) {
            taken[l] = true;
            line = written->links[l].second;
            break;
          }
        }
      }
      missing_[std::move(row.target)].push_back({row.page, line, {}});
    }
  }

  const SiteOptions& options_;
  const FolderTree& tree_;
  SiteProgress* progress_;
  SiteReport& report_;
  const Text topAbsolute_;
  const SiteAddress address_;
  const unsigned threads_;
  std::vector<Text> pages_;
  ServerWarningGroups groups_;
  LinkedPaths linked_;
  PresenceCache presence_;
  std::mutex failedMutex_;
  std::vector<Text> noRoom_;
  // A page (its place in pages_) and line that names a target; for a link
  // of a style sheet, the sheet, walked with that page.
  struct Place {
    std::size_t page;
    int line;
    Text sheet;
  };
  std::map<Text, std::vector<Place>> missing_, leaving_;
  std::size_t lastWalked_ = 0;
  // Of each page, its links as the server check's reading wrote them down.
  std::vector<std::unique_ptr<WrittenLinks>> written_;
};

FolderCheck::FolderCheck(SiteRun& site, const WalkedFolder& folder, std::size_t first)
    : site_(site), folder_(folder), first_(first),
      system_(SystemPathUnder(site.options_.top, folder.path)) {}

void FolderCheck::Run(unsigned jobs) {
  std::size_t start = 0;
  while (start < folder_.pages.size()) {
    std::vector<PageItem> items;
    for (std::size_t i = start; i < folder_.pages.size(); ++i) items.push_back({folder_.pages[i], true});
    results_ = LinkResults();
    missingSeen_ = linkSeen_ = 0;
    offset_ = first_ + start;
    filed_ = 0;
    LinkCheckRun run(system_, results_, *this, jobs);
    run.PulseBetweenPages(this);
    run.SharePresenceTests(&site_.presence_);
    try {
      run.CheckSelectedPages(items);
      start = folder_.pages.size();
    } catch (const PlatformError& e) {
      // The page the run stopped at; the run goes on after it.
      errors.push_back(e.message());
      FilePage(offset_ + filed_);
      start += filed_ + 1;
    }
    for (Text& failure : run.UnreadableStyleSheets()) errors.push_back(std::move(failure));
    if (site_.Cancelled()) break;
  }
  // Let go of here, on this thread, rather than with the others at the end.
  results_ = LinkResults();
}

bool FolderCheck::KeepGoing() {
  FilePage(offset_ + filed_++);
  if (site_.progress_) ++site_.progress_->pagesDone;
  return !site_.Cancelled();
}

void FolderCheck::ShowMissingPage(const Text& pageName, const Text&) {
  errors.push_back(MissingPageMessage(folder_.path + pageName));
}

// The link check's target `raw`, named in a page of the folder, as a path
// under the top ("../x" above it), and whether it is a folder.
std::pair<Text, bool> FolderCheck::UnderTop(TextView raw, const Text& page) const {
  // An address of another kind ("http:", "mailto:") names no file here.
  if (const std::size_t colon = raw.find(u':');
      colon != TextView::npos && colon > 1 &&
      raw.substr(0, colon).find_first_of(u"/\\#") == TextView::npos) {
    return {Text(raw), false};
  }
  // Most targets name a file of the page's folder or below it by name
  // alone: the folder's place and the name are the path, with nothing to
  // resolve. A site's pages name tens of thousands of them.
  if (const std::size_t dot = raw.rfind(u'.');
      !raw.empty() && raw[0] != u'/' && dot != TextView::npos && dot + 5 >= raw.size() &&
      raw.find_first_of(u"\\#$+") == TextView::npos && raw.find(u"./") == TextView::npos) {
    return {folder_.path + Text(raw), false};
  }
  const TargetTest test = ChooseTargetTest(system_, raw);
  if (test.kind == TargetTest::Kind::kAnchor) return {page + u"#" + test.subject, false};
  const Text absolute = AbsolutePath(test.subject);
  const char16_t separator = PathSeparator();
  std::vector<TextView> from, to;
  auto split = [&](TextView path, std::vector<TextView>& parts) {
    for (std::size_t at = 0; at <= path.size();) {
      std::size_t next = path.find(separator, at);
      if (next == TextView::npos) next = path.size();
      if (next > at) parts.push_back(path.substr(at, next - at));
      at = next + 1;
    }
  };
  split(site_.topAbsolute_, from);
  split(absolute, to);
  std::size_t shared = 0;
  while (shared < from.size() && shared < to.size() && SameFileName(from[shared], to[shared])) ++shared;
  Text path;
  for (std::size_t i = shared; i < from.size(); ++i) path += u"../";
  for (std::size_t i = shared; i < to.size(); ++i) {
    if (i > shared) path += u'/';
    path += to[i];
  }
  return {path, test.kind == TargetTest::Kind::kFolder};
}

// A root-absolute target of the link check ("/img/a.gif"), which the link
// check looks for in the page's own folder, resolved as the server does: at
// the top, or under the site's address path.
std::optional<ServerUrl> FolderCheck::Rooted(TextView raw, const Text& page) const {
  if (!IsRooted(raw)) return std::nullopt;
  return ResolveServerUrl(FolderOf(page), page, raw, &site_.address_);
}

// Takes the link check's rows of page `page`, which it has just filed.
void FolderCheck::FilePage(std::size_t page) {
  const Text& name = site_.pages_[page];
  std::vector<std::uint64_t> keys;
  for (std::size_t k = missingSeen_; k < results_.missingTargets.size(); ++k) {
    const Text& raw = results_.missingTargets[k];
    // A root-absolute one is judged where the server looks, by the server
    // check's reading of the same link, which knows its line.
    if (IsRooted(raw)) continue;
    Text target = UnderTop(raw, name).first;
    // Above the top: a link out of the site, which is no missing target of
    // it (the server check's reading lists it among the links out).
    if (target.starts_with(u"../")) continue;
    missing.push_back({page, raw, std::move(target)});
  }
  missingSeen_ = results_.missingTargets.size();
  for (std::size_t k = linkSeen_; k < results_.linkTargets.size(); ++k) {
    const Text& raw = results_.linkTargets[k];
    const auto [path, isFolder] = UnderTop(raw, name);
    if (const std::optional<ServerUrl> url = Rooted(raw, name)) {
      if (url->kind == ServerUrl::Kind::kLocal) AddKeys(url->path, isFolder, name, keys);
    } else {
      AddKeys(path, isFolder, name, keys);
    }
  }
  linkSeen_ = results_.linkTargets.size();
  site_.linked_.AddMany(keys);
}

std::vector<Text> FolderNamesOf(const FolderTree& tree) {
  std::vector<Text> names;
  for (std::size_t f : tree.order) {
    const Text& path = tree.folders[f].path;
    names.push_back(path.empty() ? Text() : path.substr(0, path.size() - 1));
  }
  return names;
}

std::vector<Text> PagesOf(const FolderTree& tree) {
  std::vector<Text> pages;
  for (std::size_t f : tree.order) {
    for (const Text& name : tree.folders[f].pages) pages.push_back(tree.folders[f].path + name);
  }
  return pages;
}

void SortAndDropRepeats(std::vector<Text>& texts) {
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
}

}  // namespace

SiteReport CheckSite(const SiteOptions& options, SiteProgress* progress) {
  SiteReport report;
  report.top = options.top;
  const unsigned threads = options.threads > 0 ? options.threads : HardwareThreads();
  FolderTree tree = WalkFolders(options.top, options.mask, true, options.pageLimit, threads, progress);
  report.folders = FolderNamesOf(tree);
  report.hiddenFoldersSkipped = tree.hiddenFolders;
  report.stoppedShort = tree.stoppedShort;
  report.foldersOutside = tree.outside;
  report.errors = tree.errors;
  if (tree.cancelled) {
    report.cancelled = true;
    return report;
  }
  SiteRun run(options, tree, progress, report);
  report.pages = run.pages();
  if (progress) progress->pagesFound = report.pages.size();
  if (!run.Run()) {
    report.cancelled = true;
    return report;
  }
  run.Report(tree);
  run.Release();
  SortAndDropRepeats(report.errors);
  return report;
}

SitePages ListSitePages(const Text& top, std::size_t limit) {
  const FolderTree tree = WalkFolders(top, Text(), false, limit, HardwareThreads(), nullptr);
  SitePages pages;
  pages.pages = PagesOf(tree);
  pages.stoppedShort = tree.stoppedShort;
  pages.errors = tree.errors;
  return pages;
}

std::vector<FileUse> FindSiteFileUses(const SiteOptions& options, const std::vector<Text>& files,
                                      std::vector<Text>* unreadable, bool* stoppedShort) {
  const SitePages pages = ListSitePages(options.top, options.pageLimit);
  if (stoppedShort) *stoppedShort = pages.stoppedShort;
  return FindFileUses(options.top, pages.pages, files, options.threads, unreadable,
                      options.sitePath);
}

}  // namespace hlc
