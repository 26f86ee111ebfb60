#include "server_check/warning_text.h"

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_map>

#include "platform/file_system.h"

namespace hlc {
namespace {

// A line of places is cut before it grows past this many columns, a wide
// character taking two, as a terminal shows it.
constexpr std::size_t kLineColumns = 78;

bool IsWide(char16_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6);
}

std::size_t Columns(TextView text) {
  std::size_t columns = 0;
  for (char16_t c : text) {
    if (c >= 0xDC00 && c <= 0xDFFF) continue;  // the second half of a pair
    columns += IsWide(c) ? 2 : 1;
  }
  return columns;
}

Text Number(std::size_t n) { return TextFromUtf8(std::to_string(n)); }

TextView KindName(WarningKind kind) {
  switch (kind) {
    case WarningKind::kMissingOnServer: return u"サーバーに無い";
    case WarningKind::kLocalPath: return u"サーバーで通じない書き方";
    case WarningKind::kMissingFragment: return u"アンカー無し";
    case WarningKind::kNotReadByCheck: return u"通常の調査が読まない";
    case WarningKind::kCharset: return u"文字コード";
    case WarningKind::kExternal: return u"外部リンク";
    case WarningKind::kUnreadable: return u"読めない";
  }
  return u"";
}

// One piece of a line of places, with what joins it to the piece before
// on the same line, and the number of places it stands for.
struct Piece {
  TextView joint;
  Text text;
  std::size_t places = 1;
};

// The places of one warning as pieces: page after page in the order first
// met, each page's lines in order and each once ("a.htm 3, 7 行目"); a
// place of line 0, the page as a whole, is the page's name alone.
std::vector<Piece> PiecesOf(const std::vector<WarningUse>& uses) {
  std::vector<TextView> pages;
  std::unordered_map<TextView, std::vector<int>> lines;
  for (const WarningUse& use : uses) {
    auto [it, added] = lines.try_emplace(use.page);
    if (added) pages.push_back(use.page);
    it->second.push_back(use.line);
  }
  std::vector<Piece> pieces;
  for (TextView page : pages) {
    std::vector<int>& numbers = lines[page];
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    const Text shown = ShownName(page);
    std::size_t first = 0;
    if (numbers.front() <= 0) {
      pieces.push_back({u"、", shown});
      first = 1;
    }
    for (std::size_t i = first; i < numbers.size(); ++i) {
      Piece piece{i == first ? TextView(u"、") : TextView(u", "),
                  (i == first ? shown + u" " : Text()) + Number(static_cast<std::size_t>(numbers[i]))};
      if (i + 1 == numbers.size()) piece.text += u" 行目";
      pieces.push_back(std::move(piece));
    }
  }
  return pieces;
}

}  // namespace

void AppendPlaces(const std::vector<WarningUse>& uses, TextView indent, std::size_t lineLimit,
                  Text& out) {
  const std::vector<Piece> pieces = PiecesOf(uses);
  std::size_t lines = 0;
  Text line;
  std::size_t columns = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Piece& piece = pieces[i];
    const std::size_t width = Columns(piece.text);
    if (!line.empty() && columns + Columns(piece.joint) + width > kLineColumns) {
      // The joint ends the line, so that it reads as going on.
      Text joint(piece.joint);
      while (!joint.empty() && joint.back() == u' ') joint.pop_back();
      out += indent, out += line, out += joint, out += u'\n';
      line.clear();
      if (++lines == lineLimit) {
        std::size_t rest = 0;
        for (std::size_t j = i; j < pieces.size(); ++j) rest += pieces[j].places;
        out += indent, out += u"ほか " + Number(rest) + u" 件\n";
        return;
      }
    }
    if (line.empty()) {
      columns = Columns(indent) + width;
    } else {
      line += piece.joint;
      columns += Columns(piece.joint) + width;
    }
    line += piece.text;
  }
  if (!line.empty()) out += indent, out += line, out += u'\n';
}

namespace {

std::size_t CountUses(std::span<const TargetWarnings> groups, bool external) {
  std::size_t count = 0;
  for (const TargetWarnings& g : groups) {
    if ((g.kind == WarningKind::kExternal) == external) count += g.uses.size();
  }
  return count;
}

struct GroupKey {
  WarningKind kind;
  TextView target, detail;
  bool operator==(const GroupKey&) const = default;
};

struct GroupKeyHash {
  std::size_t operator()(const GroupKey& k) const {
    const std::hash<TextView> hash;
    return hash(k.target) * 31 + hash(k.detail) * 7 + static_cast<std::size_t>(k.kind);
  }
};

}  // namespace

void AppendWarningPlaces(const std::vector<WarningUse>& uses, TextView indent,
                         std::size_t lineLimit, Text& out) {
  AppendPlaces(uses, indent, lineLimit, out);
}

std::vector<TargetWarnings> GroupByTarget(const std::vector<WarningGroup>& groups) {
  std::vector<TargetWarnings> out;
  std::unordered_map<GroupKey, std::size_t, GroupKeyHash> index;
  for (const WarningGroup& group : groups) {
    for (const GroupedWarning& w : group.warnings) {
      auto [it, added] = index.try_emplace(GroupKey{w.kind, *w.target, *w.detail}, out.size());
      if (added) out.push_back({w.kind, *w.target, *w.detail, {}});
      out[it->second].uses.push_back({*group.file, w.line});
    }
  }
  return out;
}

Text WarningsByTargetText(std::span<const TargetWarnings> groups, std::size_t lineLimit,
                          bool listExternal) {
  Text out;
  for (const bool external : {false, true}) {
    if (external && !listExternal) break;
    out += u"\n";
    out += external ? u"外部リンク (調べていません)" : u"サーバーから見た警告";
    out += u" (" + Number(CountUses(groups, external)) + u")\n";
    // Each target once, where it first occurs, with all of its warnings.
    std::vector<std::vector<const TargetWarnings*>> entries;
    std::unordered_map<TextView, std::size_t> byTarget;
    for (const TargetWarnings& g : groups) {
      if ((g.kind == WarningKind::kExternal) != external) continue;
      if (g.target.empty()) {
        entries.push_back({&g});  // of the page itself: an entry of its own
        continue;
      }
      auto [it, added] = byTarget.try_emplace(g.target, entries.size());
      if (added) entries.emplace_back();
      entries[it->second].push_back(&g);
    }
    for (const std::vector<const TargetWarnings*>& entry : entries) {
      const TargetWarnings& first = *entry.front();
      if (external) {
        out += u"  " + ShownName(first.target) + u"\n";
        AppendPlaces(first.uses, u"    ", lineLimit, out);
        continue;
      }
      const bool ofPage = first.target.empty();
      if (!ofPage) out += u"  " + ShownName(first.target) + u"\n";
      const TextView indent = ofPage ? u"  " : u"    ";
      for (const TargetWarnings* g : entry) {
        out += indent, out += u"[", out += KindName(g->kind), out += u"] ";
        out += ShownName(g->detail) + u"\n";
        AppendPlaces(g->uses, ofPage ? u"    " : u"      ", lineLimit, out);
      }
    }
  }
  return out;
}

}  // namespace hlc
