#include "server_check/server_check.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/folder_listing.h"
#include "server_check/judge_link.h"
#include "server_check/link_walk.h"
#include "server_check/server_url.h"

namespace hlc {
namespace {

Text LineText(int line) { return TextFromUtf8(std::to_string(line)); }

// The pages as paths under the top.
std::vector<Text> PagesUnderTop(std::vector<Text> pages, const Text& place) {
  if (!place.empty()) {
    for (Text& page : pages) page.insert(0, place);
  }
  return pages;
}

}  // namespace

const Text& ServedFolder(const Text& folder, const SitePlace& site) {
  return site.top.empty() ? folder : site.top;
}

Text FolderUnderTop(const Text& folder, const Text& top) {
  Text from = AbsolutePath(folder), above = AbsolutePath(top);
  const char16_t separator = PathSeparator();
  while (from.size() > 1 && from.back() == separator) from.pop_back();
  while (above.size() > 1 && above.back() == separator) above.pop_back();
  if (SameFileName(from, above)) return Text();
  if (!above.empty() && above.back() != separator) above += separator;
  if (from.size() > above.size() && SameFileName(TextView(from).substr(0, above.size()), above)) {
    Text place = ReplaceEvery(TextView(from).substr(above.size()), Text(1, separator), u"/");
    return place + u"/";
  }
  throw PlatformError(u"フォルダ " + from + u" は、サイトの一番上のフォルダ " + AbsolutePath(top) +
                      u" の中にありません。");
}

Text PathFromFolder(TextView path, TextView folder) {
  // The levels that both share stay; from each other level of `folder`, "../".
  std::size_t shared = 0;
  for (std::size_t i = 0; i < folder.size() && i < path.size() && folder[i] == path[i]; ++i) {
    if (folder[i] == u'/') shared = i + 1;
  }
  Text out;
  for (std::size_t i = shared; i < folder.size(); ++i) {
    if (folder[i] == u'/') out += u"../";
  }
  out += path.substr(shared);
  return out;
}

bool BreaksOnServer(WarningKind kind) {
  return kind == WarningKind::kMissingOnServer || kind == WarningKind::kLocalPath ||
         kind == WarningKind::kMissingFragment;
}

bool AnyUnreadable(const std::vector<WarningGroup>& groups) {
  for (const WarningGroup& group : groups) {
    for (const GroupedWarning& w : group.warnings) {
      if (w.kind == WarningKind::kUnreadable) return true;
    }
  }
  return false;
}

std::vector<ServerWarning> ServerWarningGroups::All() const {
  std::vector<ServerWarning> all;
  for (const WarningGroup& group : groups) {
    for (const GroupedWarning& w : group.warnings) {
      all.push_back({*group.file, w.line, w.kind, *w.target, *w.detail});
    }
  }
  return all;
}

// The warnings in groups, page or sheet after page or sheet, each sorted by
// line. Missing fragments come apart, in the order of their links, and join
// their groups at the end: one into a page not walked yet is known only once
// that page is.
//
// With a site's top, the walk goes over the pages as paths under the top,
// and the groups name them as seen from the checked folder.
struct ServerCheckRun::State {
  State(Text folderPath, std::vector<Text> pageNames, unsigned threads, const SitePlace& site,
        LinkObserver* observer, std::unique_ptr<SiteFiles> served)
      : place(site.top.empty() ? Text() : FolderUnderTop(folderPath, site.top)),
        address{SiteAddressPath(site.path)},
        folder(ServedFolder(folderPath, site)),
        pages(PagesUnderTop(std::move(pageNames), place)),
        walk(
            folder, pages, threads, [this](const Visit& v) { OnVisit(v); },
            [this](const Text& file, PageReading* page) { OnFileDone(file, page); },
            [this](const Text& file, const Text& why) { OnUnreadable(file, why); }, true,
            site.top.empty() ? nullptr : &address, observer, std::move(served)) {}

  // The name of a page or sheet in its group.
  const Text* Shown(const Text& file) {
    if (place.empty()) return &file;
    return walk.texts().Of(PathFromFolder(file, place));
  }

  void OnUnreadable(const Text& file, const Text& why) {
    TextPool& texts = walk.texts();
    groups.push_back(
        {Shown(file), {{0, WarningKind::kUnreadable, texts.Of(Text()), texts.Of(why)}}});
  }

  void OnVisit(const Visit& v) {
    const Text* page =
        v.judged ? v.fragmentTarget->path : JudgeLink(v, walk.site(), walk.texts(), sheetGroup);
    if (page == nullptr) return;
    // A fragment into a page of the folder.
    const ServerUrl& url = v.url;
    const LinkWalk::AnchorAnswer answer =
        v.fragmentTarget ? walk.HasAnchor(*v.fragmentTarget, *page, *url.fragment)
                         : walk.HasAnchor(*page, *url.fragment);
    if (answer.found.value_or(answer.laterPage == SIZE_MAX)) return;
    TextPool& texts = walk.texts();
    fragments.push_back({groups.size(),
                         {v.link.line, WarningKind::kMissingFragment, texts.Of(v.link.value),
                          texts.Of(ShownPath(v.link, *page, v.servedAt) + u" に id・name が \"" + *url.fragment +
                                   u"\" のものがありません")},
                         answer.laterPage, AnchorHash(*url.fragment)});
  }

  void OnFileDone(const Text& file, PageReading* page) {
    if (page) {
      // Judged as it was read: its warnings come in line order.
      groups.push_back({Shown(file), std::move(*page->warnings)});
    } else {
      std::stable_sort(sheetGroup.begin(), sheetGroup.end(), ByLine);
      groups.push_back({Shown(file), std::move(sheetGroup)});
      sheetGroup.clear();
    }
  }

  std::vector<WarningGroup> Warnings() {
    std::erase_if(fragments, [&](const Fragment& f) {
      return f.laterPage != SIZE_MAX && walk.HasAnchor(f.laterPage, f.hash).value_or(true);
    });
    std::stable_sort(fragments.begin(), fragments.end(), [](const Fragment& a, const Fragment& b) {
      return a.group != b.group ? a.group < b.group : a.warning.line < b.warning.line;
    });
    // Each into its group by line, after the group's warnings of its line
    // and the fragments before it.
    for (Fragment& f : fragments) {
      std::vector<GroupedWarning>& group = groups[f.group].warnings;
      group.insert(std::upper_bound(group.begin(), group.end(), f.warning, ByLine), f.warning);
    }
    fragments.clear();
    return std::move(groups);
  }

  struct Fragment {
    std::size_t group;
    GroupedWarning warning;
    std::size_t laterPage = SIZE_MAX;  // the answer waits for this page
    std::uint64_t hash = 0;
  };
  const Text place;  // of the checked folder under the top: "" or "about/"
  const SiteAddress address;
  const Text folder;  // where the pages are served from
  const std::vector<Text> pages;
  std::vector<WarningGroup> groups;
  std::vector<GroupedWarning> sheetGroup;  // of the style sheet being walked
  std::vector<Fragment> fragments;
  LinkWalk walk;
};

ServerCheckRun::ServerCheckRun(Text folder, std::vector<Text> pages, unsigned threads,
                               const SitePlace& site, LinkObserver* observer)
    : ServerCheckRun(std::move(folder), std::move(pages), threads, site, observer, nullptr) {}

ServerCheckRun::ServerCheckRun(Text folder, std::vector<Text> pages, unsigned threads,
                               const SitePlace& site, LinkObserver* observer,
                               std::unique_ptr<SiteFiles> served)
    : state_(std::make_shared<State>(std::move(folder), std::move(pages), threads, site,
                                     observer, std::move(served))) {}

ServerCheckRun::~ServerCheckRun() = default;

std::unique_ptr<PageReadingHook::Reading> ServerCheckRun::Read(std::size_t index, const Text&,
                                                               const PageText& page) noexcept {
  std::unique_ptr<PageReading> reading(new (std::nothrow) PageReading);
  if (reading) state_->walk.Read(state_->pages[index], &page, *reading);
  return reading;  // none: passed over, as a reading that does not fit in memory
}

void ServerCheckRun::Take(std::size_t index, const Text&, Reading& reading) {
  state_->walk.Walk(index, static_cast<PageReading&>(reading));
}

void ServerCheckRun::StopWhen(const std::atomic<bool>* stop) { state_->walk.StopWhen(stop); }

ServerWarningGroups ServerCheckRun::Finish() {
  state_->walk.Run(state_->walk.nextPage());
  // The texts are the walk's: they stay with it.
  return {state_->Warnings(), state_};
}

std::vector<ServerWarning> CheckForServer(const Text& folder, const std::vector<Text>& pages,
                                          unsigned threads, const SitePlace& site) {
  return ServerCheckRun(folder, pages, threads, site).Finish().All();
}

namespace {

// Whether `reference` starts from the server's root: "/img/a.gif", not
// "//host/a.gif"; "\" counts as "/", as a browser reads it.
bool FromServerRoot(TextView reference) {
  while (!reference.empty() && reference.front() <= u' ') reference.remove_prefix(1);
  const auto slash = [&](std::size_t i) {
    return i < reference.size() && (reference[i] == u'/' || reference[i] == u'\\');
  };
  return slash(0) && !slash(1);
}

// Where `reference` in `document` (a page or sheet under `top`) leads as a
// browser that opens the page from the disk finds it, when a server would
// not serve it from the top: an address of this computer ("file:///C:/site/
// a.gif", "C:\site\a.gif") or a relative path that climbs out of the top
// and back in ("../site/a.gif"). The path under the top, "/" between levels;
// nothing when it leads elsewhere. `url` is the reference as the server
// takes it.
std::optional<Text> DiskPathUnderTop(const Text& top, TextView document, TextView reference,
                                     const ServerUrl& url) {
  using Kind = ServerUrl::Kind;
  if (url.kind != Kind::kLocalPath && url.kind != Kind::kAboveFolder &&
      url.kind != Kind::kLeavesSite) {
    return std::nullopt;
  }
  while (!reference.empty() && reference.front() <= u' ') reference.remove_prefix(1);
  while (!reference.empty() && reference.back() <= u' ') reference.remove_suffix(1);
  reference = reference.substr(0, reference.find_first_of(u"#?"));
  Text written(reference);
  std::replace(written.begin(), written.end(), u'\\', u'/');
  const bool windows = PathSeparator() == u'\\';
  auto startsWith = [](TextView text, TextView prefix) {
    return text.size() > prefix.size() &&
           EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
  };
  auto isDrive = [&](TextView path) {
    return windows && path.size() >= 3 && path[1] == u':' && path[2] == u'/' &&
           ((path[0] >= u'a' && path[0] <= u'z') || (path[0] >= u'A' && path[0] <= u'Z'));
  };
  Text path;
  if (url.kind != Kind::kLocalPath) {
    if (written.empty() || written.starts_with(u"/")) return std::nullopt;  // from the root
    Text under = top;
    if (under.empty() || under.back() != PathSeparator()) under += PathSeparator();
    path = under + ToSystemSeparators(FolderOf(document)) + PercentDecoded(written);
  } else if (startsWith(written, u"file:")) {
    TextView rest = TextView(written).substr(5);
    if (rest.starts_with(u"//")) {
      rest.remove_prefix(2);
      if (startsWith(rest, u"localhost")) rest.remove_prefix(9);
      if (!rest.starts_with(u"/")) return std::nullopt;  // another computer's
    }
    path = PercentDecoded(rest);
    if (path.size() > 1 && isDrive(TextView(path).substr(1))) path.erase(0, 1);  // "/C:/site"
    if (!path.starts_with(u"/") && !isDrive(path)) return std::nullopt;
  } else if (isDrive(written)) {
    path = PercentDecoded(written);
  } else {
    return std::nullopt;
  }
  const Text full = AbsolutePath(ToSystemSeparators(path));
  Text prefix = AbsolutePath(top);
  if (prefix.empty() || prefix.back() != PathSeparator()) prefix += PathSeparator();
  if (full.size() <= prefix.size() ||
      !SameFileName(TextView(full).substr(0, prefix.size()), prefix)) {
    return std::nullopt;
  }
  Text under = full.substr(prefix.size());
  std::replace(under.begin(), under.end(), PathSeparator(), u'/');
  return under;
}

// The selected files by where they are: a folder that is a symbolic link
// to another (or a junction) gives its files a second path, and a link by
// either path uses the file. Only a link that shares a selected file's name
// has its folder resolved, once for each folder.
class ResolvedFiles {
 public:
  ResolvedFiles(const Text& top, const std::vector<Text>& files) : top_(top) {
    for (const Text& file : files) {
      Text resolved = Resolved(file);
      if (resolved.empty()) continue;
      names_.insert(LowerCaseText(NameOf(file)));
      byResolved_.emplace(std::move(resolved), &file);
    }
  }

  // Calls `use` with each selected file that `path` (top-relative, and
  // `folded` in lower case) leads to.
  template <typename Use>
  void ForEachAt(TextView path, TextView folded, Use use) {
    if (byResolved_.empty()) return;
    if (names_.contains(NameOf(folded))) {
      UseEach(Resolved(path), use);
    } else if (NameOf(folded).find(u'~') != TextView::npos) {
      // Windows' short 8.3 alias ("LONGNA~1.GIF") opens the file of another
      // name; the system's own spelling of the whole path gives that name.
      const Text system = top_ + PathSeparator() + ToSystemSeparators(path);
      const Text whole = ResolvedPath(system);
      if (!whole.empty()) UseEach(LowerCaseText(whole), use);
    }
  }

  // Calls `use` with each selected file that the file at `path`, when it is
  // a symbolic link, leads to, whatever its name: a page that shows
  // "logo.gif", a link to "img/logo.gif", uses "img/logo.gif" too.
  template <typename Use>
  void ForEachLinkedFrom(TextView path, Use use) {
    if (byResolved_.empty()) return;
    auto [it, added] = linkTargets_.try_emplace(Text(path));
    if (added) {
      const Text system = top_ + PathSeparator() + ToSystemSeparators(path);
      if (IsSymbolicLink(system)) {
        it->second = LowerCaseText(ResolvedPath(system));
        // A reparse point that is no link (a file kept in the cloud) leads
        // to itself: that use is counted already.
        if (it->second == Resolved(path)) it->second.clear();
      }
    }
    if (!it->second.empty()) UseEach(it->second, use);
  }

 private:
  template <typename Use>
  void UseEach(const Text& resolved, Use use) {
    auto [from, to] = byResolved_.equal_range(resolved);
    for (auto it = from; it != to; ++it) use(*it->second);
  }
  static TextView NameOf(TextView path) {
    const std::size_t slash = path.rfind(u'/');
    return slash == TextView::npos ? path : path.substr(slash + 1);
  }
  // The file's folder resolved, then its name, in lower case; empty when
  // the folder cannot be reached.
  Text Resolved(TextView path) {
    const TextView name = NameOf(path);
    const Text folder(path.substr(0, path.size() - name.size()));
    auto [it, added] = folders_.try_emplace(folder);
    if (added) {
      Text system = top_;
      if (!folder.empty()) system += PathSeparator() + ToSystemSeparators(folder);
      it->second = ResolvedPath(system);
    }
    if (it->second.empty()) return {};
    return LowerCaseText(it->second + PathSeparator() + Text(name));
  }

  const Text& top_;
  std::unordered_map<Text, Text> folders_;  // top-relative, ending in "/", or ""
  std::unordered_multimap<Text, const Text*> byResolved_;
  // Top-relative path -> where it leads when it is a symbolic link, else "".
  std::unordered_map<Text, Text> linkTargets_;
  // Looked up by view: most links share no selected file's name.
  struct ViewHash {
    using is_transparent = void;
    std::size_t operator()(TextView name) const { return std::hash<TextView>{}(name); }
  };
  std::unordered_set<Text, ViewHash, std::equal_to<>> names_;  // in lower case
};

}  // namespace

std::vector<FileUse> FindFileUses(const Text& folder, const std::vector<Text>& pages,
                                  const std::vector<Text>& files, unsigned threads,
                                  std::vector<Text>* unreadable, const Text& sitePath) {
  const SiteAddress address{SiteAddressPath(sitePath)};
  // Where nobody said at which address the site is served, "/shop/img/a.gif"
  // that names nothing under the top may well be "img/a.gif" of a site
  // served at /shop/.
  const bool servedAnywhere = address.path == u"/";
  std::unordered_multimap<Text, const Text*> byFoldedName;
  for (const Text& file : files) byFoldedName.emplace(LowerCaseText(file), &file);
  std::vector<FileUse> uses;
  if (files.empty()) return uses;
  ResolvedFiles resolved(folder, files);
  auto addUses = [&](const Visit& v, const Text& foldedPath) {
    auto [from, to] = byFoldedName.equal_range(foldedPath);
    for (auto it = from; it != to; ++it) uses.push_back({*it->second, v.file, v.link.line});
    return from != to;
  };
  LinkWalk walk(
      folder, pages, threads,
      [&](const Visit& v) {
        bool used = false;
        auto use = [&](const Text& file) {
          uses.push_back({file, v.file, v.link.line});
          used = true;
        };
        if (v.url.kind != ServerUrl::Kind::kLocal) {
          // Read from the disk, it may still lead into the top.
          const auto path = DiskPathUnderTop(folder, v.file, v.link.value, v.url);
          if (path) {
            const Text folded = LowerCaseText(*path);
            if (!addUses(v, folded)) resolved.ForEachAt(*path, folded, use);
          }
          return;
        }
        if (v.url.path.empty()) return;
        const Text folded = LowerCaseText(v.url.path);
        used = addUses(v, folded);
        // A link to a symbolic link uses both: the link and where it leads.
        if (v.found && !v.found->isFolder && (v.found->found || v.found->otherCase)) {
          const TextView onDisk = v.found->found ? TextView(v.url.path) : *v.found->otherCase;
          resolved.ForEachLinkedFrom(onDisk, use);
        }
        if (used) return;
        resolved.ForEachAt(v.url.path, folded, use);
        if (used) return;
        if (!servedAnywhere || (v.found && v.found->found) || !FromServerRoot(v.link.value)) {
          return;
        }
        // The nearest tail that is a selected file, once for the link.
        for (std::size_t slash = folded.find(u'/'); slash != Text::npos;
             slash = folded.find(u'/', slash + 1)) {
          if (addUses(v, folded.substr(slash + 1))) return;
        }
        // Or the server's root is a folder above the page, below the top
        // (taken higher for a stray page above the site): "/img/a.gif" of
        // "site/about/index.html" may be "site/img/a.gif". Each such folder
        // counts.
        const Text foldedPage = LowerCaseText(v.file);
        for (std::size_t slash = foldedPage.find(u'/'); slash != Text::npos;
             slash = foldedPage.find(u'/', slash + 1)) {
          addUses(v, foldedPage.substr(0, slash + 1) + folded);
        }
      },
      [](const Text&, PageReading*) {},
      [&](const Text& file, const Text&) {
        if (unreadable) unreadable->push_back(file);
      },
      false, &address);
  walk.ReadFromDisk();
  walk.Run();
  // A line that names a file twice (a picture and its mouse-out swap) is
  // one use of it.
  std::unordered_set<Text> seen;
  std::erase_if(uses, [&](const FileUse& use) {
    return !seen.insert(use.file + u'\n' + use.page + u'\n' + LineText(use.line)).second;
  });
  return uses;
}

Text FileUseQuestion(const std::vector<FileUse>& uses, std::size_t lineLimit,
                     const std::vector<Text>& unreadable) {
  auto more = [](std::size_t n) { return u"ほか " + TextFromUtf8(std::to_string(n)) + u" 件"; };
  Text text;
  if (!uses.empty()) {
    text += u"選択したファイルのうち次のものは、ページからリンクされています。\n\n";
    for (std::size_t i = 0; i < uses.size() && i < lineLimit; ++i) {
      text += ShownName(uses[i].file) + u"  (" + ShownName(uses[i].page) + u" " +
              LineText(uses[i].line) + u" 行目)\n";
    }
    if (uses.size() > lineLimit) text += more(uses.size() - lineLimit) + u"\n";
  }
  if (!unreadable.empty()) {
    if (!text.empty()) text += u"\n";
    text += u"次のページ・スタイルシートは読めなかったため、その中のリンクは調べていません。"
            u"選択したファイルがそこからリンクされていても、ここには挙がりません: ";
    for (std::size_t i = 0; i < unreadable.size() && i < lineLimit; ++i) {
      text += (i ? u"、" : u"") + ShownName(unreadable[i]);
    }
    if (unreadable.size() > lineLimit) text += u"、" + more(unreadable.size() - lineLimit);
    text += u"\n";
  }
  text += u"\nそれでもごみ箱に移動しますか?";
  return text;
}

}  // namespace hlc
