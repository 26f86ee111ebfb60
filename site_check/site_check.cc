#include "site_check/site_check.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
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
  static std::uint64_t Key(TextView path) { return std::hash<Text>{}(LowerCaseText(path)); }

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
  // not find: the target (as a path under the top, or as written when it
  // leaves the site) and the line.
  std::vector<std::pair<Text, int>> rootedMissing;
};

std::uint64_t WrittenKey(TextView value) { return std::hash<TextView>{}(value); }

// "/img/a.gif", but not "//host/a.gif".
bool IsRooted(TextView target) { return target.starts_with(u"/") && !target.starts_with(u"//"); }

// ---------------------------------------------------------------------------
// The check.

class SiteRun : public LinkObserver, public PageReadingHook, public RunPulse {
 public:
  SiteRun(const SiteOptions& options, const FolderTree& tree, SiteProgress* progress,
          SiteReport& report)
      : options_(options), tree_(tree), progress_(progress), report_(report),
        topAbsolute_(AbsolutePath(options.top)),
        address_{SiteAddressPath(options.sitePath)} {
    for (std::size_t f : tree.order) {
      for (const Text& name : tree.folders[f].pages) pages_.push_back(tree.folders[f].path + name);
    }
  }

  const std::vector<Text>& pages() const { return pages_; }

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
        if (link.readByCheck && IsRooted(link.value)) {
          if (url.kind == ServerUrl::Kind::kLeavesSite) {
            written->rootedMissing.emplace_back(link.value, link.line);
          } else if (url.kind == ServerUrl::Kind::kLocal && reading.found[l] &&
                     !reading.found[l]->found) {
            written->rootedMissing.emplace_back(url.path, link.line);
          }
        }
        if (url.kind != ServerUrl::Kind::kLocal) continue;
        AddKeys(url.path, reading.found[l] && reading.found[l]->isFolder, name, keys);
      }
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
    if (!reading.observed) return;
    WrittenLinks& observed = static_cast<WrittenLinks&>(*reading.observed);
    for (auto& [target, line] : observed.rootedMissing) {
      missing_[std::move(target)].push_back({pages_[index], line});
    }
    if (index != pendingPage_) return;
    auto& written = observed.links;
    std::vector<bool> taken(written.size());
    for (std::size_t k = 0; k < pendingTargets_.size(); ++k) {
      const std::uint64_t key = WrittenKey(pendingTargets_[k]);
      for (std::size_t l = 0; l < written.size(); ++l) {
        if (!taken[l] && written[l].first == key) {
          taken[l] = true;
          pendingLines_[k] = written[l].second;
          break;
        }
      }
    }
    reading.observed.reset();
  }

  void SheetLink(const Visit& v) override {
    if (v.url.kind != ServerUrl::Kind::kLocal) return;
    std::vector<std::uint64_t> keys;
    AddKeys(v.url.path, v.found && v.found->isFolder, v.file, keys);
    linked_.AddMany(keys);
  }

  // -- PageReadingHook, for the link check run of one folder.
  std::unique_ptr<Reading> Read(std::size_t index, const Text& pageName,
                                const PageText& page) noexcept override {
    return server_->Read(offset_ + index, pageName, page);
  }

  void Take(std::size_t index, const Text& pageName, std::unique_ptr<Reading> reading) override {
    pendingPage_ = offset_ + index;
    pendingTargets_.assign(results_.missingTargets.begin() + static_cast<std::ptrdiff_t>(missingSeen_),
                           results_.missingTargets.end());
    pendingLines_.assign(pendingTargets_.size(), 0);
    server_->Take(offset_ + index, pageName, std::move(reading));
  }

  // -- RunPulse: after each page the link check filed.
  bool KeepGoing() override {
    const std::size_t page = offset_ + filed_++;
    FilePage(page);
    if (progress_) ++progress_->pagesDone;
    return !(progress_ && progress_->cancel.load());
  }

  // Checks the pages of every folder; false when cancelled.
  bool Run() {
    ServerCheckRun server(options_.top, pages_, options_.threads,
                          {options_.top, options_.sitePath}, this);
    server_ = &server;
    class Notice : public MissingPageNotice {
     public:
      explicit Notice(SiteRun& run) : run_(run) {}
      void Beep() override {}
      void ShowMissingPage(const Text& pageName, const Text&) override {
        run_.report_.errors.push_back(MissingPageMessage(run_.folderPath_ + pageName));
      }

     private:
      SiteRun& run_;
    } notice(*this);
    std::size_t first = 0;  // of the folder's pages, in pages_
    for (std::size_t f : tree_.order) {
      const WalkedFolder& folder = tree_.folders[f];
      folderPath_ = folder.path;
      folderSystem_ = SystemPathUnder(options_.top, folder.path);
      std::size_t start = 0;
      while (start < folder.pages.size()) {
        std::vector<PageItem> items;
        for (std::size_t i = start; i < folder.pages.size(); ++i) items.push_back({folder.pages[i], true});
        results_ = LinkResults();
        missingSeen_ = linkSeen_ = 0;
        offset_ = first + start;
        filed_ = 0;
        LinkCheckRun run(folderSystem_, results_, notice, options_.threads);
        run.AlsoRead(this);
        run.PulseBetweenPages(this);
        try {
          run.CheckSelectedPages(items);
          start = folder.pages.size();
        } catch (const PlatformError& e) {
          // The page the run stopped at; the run goes on after it.
          report_.errors.push_back(e.message());
          FilePage(offset_ + filed_);
          start += filed_ + 1;
        }
        for (Text& failure : run.UnreadableStyleSheets()) report_.errors.push_back(std::move(failure));
        if (progress_ && progress_->cancel.load()) return false;
      }
      first += folder.pages.size();
    }
    groups_ = server.Finish();
    server_ = nullptr;
    return true;
  }

  void Report(const FolderTree& tree) {
    // Missing targets, each once, sorted.
    std::unordered_map<TextView, std::size_t> pageOrder;
    for (std::size_t i = 0; i < pages_.size(); ++i) pageOrder.emplace(pages_[i], i);
    for (auto& [target, uses] : missing_) {
      std::stable_sort(uses.begin(), uses.end(), [&](const SiteLinkUse& a, const SiteLinkUse& b) {
        const std::size_t pa = pageOrder[a.page], pb = pageOrder[b.page];
        return pa != pb ? pa < pb : a.line < b.line;
      });
      report_.missingTargets.push_back({target, std::move(uses)});
    }
    missing_.clear();
    // Server warnings grouped by what they say.
    std::map<std::tuple<Text, int, Text>, std::size_t> groupOf;
    for (const WarningGroup& group : groups_.groups) {
      for (const GroupedWarning& w : group.warnings) {
        if (w.kind == WarningKind::kUnreadable) report_.errors.push_back(*w.detail);
        if (!options_.serverCheck) continue;
        auto [it, added] = groupOf.try_emplace({*w.target, static_cast<int>(w.kind), *w.detail},
                                               report_.serverWarnings.size());
        if (added) report_.serverWarnings.push_back({w.kind, *w.target, *w.detail, {}});
        report_.serverWarnings[it->second].uses.push_back({*group.file, w.line});
      }
    }
    std::vector<std::size_t> byKey;
    for (const auto& [key, index] : groupOf) byKey.push_back(index);
    std::vector<SiteWarningGroup> sorted;
    sorted.reserve(byKey.size());
    for (std::size_t index : byKey) sorted.push_back(std::move(report_.serverWarnings[index]));
    report_.serverWarnings = std::move(sorted);
    for (const Text& name : noRoom_) {
      report_.errors.push_back(u"ページ " + name + u": " + Text(kOutOfMemoryMessage));
    }
    // Unreferenced files and unlinked pages.
    for (std::size_t f : tree.order) {
      const WalkedFolder& folder = tree.folders[f];
      for (const Text& name : folder.files) {
        if (IsPageName(name)) continue;
        const Text path = folder.path + name;
        if (!linked_.Has(path)) report_.unreferencedFiles.push_back(path);
      }
    }
    for (const Text& page : pages_) {
      const bool topIndex = page.find(u'/') == Text::npos &&
                            std::any_of(std::begin(kIndexPages), std::end(kIndexPages),
                                        [&](TextView index) { return EqualsIgnoringAsciiCase(page, index); });
      if (!topIndex && !linked_.Has(page)) report_.unlinkedPages.push_back(page);
    }
  }

 private:
  // The link check's target `raw`, named in a page of the folder being
  // checked, as a path under the top ("../x" above it), and whether it is
  // a folder.
  std::pair<Text, bool> UnderTop(TextView raw, const Text& page) const {
    const TargetTest test = ChooseTargetTest(folderSystem_, raw);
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
    split(topAbsolute_, from);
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

  // A root-absolute target of the link check ("/img/a.gif"), which the
  // link check looks for in the page's own folder, resolved as the server
  // does: at the top, or under the site's address path.
  std::optional<ServerUrl> Rooted(TextView raw, const Text& page) const {
    if (!IsRooted(raw)) return std::nullopt;
    return ResolveServerUrl(FolderOf(page), page, raw, &address_);
  }

  // Takes the link check's rows of page `page`, which it has just filed.
  void FilePage(std::size_t page) {
    const Text& name = pages_[page];
    std::vector<std::uint64_t> keys;
    for (std::size_t k = missingSeen_; k < results_.missingTargets.size(); ++k) {
      const Text& raw = results_.missingTargets[k];
      const int line = page == pendingPage_ && k - missingSeen_ < pendingLines_.size()
                           ? pendingLines_[k - missingSeen_]
                           : 0;
      // A root-absolute one is judged where the server looks, by the
      // server check's reading of the same link, which knows its line.
      if (IsRooted(raw)) continue;
      const Text target = UnderTop(raw, name).first;
      missing_[target].push_back({name, line});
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
    linked_.AddMany(keys);
    pendingPage_ = SIZE_MAX;
  }

  const SiteOptions& options_;
  const FolderTree& tree_;
  SiteProgress* progress_;
  SiteReport& report_;
  const Text topAbsolute_;
  const SiteAddress address_;
  std::vector<Text> pages_;
  ServerCheckRun* server_ = nullptr;
  ServerWarningGroups groups_;
  LinkedPaths linked_;
  std::mutex failedMutex_;
  std::vector<Text> noRoom_;
  std::map<Text, std::vector<SiteLinkUse>> missing_;
  // The folder being checked and its run's rows taken so far.
  Text folderPath_, folderSystem_;
  LinkResults results_;
  std::size_t missingSeen_ = 0, linkSeen_ = 0, offset_ = 0, filed_ = 0;
  // The page whose server reading is being walked, with its missing
  // targets and the lines found for them.
  std::size_t pendingPage_ = SIZE_MAX;
  std::vector<Text> pendingTargets_;
  std::vector<int> pendingLines_;
};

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
