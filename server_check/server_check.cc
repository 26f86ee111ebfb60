#include "server_check/server_check.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "analysis/link_check.h"
#include "analysis/page_text.h"
#include "analysis/parallel_pipeline.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "server_check/page_links.h"
#include "server_check/server_url.h"
#include "server_check/site_files.h"
#include "server_check/style_urls.h"

namespace hlc {
namespace {

bool EndsWithIgnoringCase(TextView name, TextView ending) {
  return name.size() >= ending.size() &&
         EqualsIgnoringAsciiCase(name.substr(name.size() - ending.size()), ending);
}

bool IsPagePath(TextView path) {
  return EndsWithIgnoringCase(path, u".htm") || EndsWithIgnoringCase(path, u".html");
}

// The names that the link check's href scan takes from a style sheet it
// expands: its pieces between "&", each up to its "#".
std::vector<Text> CheckSheetNames(const Text& folder, TextView hrefValue) {
  class NoNotice : public MissingPageNotice {
    void Beep() override {}
    void ShowMissingPage(const Text&, const Text&) override {}
  } notice;
  LinkResults scratch;
  LinkCheckRun run(folder, scratch, notice);
  const Text joined = run.ExpandStyleSheet(hrefValue);
  std::vector<Text> names;
  for (std::size_t at = 0; at < joined.size();) {
    at += 3;  // "&&&"
    const std::size_t next = std::min(joined.find(u"&&&", at), joined.size());
    names.emplace_back(TextView(joined).substr(at, next - at));
    at = next;
  }
  return names;
}

Text CharsetFamily(TextView declared) {
  Text name = LowerCaseText(declared);
  static constexpr TextView kShiftJis[] = {u"shift_jis", u"shift-jis", u"sjis",      u"x-sjis",
                                           u"windows-31j", u"cp932",   u"ms932",     u"ms_kanji",
                                           u"csshiftjis",  u"x-ms-cp932"};
  if (name == u"utf-8" || name == u"utf8") return u"UTF-8";
  if (std::find(std::begin(kShiftJis), std::end(kShiftJis), name) != std::end(kShiftJis)) {
    return u"Shift_JIS";
  }
  if (name.starts_with(u"utf-16") || name == u"unicode") return u"UTF-16";
  return name;
}

// How page loading read the page, as a character set.
Text ReadingFamily(PageDecoding decoding) {
  switch (decoding) {
    case PageDecoding::kUtf8Declared:
    case PageDecoding::kUtf8Mark:
      return u"UTF-8";
    case PageDecoding::kUtf16LittleEndian:
    case PageDecoding::kUtf16BigEndian:
      return u"UTF-16";
    case PageDecoding::kCodePage:
      break;
  }
  // The system's code page; the program is made for Japanese systems, whose
  // code page 932 is Windows' Shift_JIS.
  return u"Shift_JIS";
}

Text LineText(int line) { return TextFromUtf8(std::to_string(line)); }

// Of a page only its anchors' hashes are kept, for the fragments of later
// links: a few bytes an anchor, whatever the page's size. Two names of one
// page that share a 64-bit hash are not to be expected.
using AnchorSet = std::vector<std::uint64_t>;

std::uint64_t AnchorHash(TextView name) { return std::hash<TextView>{}(name); }

AnchorSet AnchorHashes(const std::vector<Text>& anchors) {
  AnchorSet hashes;
  hashes.reserve(anchors.size());
  for (const Text& anchor : anchors) hashes.push_back(AnchorHash(anchor));
  std::sort(hashes.begin(), hashes.end());
  return hashes;
}

}  // namespace

// One page as a reading thread leaves it for the walk.
struct ServerCheckRun::PageReading : PageReadingHook::Reading {
  bool read = false;
  PageLinks links;
  std::vector<ServerUrl> urls;  // one for each link
  // For each link to the folder's own files, what is there.
  std::vector<const SiteFiles::Lookup*> found;
  PageDecoding decoding = PageDecoding::kCodePage;
  AnchorSet anchors;
  // Where the reading thread judged the links already: the warnings that
  // need no other page, in line order, and the links that the walk still
  // visits for their fragment.
  std::optional<std::vector<ServerWarning>> warnings;
  std::vector<std::size_t> fragmentLinks;
  // For each of those, where its fragment is to be looked for.
  struct FragmentTarget {
    std::size_t page = SIZE_MAX;  // its place in the walk's pages; SIZE_MAX: not one of them
    std::uint64_t hash = 0;       // of the fragment, as anchors are kept
  };
  std::vector<FragmentTarget> fragmentTargets;
  std::vector<std::size_t> sheetLinks;  // the links to style sheets of the folder
  struct ReaderShare;
  ReaderShare* share = nullptr;  // of the thread that read it
};

// What each reading thread keeps: the readings walked, for the thread to let
// go, and its room to read pages in.
struct ServerCheckRun::PageReading::ReaderShare {
  std::mutex mutex;  // between the walk and the reading thread
  std::vector<PageReading> spent;
  PageLinksRoom room;
};

namespace {

using PageReading = ServerCheckRun::PageReading;

// One link met on the walk over the pages and the style sheets they link.
struct Visit {
  const Text& file;  // the page or sheet that holds it
  const FoundLink& link;
  const ServerUrl& url;
  const SiteFiles::Lookup* found;  // for a link to the folder's own files
  bool inSheet;
  bool judged;  // its page's reading holds its warnings already
  // Where a judged link's fragment is to be looked for.
  const PageReading::FragmentTarget* fragmentTarget = nullptr;
};

Text NotReadDetail(const Visit& v) {
  const FoundLink& link = v.link;
  switch (link.source) {
    case LinkSource::kAttribute:
    case LinkSource::kStyleSheetLink:
      if (link.attribute == u"src" || link.attribute == u"href" || link.attribute == u"background") {
        return u"②のリンク調査はこの書き方を読みません: " + link.written;
      }
      return u"②のリンク調査は " + link.attribute + u" 属性を読みません";
    case LinkSource::kStyleUrl:
      return v.inSheet ? u"②のリンク調査はスタイルシートのこの " + link.attribute + u" を読みません"
                       : u"②のリンク調査は <style> や style 属性の url() を読みません";
    case LinkSource::kSwapImage:
      return u"②のリンク調査はこの " + link.attribute + u" の画像名を読みません";
    case LinkSource::kRefresh:
      return u"②のリンク調査は meta refresh を読みません";
  }
  return {};
}

// Into `out`, the warnings of one link that need no other page. True when
// its fragment is still to be looked for in the page it names.
bool JudgeLink(const Visit& v, std::vector<ServerWarning>& out) {
  auto warn = [&](WarningKind kind, Text detail) {
    out.push_back({v.file, v.link.line, kind, v.link.value, std::move(detail)});
  };
  using Kind = ServerUrl::Kind;
  const ServerUrl& url = v.url;
  bool fragment = false;
  switch (url.kind) {
    case Kind::kIgnored:
      return false;
    case Kind::kExternal:
      warn(WarningKind::kExternal, u"外部リンク (調べていません)");
      return false;
    case Kind::kBackslash:
      warn(WarningKind::kLocalPath, u"「\\」が区切りに使われています (サーバーでは「/」だけが区切りです)");
      break;
    case Kind::kLocalPath:
      warn(WarningKind::kLocalPath, u"このパソコンの中の場所です (サーバーにはありません)");
      break;
    case Kind::kAboveFolder:
      warn(WarningKind::kLocalPath, u"調べるフォルダより上を指しています");
      break;
    case Kind::kLocal: {
      const SiteFiles::Lookup& found = *v.found;
      if (found.otherCase) {
        warn(WarningKind::kMissingOnServer,
             url.path + u": " + *found.otherCase + u" しかありません (大文字・小文字が違います)");
      } else if (!found.found) {
        warn(WarningKind::kMissingOnServer, url.path + u" がありません");
      } else {
        fragment = url.fragment && !url.fragment->empty() &&
                   !EqualsIgnoringAsciiCase(*url.fragment, u"top") && IsPagePath(url.path);
      }
      break;
    }
  }
  if (!v.link.readByCheck) warn(WarningKind::kNotReadByCheck, NotReadDetail(v));
  return fragment;
}

bool ByLine(const ServerWarning& a, const ServerWarning& b) {
  return a.line != b.line ? a.line < b.line : a.kind < b.kind;
}

// Whether a link names a style sheet of the folder, whose links are walked
// too.
bool IsSheet(const FoundLink& link, const ServerUrl& url, const SiteFiles::Lookup* found) {
  if (url.kind != ServerUrl::Kind::kLocal) return false;
  if (link.source != LinkSource::kStyleSheetLink &&
      !(link.source == LinkSource::kStyleUrl && EndsWithIgnoringCase(url.path, u".css"))) {
    return false;
  }
  return found->found;
}

// Parses the page `name` (folder-relative), resolves its links and looks
// up the files they name.
void ReadLinks(const PageText& page, const Text& name, SiteFiles& site, PageReading& reading,
               PageLinksRoom* room = nullptr) {
  reading.decoding = page.decoding;
  reading.links = ReadPageLinks(page.text, room);
  reading.anchors = AnchorHashes(reading.links.anchors);
  const Text base = BaseOf(name, reading.links.base);
  const std::size_t count = reading.links.links.size();
  reading.urls.reserve(count);
  std::vector<TextView> localPaths;
  localPaths.reserve(count);
  for (const FoundLink& link : reading.links.links) {
    const ServerUrl& url = reading.urls.emplace_back(ResolveServerUrl(base, name, link.value));
    if (url.kind == ServerUrl::Kind::kLocal) localPaths.push_back(url.path);
  }
  // Looked up together: a page's links name files all over the table.
  std::vector<const SiteFiles::Lookup*> localFound(localPaths.size());
  site.FindEach(localPaths, localFound);
  reading.found.assign(count, nullptr);
  for (std::size_t l = 0, local = 0; l < count; ++l) {
    const ServerUrl& url = reading.urls[l];
    if (url.kind != ServerUrl::Kind::kLocal) continue;
    reading.found[l] = localFound[local++];
    if (IsSheet(reading.links.links[l], url, reading.found[l])) reading.sheetLinks.push_back(l);
  }
  reading.read = true;
}

// Judges every link of a page read, on the reading thread.
void JudgeLinks(const Text& name, PageReading& reading) {
  std::vector<ServerWarning>& warnings = reading.warnings.emplace();
  for (std::size_t l = 0; l < reading.links.links.size(); ++l) {
    const Visit v{name, reading.links.links[l], reading.urls[l], reading.found[l], false, false};
    if (JudgeLink(v, warnings)) reading.fragmentLinks.push_back(l);
  }
  if (const std::optional<Text>& declared = reading.links.declaredCharset) {
    const Text read = ReadingFamily(reading.decoding);
    if (CharsetFamily(*declared) != read) {
      warnings.push_back({name, reading.links.charsetLine, WarningKind::kCharset, *declared,
                          u"charset=" + *declared + u" と書かれていますが、" + read +
                              u" として読まれました"});
    }
  }
  std::stable_sort(warnings.begin(), warnings.end(), ByLine);
}

// Of a page judged as it was read, the walk visits only the links with a
// fragment and those to style sheets. The others go now, on the thread that
// made them and while they are still in its cache, rather than after the
// walk, from another thread.
void KeepWalkedLinksOnly(PageReading& reading) {
  std::vector<std::size_t> kept;
  kept.reserve(reading.fragmentLinks.size() + reading.sheetLinks.size());
  std::set_union(reading.fragmentLinks.begin(), reading.fragmentLinks.end(),
                 reading.sheetLinks.begin(), reading.sheetLinks.end(), std::back_inserter(kept));
  std::vector<FoundLink> links;
  std::vector<ServerUrl> urls;
  std::vector<const SiteFiles::Lookup*> found;
  links.reserve(kept.size()), urls.reserve(kept.size()), found.reserve(kept.size());
  for (std::size_t l : kept) {
    links.push_back(std::move(reading.links.links[l]));
    urls.push_back(std::move(reading.urls[l]));
    found.push_back(reading.found[l]);
  }
  auto renumber = [&](std::vector<std::size_t>& indices) {
    for (std::size_t& l : indices) {
      l = static_cast<std::size_t>(std::lower_bound(kept.begin(), kept.end(), l) - kept.begin());
    }
  };
  renumber(reading.fragmentLinks);
  renumber(reading.sheetLinks);
  reading.links.links = std::move(links);
  reading.urls = std::move(urls);
  reading.found = std::move(found);
  std::vector<Text>().swap(reading.links.anchors);  // their hashes are kept
}

// Walks every link of the pages in order, a style sheet's links once, when
// the first page that links it is walked. Of a page walked it keeps the
// anchors only.
//
// Threads: pages are read (Read) on any thread; the walk and everything it
// calls back run on one.
class LinkWalk {
 public:
  using VisitLink = std::function<void(const Visit&)>;
  using FileDone = std::function<void(const Text& file, PageReading* page)>;

  /// `visit` for each link, or for a page that was judged as it was read
  /// (`judgeAsRead`), only for the links with a fragment still to look for;
  /// `fileDone` after each page or sheet, with its name and, for a page, its
  /// reading, which it may take from.
  LinkWalk(const Text& folder, const std::vector<Text>& pages, unsigned threads, VisitLink visit,
           FileDone fileDone, bool judgeAsRead)
      : folder_(folder),
        pages_(pages),
        site_(folder),
        threads_(threads > 0 ? threads : HardwareThreads()),
        visit_(std::move(visit)),
        fileDone_(std::move(fileDone)),
        judgeAsRead_(judgeAsRead),
        anchors_(pages.size()) {
    for (std::size_t i = 0; i < pages_.size(); ++i) pageIndex_.emplace(pages_[i], i);
  }

  /// The first page that is not walked yet, nor passed over.
  std::size_t nextPage() const { return nextPage_; }

  /// Reads the page `name`: `page` when the caller loaded it, else from
  /// disk. A page that cannot be read, or whose reading does not fit in
  /// memory, is passed over: nothing escapes. On any thread.
  void Read(const Text& name, const PageText* page, PageReading& reading) noexcept {
    try {
      PageLinksRoom* room = FreeSpentReadingsAndGetRoom(reading);
      if (page) {
        ReadLinks(*page, name, site_, reading, room);
      } else {
        ReadLinks(LoadPageText(site_.SystemPath(name)), name, site_, reading, room);
      }
      if (judgeAsRead_) {
        JudgeLinks(name, reading);
        // Found here rather than by the walk, which has every page to go
        // through on one thread.
        for (std::size_t l : reading.fragmentLinks) {
          const ServerUrl& url = reading.urls[l];
          const auto it = pageIndex_.find(url.path);
          reading.fragmentTargets.push_back(
              {it != pageIndex_.end() ? it->second : SIZE_MAX, AnchorHash(*url.fragment)});
        }
        KeepWalkedLinksOnly(reading);
      }
    } catch (const std::exception&) {
      reading = PageReading();
    }
  }

  /// Reads and walks the pages from `first` on.
  void Run(std::size_t first = 0) {
    struct Item {
      std::size_t index = 0;
      PageReading reading;
    };
    std::size_t next = std::min(first, pages_.size());
    const auto threads =
        static_cast<unsigned>(std::min<std::size_t>(threads_, pages_.size() - next));
    // Loading, parsing and judging, the costly part, on every thread; the
    // walk itself in page order on this one. Four pages per thread keep the
    // threads busy and bound what waits to be walked.
    ParallelPipeline<Item>(
        4 * std::size_t{threads}, threads,
        [&](FlowControl& flow) {
          Item item;
          if (next == pages_.size()) {
            flow.Stop();
          } else {
            item.index = next++;
          }
          return item;
        },
        [&](Item& item) { Read(pages_[item.index], nullptr, item.reading); },
        [&](Item& item) { Walk(item.index, item.reading); });
  }

  /// Walks page `i`, read elsewhere, and takes its reading. Pages are
  /// walked in list order; the ones between the last walked and `i` are
  /// passed over.
  void Walk(std::size_t i, PageReading& reading) {
    walking_ = i;
    nextPage_ = i + 1;
    if (!reading.read) return;
    anchors_[i] = std::move(reading.anchors);
    const Text& name = pages_[i];
    if (reading.warnings) {
      for (std::size_t f = 0; f < reading.fragmentLinks.size(); ++f) {
        const std::size_t l = reading.fragmentLinks[f];
        visit_({name, reading.links.links[l], reading.urls[l], reading.found[l], false, true,
                &reading.fragmentTargets[f]});
      }
    } else {
      for (std::size_t l = 0; l < reading.links.links.size(); ++l) {
        visit_({name, reading.links.links[l], reading.urls[l], reading.found[l], false, false});
      }
    }
    fileDone_(name, &reading);
    for (std::size_t l : reading.sheetLinks) WalkSheet(reading.urls[l].path, reading.links.links[l]);
    // A reading's many small blocks came from its reading thread's memory,
    // and giving them back from another thread would wait on that thread's
    // allocator: the reading thread lets them go when it reads again.
    if (PageReading::ReaderShare* share = reading.share) {
      std::lock_guard lock(share->mutex);
      share->spent.push_back(std::move(reading));
    }
  }

  /// Whether the page at `path` has an id or name `name`, as far as the
  /// walk knows it now: a page of the walk once walked (or being walked),
  /// another page read when first asked for. Unknown when the page cannot
  /// be read; for a page not walked yet its index.
  struct AnchorAnswer {
    std::optional<bool> found;
    std::size_t laterPage = SIZE_MAX;
  };
  /// The same for a fragment whose target was found as its page was read.
  AnchorAnswer HasAnchor(const PageReading::FragmentTarget& target, const Text& path,
                         TextView name) {
    if (target.page == SIZE_MAX) return HasAnchor(path, name);
    if (target.page > walking_) return {std::nullopt, target.page};
    return {HasAnchor(target.page, target.hash), SIZE_MAX};
  }

  AnchorAnswer HasAnchor(const Text& path, TextView name) {
    const std::uint64_t hash = AnchorHash(name);
    if (auto it = pageIndex_.find(path); it != pageIndex_.end()) {
      if (it->second > walking_) return {std::nullopt, it->second};
      return {HasAnchor(it->second, hash), SIZE_MAX};
    }
    auto [it, added] = otherPages_.try_emplace(path);
    if (added) {
      PageReading reading;
      try {
        ReadLinks(LoadPageText(site_.SystemPath(path)), path, site_, reading);
        it->second = std::move(reading.anchors);
      } catch (const std::exception&) {
        // Unknown: no warning.
      }
    }
    if (!it->second) return {};
    return {std::binary_search(it->second->begin(), it->second->end(), hash), SIZE_MAX};
  }

  /// For a page of the walk, once walked; unknown when it could not be read.
  std::optional<bool> HasAnchor(std::size_t page, std::uint64_t hash) const {
    if (!anchors_[page]) return std::nullopt;
    return std::binary_search(anchors_[page]->begin(), anchors_[page]->end(), hash);
  }

 private:
  void WalkSheet(const Text& path, const FoundLink& from) {
    if (!walkedSheets_.insert(path).second) return;
    Text css;
    try {
      css = LoadPageText(site_.SystemPath(path)).text;
    } catch (const PlatformError&) {
      return;
    } catch (const std::bad_alloc&) {
      return;
    }
    // The link check reads a sheet only through an href it reads.
    std::vector<Text> checkNames;
    if (from.readByCheck && from.source == LinkSource::kStyleSheetLink) {
      checkNames = CheckSheetNames(folder_, from.value);
    }
    const Text base = FolderOf(path);
    std::vector<std::pair<Text, FoundLink>> nested;
    for (FoundLink& link : ReadStyleUrls(css)) {
      link.readByCheck =
          std::find(checkNames.begin(), checkNames.end(), link.value) != checkNames.end();
      const ServerUrl url = ResolveServerUrl(base, path, link.value);
      const SiteFiles::Lookup* found =
          url.kind == ServerUrl::Kind::kLocal ? &site_.Find(url.path) : nullptr;
      visit_({path, link, url, found, true, false});
      if (IsSheet(link, url, found)) nested.emplace_back(url.path, link);
    }
    fileDone_(path, nullptr);
    for (const auto& [nestedPath, link] : nested) WalkSheet(nestedPath, link);
  }

  // Lets go of this thread's spent readings; gives the thread's room to
  // read `reading` in.
  PageLinksRoom* FreeSpentReadingsAndGetRoom(PageReading& reading) {
    PageReading::ReaderShare* share = nullptr;
    const std::thread::id thread = std::this_thread::get_id();
    {
      std::shared_lock lock(sharesMutex_);
      if (auto it = shares_.find(thread); it != shares_.end()) share = &it->second;
    }
    if (share == nullptr) {
      std::unique_lock lock(sharesMutex_);
      share = &shares_.try_emplace(thread).first->second;
    }
    std::vector<PageReading> spent;
    {
      std::lock_guard lock(share->mutex);
      spent.swap(share->spent);
    }
    reading.share = share;
    return &share->room;
  }

  const Text& folder_;
  const std::vector<Text>& pages_;
  SiteFiles site_;
  unsigned threads_;
  VisitLink visit_;
  FileDone fileDone_;
  bool judgeAsRead_;
  std::vector<std::optional<AnchorSet>> anchors_;  // of the pages walked
  std::size_t walking_ = 0;                        // the page walked now
  std::size_t nextPage_ = 0;
  std::unordered_map<Text, std::size_t> pageIndex_;
  std::map<Text, std::optional<AnchorSet>> otherPages_;
  std::set<Text> walkedSheets_;
  std::shared_mutex sharesMutex_;  // for the map; a share never moves
  std::map<std::thread::id, PageReading::ReaderShare> shares_;
};

}  // namespace

bool BreaksOnServer(WarningKind kind) {
  return kind == WarningKind::kMissingOnServer || kind == WarningKind::kLocalPath ||
         kind == WarningKind::kMissingFragment;
}

// The warnings in groups, page or sheet after page or sheet, each sorted by
// line. Missing fragments come apart, in the order of their links, and join
// their groups at the end: one into a page not walked yet is known only once
// that page is.
struct ServerCheckRun::State {
  State(Text folderPath, std::vector<Text> pageNames, unsigned threads)
      : folder(std::move(folderPath)),
        pages(std::move(pageNames)),
        walk(
            folder, pages, threads, [this](const Visit& v) { OnVisit(v); },
            [this](const Text& file, PageReading* page) { OnFileDone(file, page); },
            true) {}

  void OnVisit(const Visit& v) {
    if (!v.judged && !JudgeLink(v, sheetGroup)) return;
    // A fragment into a page of the folder.
    const ServerUrl& url = v.url;
    const LinkWalk::AnchorAnswer answer =
        v.fragmentTarget ? walk.HasAnchor(*v.fragmentTarget, url.path, *url.fragment)
                         : walk.HasAnchor(url.path, *url.fragment);
    if (answer.found.value_or(answer.laterPage == SIZE_MAX)) return;
    fragments.push_back({groups.size(),
                         {v.file, v.link.line, WarningKind::kMissingFragment, v.link.value,
                          url.path + u" に id・name が \"" + *url.fragment +
                              u"\" のものがありません"},
                         answer.laterPage, AnchorHash(*url.fragment)});
  }

  void OnFileDone(const Text&, PageReading* page) {
    if (page) {
      // Judged as it was read: its warnings come in line order.
      groups.push_back(std::move(*page->warnings));
    } else {
      std::stable_sort(sheetGroup.begin(), sheetGroup.end(), ByLine);
      groups.push_back(std::move(sheetGroup));
      sheetGroup.clear();
    }
  }

  ServerWarningGroups Warnings() {
    std::erase_if(fragments, [&](const Fragment& f) {
      return f.laterPage != SIZE_MAX && walk.HasAnchor(f.laterPage, f.hash).value_or(true);
    });
    std::stable_sort(fragments.begin(), fragments.end(), [](const Fragment& a, const Fragment& b) {
      return a.group != b.group ? a.group < b.group : a.warning.line < b.warning.line;
    });
    // Each into its group by line, after the group's warnings of its line
    // and the fragments before it.
    for (Fragment& f : fragments) {
      std::vector<ServerWarning>& group = groups[f.group];
      group.insert(std::upper_bound(group.begin(), group.end(), f.warning, ByLine),
                   std::move(f.warning));
    }
    fragments.clear();
    return std::move(groups);
  }

  struct Fragment {
    std::size_t group;
    ServerWarning warning;
    std::size_t laterPage = SIZE_MAX;  // the answer waits for this page
    std::uint64_t hash = 0;
  };
  const Text folder;
  const std::vector<Text> pages;
  std::vector<std::vector<ServerWarning>> groups;
  std::vector<ServerWarning> sheetGroup;  // of the style sheet being walked
  std::vector<Fragment> fragments;
  LinkWalk walk;
};

ServerCheckRun::ServerCheckRun(Text folder, std::vector<Text> pages, unsigned threads)
    : state_(std::make_unique<State>(std::move(folder), std::move(pages), threads)) {}

ServerCheckRun::~ServerCheckRun() = default;

std::unique_ptr<PageReadingHook::Reading> ServerCheckRun::Read(std::size_t, const Text& pageName,
                                                               const PageText& page) noexcept {
  std::unique_ptr<PageReading> reading(new (std::nothrow) PageReading);
  if (reading) state_->walk.Read(pageName, &page, *reading);
  return reading;  // none: passed over, as a reading that does not fit in memory
}

void ServerCheckRun::Take(std::size_t index, const Text&, std::unique_ptr<Reading> reading) {
  state_->walk.Walk(index, static_cast<PageReading&>(*reading));
}

ServerWarningGroups ServerCheckRun::Finish() {
  state_->walk.Run(state_->walk.nextPage());
  return state_->Warnings();
}

std::vector<ServerWarning> CheckForServer(const Text& folder, const std::vector<Text>& pages,
                                          unsigned threads) {
  ServerWarningGroups groups = ServerCheckRun(folder, pages, threads).Finish();
  std::vector<ServerWarning> all;
  for (std::vector<ServerWarning>& group : groups) {
    all.insert(all.end(), std::make_move_iterator(group.begin()),
               std::make_move_iterator(group.end()));
  }
  return all;
}

std::vector<FileUse> FindFileUses(const Text& folder, const std::vector<Text>& pages,
                                  const std::vector<Text>& files, unsigned threads) {
  std::unordered_multimap<Text, const Text*> byFoldedName;
  for (const Text& file : files) byFoldedName.emplace(LowerCaseText(file), &file);
  std::vector<FileUse> uses;
  if (files.empty()) return uses;
  LinkWalk walk(
      folder, pages, threads,
      [&](const Visit& v) {
        if (v.url.kind != ServerUrl::Kind::kLocal || v.url.path.empty() ||
            v.url.path.find(u'/') != Text::npos) {
          return;
        }
        auto [from, to] = byFoldedName.equal_range(LowerCaseText(v.url.path));
        for (auto it = from; it != to; ++it) uses.push_back({*it->second, v.file, v.link.line});
      },
      [](const Text&, PageReading*) {}, false);
  walk.Run();
  return uses;
}

Text FileUseQuestion(const std::vector<FileUse>& uses, std::size_t lineLimit) {
  Text text = u"選択したファイルのうち次のものは、ページからリンクされています。\n\n";
  for (std::size_t i = 0; i < uses.size() && i < lineLimit; ++i) {
    text += uses[i].file + u"  (" + uses[i].page + u" " + LineText(uses[i].line) + u" 行目)\n";
  }
  if (uses.size() > lineLimit) {
    text += u"ほか " + TextFromUtf8(std::to_string(uses.size() - lineLimit)) + u" 件\n";
  }
  text += u"\nそれでもごみ箱に移動しますか?";
  return text;
}

}  // namespace hlc
