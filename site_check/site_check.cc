#include "site_check/site_check.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <exception>
#include <new>
#include <optional>
#include <system_error>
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
#include "server_check/judge_link.h"
#include "server_check/link_walk.h"
#include "server_check/server_url.h"
#include "site_check/folder_walk.h"
#include "site_check/linked_paths.h"

namespace hlc {
namespace {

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
  // one on each thread. With no thread to spare for the reading, it comes
  // after the folders, on this one. False when cancelled.
  bool Run() {
    written_.resize(pages_.size());
    ServerCheckRun server(options_.top, pages_, threads_, {options_.top, options_.sitePath}, this);
    if (progress_) server.StopWhen(&progress_->cancel);
    std::exception_ptr readingFailure;
    auto read = [&] {
      try {
        groups_ = server.Finish();
      } catch (...) {
        readingFailure = std::current_exception();
      }
    };
    std::thread reading;
    try {
      reading = std::thread(read);
    } catch (const std::system_error&) {
    }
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
    if (reading.joinable()) {
      reading.join();
    } else {
      read();
    }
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
    const std::unordered_set<std::uint64_t> throughLinks = UsedThroughFileLinks(tree);
    auto used = [&](const WalkedFolder& folder, const Text& path, const Text& name) {
      if (LinkedByAnyPath(folder, path, name)) return true;
      return !throughLinks.empty() && throughLinks.count(LinkedPaths::Key(path));
    };
    std::vector<std::vector<Text>> unreferenced(tree.order.size()), unlinked(tree.order.size());
    ForEachOnThreads(tree.order.size(), threads_, [&](std::size_t i) {
      const WalkedFolder& folder = tree.folders[tree.order[i]];
      for (const Text& name : folder.files) {
        if (IsPageName(name)) continue;
        Text path = folder.path + name;
        if (!used(folder, path, name)) unreferenced[i].push_back(std::move(path));
      }
      for (const Text& name : folder.pages) {
        const bool topIndex =
            folder.path.empty() &&
            std::any_of(std::begin(kIndexPages), std::end(kIndexPages),
                        [&](TextView index) { return EqualsIgnoringAsciiCase(name, index); });
        Text path = folder.path + name;
        if (!topIndex && !used(folder, path, name)) unlinked[i].push_back(std::move(path));
      }
    });
    for (std::size_t i = 0; i < tree.order.size(); ++i) {
      for (Text& path : unreferenced[i]) report_.unreferencedFiles.push_back(std::move(path));
      for (Text& path : unlinked[i]) report_.unlinkedPages.push_back(std::move(path));
    }
  }

 private:
  friend class FolderCheck;

  // Whether a page links `name` of `folder` (at `path`) by that path or by
  // one of the folder's other paths.
  bool LinkedByAnyPath(const WalkedFolder& folder, const Text& path, const Text& name) const {
    return linked_.Has(path) ||
           std::any_of(folder.otherPaths.begin(), folder.otherPaths.end(),
                       [&](const Text& other) { return linked_.Has(other + name); });
  }

  // The files that symbolic links of the site lead to, where a page links
  // the link: "banner.gif" that leads to "img/logo.gif" uses it.
  // By their LinkedPaths keys.
  std::unordered_set<std::uint64_t> UsedThroughFileLinks(const FolderTree& tree) const {
    std::unordered_set<std::uint64_t> used;
    std::unordered_map<Text, std::size_t> folderAt;  // resolved -> in tree.folders
    for (std::size_t f = 0; f < tree.folders.size(); ++f) {
      if (!tree.folders[f].resolved.empty()) folderAt.emplace(tree.folders[f].resolved, f);
    }
    for (const WalkedFolder& folder : tree.folders) {
      for (const Text& name : folder.linkedFiles) {
        const Text path = folder.path + name;
        if (!LinkedByAnyPath(folder, path, name)) continue;
        const Text target = ResolvedPath(SystemPathUnder(options_.top, path));
        const std::size_t slash = target.rfind(PathSeparator());
        if (slash == Text::npos) continue;
        auto at = folderAt.find(target.substr(0, slash));
        if (at == folderAt.end()) continue;  // outside the site, or in a folder not walked
        used.insert(LinkedPaths::Key(tree.folders[at->second].path + target.substr(slash + 1)));
      }
    }
    return used;
  }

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

void SortAndDropRepeats(std::vector<Text>& texts) {
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
}

// What a check holds while it runs: the folders walked, and the run.
struct CheckHeld {
  FolderTree tree;
  std::optional<SiteRun> run;
};

}  // namespace

SiteReport CheckSite(const SiteOptions& options, SiteProgress* progress,
                     std::shared_ptr<const void>* held) {
  SiteReport report;
  report.top = options.top;
  const unsigned threads = options.threads > 0 ? options.threads : HardwareThreads();
  auto checkHeld = std::make_shared<CheckHeld>();
  FolderTree& tree = checkHeld->tree;
  tree = WalkFolders(options.top, options.mask, true, options.pageLimit, threads, progress);
  report.folders = FolderNamesOf(tree);
  report.hiddenFoldersSkipped = tree.hiddenFolders;
  report.stoppedShort = tree.stoppedShort;
  report.foldersOutside = tree.outside;
  report.errors = tree.errors;
  if (tree.cancelled) {
    report.cancelled = true;
    return report;
  }
  SiteRun& run = checkHeld->run.emplace(options, tree, progress, report);
  report.pages = run.pages();
  if (progress) progress->pagesFound = report.pages.size();
  if (!run.Run()) {
    report.cancelled = true;
    return report;
  }
  run.Report(tree);
  if (held) {
    *held = std::move(checkHeld);
  } else {
    run.Release();
  }
  SortAndDropRepeats(report.errors);
  return report;
}

std::vector<FileUse> FindSiteFileUses(const SiteOptions& options, const std::vector<Text>& files,
                                      std::vector<Text>* unreadable, bool* stoppedShort) {
  const SitePages pages = ListSitePages(options.top, options.pageLimit);
  if (stoppedShort) *stoppedShort = pages.stoppedShort;
  return FindFileUses(options.top, pages.pages, files, options.threads, unreadable,
                      options.sitePath);
}

}  // namespace hlc
