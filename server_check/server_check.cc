#include "server_check/server_check.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <new>
#include <string>
#include <unordered_map>

#include "platform/file_system.h"
#include "server_check/judge_link.h"
#include "server_check/link_walk.h"
#include "server_check/server_url.h"

namespace hlc {
namespace {

Text LineText(int line) { return TextFromUtf8(std::to_string(line)); }

}  // namespace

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
struct ServerCheckRun::State {
  State(Text folderPath, std::vector<Text> pageNames, unsigned threads)
      : folder(std::move(folderPath)),
        pages(std::move(pageNames)),
        walk(
            folder, pages, threads, [this](const Visit& v) { OnVisit(v); },
            [this](const Text& file, PageReading* page) { OnFileDone(file, page); },
            [this](const Text& file, const Text& why) { OnUnreadable(file, why); }, true) {}

  void OnUnreadable(const Text& file, const Text& why) {
    TextPool& texts = walk.texts();
    groups.push_back({&file, {{0, WarningKind::kUnreadable, texts.Of(Text()), texts.Of(why)}}});
  }

  void OnVisit(const Visit& v) {
    if (!v.judged && !JudgeLink(v, walk.texts(), sheetGroup)) return;
    // A fragment into a page of the folder.
    const ServerUrl& url = v.url;
    const LinkWalk::AnchorAnswer answer =
        v.fragmentTarget ? walk.HasAnchor(*v.fragmentTarget, url.path, *url.fragment)
                         : walk.HasAnchor(url.path, *url.fragment);
    if (answer.found.value_or(answer.laterPage == SIZE_MAX)) return;
    TextPool& texts = walk.texts();
    fragments.push_back({groups.size(),
                         {v.link.line, WarningKind::kMissingFragment, texts.Of(v.link.value),
                          texts.Of(url.path + u" に id・name が \"" + *url.fragment +
                                   u"\" のものがありません")},
                         answer.laterPage, AnchorHash(*url.fragment)});
  }

  void OnFileDone(const Text& file, PageReading* page) {
    if (page) {
      // Judged as it was read: its warnings come in line order.
      groups.push_back({&file, std::move(*page->warnings)});
    } else {
      std::stable_sort(sheetGroup.begin(), sheetGroup.end(), ByLine);
      groups.push_back({&file, std::move(sheetGroup)});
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
  const Text folder;
  const std::vector<Text> pages;
  std::vector<WarningGroup> groups;
  std::vector<GroupedWarning> sheetGroup;  // of the style sheet being walked
  std::vector<Fragment> fragments;
  LinkWalk walk;
};

ServerCheckRun::ServerCheckRun(Text folder, std::vector<Text> pages, unsigned threads)
    : state_(std::make_shared<State>(std::move(folder), std::move(pages), threads)) {}

ServerCheckRun::~ServerCheckRun() = default;

std::unique_ptr<PageReadingHook::Reading> ServerCheckRun::Read(std::size_t, const Text& pageName,
                                                               const PageText& page) noexcept {
  std::unique_ptr<PageReading> reading(new (std::nothrow) PageReading);
  if (reading) state_->walk.Read(pageName, &page, *reading);
  return reading;  // none: passed over, as a reading that does not fit in memory
}

void ServerCheckRun::Take(std::size_t index, const Text&, Reading& reading) {
  state_->walk.Walk(index, static_cast<PageReading&>(reading));
}

ServerWarningGroups ServerCheckRun::Finish() {
  state_->walk.Run(state_->walk.nextPage());
  // The texts are the walk's: they stay with it.
  return {state_->Warnings(), state_};
}

std::vector<ServerWarning> CheckForServer(const Text& folder, const std::vector<Text>& pages,
                                          unsigned threads) {
  return ServerCheckRun(folder, pages, threads).Finish().All();
}

std::vector<FileUse> FindFileUses(const Text& folder, const std::vector<Text>& pages,
                                  const std::vector<Text>& files, unsigned threads,
                                  std::vector<Text>* unreadable) {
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
      [](const Text&, PageReading*) {},
      [&](const Text& file, const Text&) {
        if (unreadable) unreadable->push_back(file);
      },
      false);
  walk.Run();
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
