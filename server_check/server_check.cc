#include "server_check/server_check.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

#include "analysis/link_check.h"
#include "analysis/page_text.h"
#include "analysis/parallel_pipeline.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "server_check/page_links.h"
#include "server_check/server_url.h"
#include "server_check/site_files.h"

namespace hlc {
namespace {

struct PageReading {
  bool read = false;
  PageLinks links;
  std::vector<ServerUrl> urls;  // one for each link
  PageDecoding decoding = PageDecoding::kCodePage;
};

// Reads the page `name` (folder-relative) from `path` and resolves its links.
PageReading ReadPage(const Text& path, const Text& name) {
  PageReading reading;
  try {
    PageText page = LoadPageText(path);
    reading.decoding = page.decoding;
    reading.links = ReadPageLinks(page.text);
    const Text base = BaseOf(name, reading.links.base);
    reading.urls.reserve(reading.links.links.size());
    for (const FoundLink& link : reading.links.links) {
      reading.urls.push_back(ResolveServerUrl(base, name, link.value));
    }
    reading.read = true;
  } catch (const std::exception&) {
    // A page that cannot be read (PlatformError), or whose reading does not
    // fit in memory, is passed over; on a reading thread nothing may escape.
  }
  return reading;
}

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

// One link met on the walk over the pages and the style sheets they link.
struct Visit {
  const Text& file;  // the page or sheet that holds it
  const FoundLink& link;
  const ServerUrl& url;
  bool inSheet;
};

// Walks every link of the pages in order, a style sheet's links once, when
// the first page that links it is walked. Of a page walked it keeps the
// anchors only.
class LinkWalk {
 public:
  LinkWalk(const Text& folder, const std::vector<Text>& pages, unsigned threads)
      : folder_(folder),
        pages_(pages),
        site_(folder),
        threads_(threads > 0 ? threads : HardwareThreads()),
        anchors_(pages.size()) {
    for (std::size_t i = 0; i < pages_.size(); ++i) pageIndex_.emplace(pages_[i], i);
  }

  SiteFiles& site() { return site_; }

  /// `visit` for each link; `fileDone` after each page or sheet, with its
  /// name and, for a page, its reading.
  void Run(const std::function<void(const Visit&)>& visit,
           const std::function<void(const Text& file, const PageReading* page)>& fileDone) {
    struct Item {
      std::size_t index = 0;
      PageReading reading;
    };
    const auto threads = static_cast<unsigned>(std::min<std::size_t>(threads_, pages_.size()));
    std::size_t next = 0;
    // Loading, parsing and resolving, the costly part, on every thread; the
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
        [&](Item& item) {
          const Text& name = pages_[item.index];
          item.reading = ReadPage(site_.SystemPath(name), name);
        },
        [&](Item& item) { Walk(item.index, item.reading, visit, fileDone); });
  }

  /// The anchors of the page at `path` (sorted), read when it is none of the
  /// pages; null when it cannot be read. For pages of the walk: once walked.
  const std::vector<Text>* AnchorsOf(const Text& path) {
    if (auto it = pageIndex_.find(path); it != pageIndex_.end()) {
      return anchors_[it->second] ? &*anchors_[it->second] : nullptr;
    }
    auto [it, added] = otherPages_.try_emplace(path);
    if (added) {
      PageReading reading = ReadPage(site_.SystemPath(path), path);
      if (reading.read) it->second = std::move(reading.links.anchors);
    }
    return it->second ? &*it->second : nullptr;
  }

 private:
  void Walk(std::size_t i, PageReading& reading, const std::function<void(const Visit&)>& visit,
            const std::function<void(const Text&, const PageReading*)>& fileDone) {
    if (!reading.read) return;
    std::vector<std::pair<Text, FoundLink>> sheets;
    for (std::size_t l = 0; l < reading.links.links.size(); ++l) {
      const FoundLink& link = reading.links.links[l];
      const ServerUrl& url = reading.urls[l];
      visit({pages_[i], link, url, false});
      if (IsSheet(link, url)) sheets.emplace_back(url.path, link);
    }
    fileDone(pages_[i], &reading);
    anchors_[i] = std::move(reading.links.anchors);
    for (const auto& [path, link] : sheets) WalkSheet(path, link, visit, fileDone);
  }

  bool IsSheet(const FoundLink& link, const ServerUrl& url) {
    if (url.kind != ServerUrl::Kind::kLocal) return false;
    if (link.source != LinkSource::kStyleSheetLink &&
        !(link.source == LinkSource::kStyleUrl && EndsWithIgnoringCase(url.path, u".css"))) {
      return false;
    }
    return site_.Find(url.path).found;
  }

  void WalkSheet(const Text& path, const FoundLink& from,
                 const std::function<void(const Visit&)>& visit,
                 const std::function<void(const Text&, const PageReading*)>& fileDone) {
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
      visit({path, link, url, true});
      if (IsSheet(link, url)) nested.emplace_back(url.path, link);
    }
    fileDone(path, nullptr);
    for (const auto& [nestedPath, link] : nested) WalkSheet(nestedPath, link, visit, fileDone);
  }

  const Text& folder_;
  const std::vector<Text>& pages_;
  SiteFiles site_;
  unsigned threads_;
  std::vector<std::optional<std::vector<Text>>> anchors_;  // of the pages walked
  std::unordered_map<Text, std::size_t> pageIndex_;
  std::map<Text, std::optional<std::vector<Text>>> otherPages_;
  std::set<Text> walkedSheets_;
};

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

Text LineText(int line) { return TextFromUtf8(std::to_string(line)); }

}  // namespace

bool BreaksOnServer(WarningKind kind) {
  return kind == WarningKind::kMissingOnServer || kind == WarningKind::kLocalPath ||
         kind == WarningKind::kMissingFragment;
}

std::vector<ServerWarning> CheckForServer(const Text& folder, const std::vector<Text>& pages,
                                          unsigned threads) {
  LinkWalk walk(folder, pages, threads);

  // One group of warnings per page or sheet. Fragments into other pages are
  // looked up at the end, when every page has been walked.
  std::vector<std::vector<ServerWarning>> groups(1);
  struct Fragment {
    std::size_t group;
    ServerWarning warning;  // filed when the anchor is missing
    Text page, name;
  };
  std::vector<Fragment> fragments;
  auto warn = [&](const Visit& v, WarningKind kind, Text detail) {
    groups.back().push_back({v.file, v.link.line, kind, v.link.value, std::move(detail)});
  };
  auto visit = [&](const Visit& v) {
    using Kind = ServerUrl::Kind;
    const ServerUrl& url = v.url;
    switch (url.kind) {
      case Kind::kIgnored:
        return;
      case Kind::kExternal:
        warn(v, WarningKind::kExternal, u"外部リンク (調べていません)");
        return;
      case Kind::kBackslash:
        warn(v, WarningKind::kLocalPath, u"「\\」が区切りに使われています (サーバーでは「/」だけが区切りです)");
        break;
      case Kind::kLocalPath:
        warn(v, WarningKind::kLocalPath, u"このパソコンの中の場所です (サーバーにはありません)");
        break;
      case Kind::kAboveFolder:
        warn(v, WarningKind::kLocalPath, u"調べるフォルダより上を指しています");
        break;
      case Kind::kLocal: {
        const SiteFiles::Lookup found = walk.site().Find(url.path);
        if (found.otherCase) {
          warn(v, WarningKind::kMissingOnServer,
               url.path + u": " + *found.otherCase + u" しかありません (大文字・小文字が違います)");
        } else if (!found.found) {
          warn(v, WarningKind::kMissingOnServer, url.path + u" がありません");
        } else if (url.fragment && !url.fragment->empty() &&
                   !EqualsIgnoringAsciiCase(*url.fragment, u"top") && IsPagePath(url.path)) {
          fragments.push_back({groups.size() - 1,
                               {v.file, v.link.line, WarningKind::kMissingFragment, v.link.value,
                                url.path + u" に id・name が \"" + *url.fragment +
                                    u"\" のものがありません"},
                               url.path, *url.fragment});
        }
        break;
      }
    }
    if (!v.link.readByCheck) warn(v, WarningKind::kNotReadByCheck, NotReadDetail(v));
  };
  auto fileDone = [&](const Text& file, const PageReading* page) {
    if (page && page->links.declaredCharset) {
      const Text& declared = *page->links.declaredCharset;
      const Text read = ReadingFamily(page->decoding);
      if (CharsetFamily(declared) != read) {
        groups.back().push_back({file, page->links.charsetLine, WarningKind::kCharset, declared,
                                 u"charset=" + declared + u" と書かれていますが、" + read +
                                     u" として読まれました"});
      }
    }
    groups.emplace_back();
  };
  walk.Run(visit, fileDone);

  for (Fragment& f : fragments) {
    const std::vector<Text>* anchors = walk.AnchorsOf(f.page);
    if (anchors && !std::binary_search(anchors->begin(), anchors->end(), f.name)) {
      groups[f.group].push_back(std::move(f.warning));
    }
  }
  std::vector<ServerWarning> all;
  for (std::vector<ServerWarning>& group : groups) {
    std::stable_sort(group.begin(), group.end(), [](const ServerWarning& a, const ServerWarning& b) {
      return a.line != b.line ? a.line < b.line : a.kind < b.kind;
    });
    std::move(group.begin(), group.end(), std::back_inserter(all));
  }
  return all;
}

std::vector<FileUse> FindFileUses(const Text& folder, const std::vector<Text>& pages,
                                  const std::vector<Text>& files, unsigned threads) {
  std::unordered_multimap<Text, const Text*> byFoldedName;
  for (const Text& file : files) byFoldedName.emplace(LowerCaseText(file), &file);
  std::vector<FileUse> uses;
  if (files.empty()) return uses;
  LinkWalk walk(folder, pages, threads);
  walk.Run(
      [&](const Visit& v) {
        if (v.url.kind != ServerUrl::Kind::kLocal || v.url.path.empty() ||
            v.url.path.find(u'/') != Text::npos) {
          return;
        }
        auto [from, to] = byFoldedName.equal_range(LowerCaseText(v.url.path));
        for (auto it = from; it != to; ++it) uses.push_back({*it->second, v.file, v.link.line});
      },
      [](const Text&, const PageReading*) {});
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
