#include "server_check/judge_link.h"

#include <algorithm>
#include <iterator>

namespace hlc {
namespace {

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

}  // namespace

bool EndsWithIgnoringCase(TextView name, TextView ending) {
  return name.size() >= ending.size() &&
         EqualsIgnoringAsciiCase(name.substr(name.size() - ending.size()), ending);
}

bool IsPagePath(TextView path) {
  return EndsWithIgnoringCase(path, u".htm") || EndsWithIgnoringCase(path, u".html");
}

bool JudgeLink(const Visit& v, TextPool& texts, std::vector<GroupedWarning>& out) {
  auto warn = [&](WarningKind kind, Text detail) {
    out.push_back({v.link.line, kind, texts.Of(v.link.value), texts.Of(std::move(detail))});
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
    case Kind::kLeavesSite:
      warn(WarningKind::kLocalPath, u"サイトの外を指しています");
      break;
    case Kind::kLocal: {
      const SiteFiles::Lookup& found = *v.found;
      if (found.otherCase) {
        warn(WarningKind::kMissingOnServer,
             url.path + u": " + *found.otherCase + u" しかありません (大文字・小文字が違います)");
      } else if (found.brokenLink == BrokenLink::kDangling) {
        warn(WarningKind::kMissingOnServer,
             url.path + u" は、リンク先の無いシンボリックリンクです");
      } else if (found.brokenLink == BrokenLink::kLoop) {
        warn(WarningKind::kMissingOnServer,
             url.path + u" は、循環するシンボリックリンクです (リンク先がありません)");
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

void JudgeCharset(const PageLinks& links, PageDecoding decoding, TextPool& texts,
                  std::vector<GroupedWarning>& out) {
  if (!links.declaredCharset) return;
  const Text& declared = *links.declaredCharset;
  const Text read = ReadingFamily(decoding);
  if (CharsetFamily(declared) == read) return;
  out.push_back({links.charsetLine, WarningKind::kCharset, texts.Of(declared),
                 texts.Of(u"charset=" + declared + u" と書かれていますが、" + read +
                          u" として読まれました")});
}

bool ByLine(const GroupedWarning& a, const GroupedWarning& b) {
  return a.line != b.line ? a.line < b.line : a.kind < b.kind;
}

}  // namespace hlc
