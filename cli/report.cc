/*
 * Turns a finished Outcome into text, either as one JSON object or as a plain report. WriteJson
 * and WritePlain go through the outcome's lists in a fixed order and leave out the parts that were
 * not asked for. On the JSON side texts pass through AppendJsonString, which quotes and escapes
 * them; on the plain side the rows of the lists pass through PrintedText, which makes control
 * characters visible. The server warnings alone are put together on several threads, in blocks
 * that must reach the stream in their original order because the commas between rows depend on it.
 */
#include "cli/report.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <string>

#include "analysis/parallel_pipeline.h"
#include "platform/file_system.h"
#include "server_check/warning_text.h"

namespace hlc::cli {
namespace {

// Writes neither a comma nor a line break after the list; the caller sets those between keys. The
// key goes out unescaped, so it must be a plain literal.
void WriteJsonList(std::ostream& out, const char* key, const std::vector<Text>& list) {
  out << "  \"" << key << "\": [";
  for (std::size_t i = 0; i < list.size(); ++i) out << (i ? ", " : "") << JsonString(list[i]);
  out << "]";
}

// An absent text becomes null, a present but empty one "", so a reader can tell them apart.
void WriteJsonOptional(std::ostream& out, const char* key, const std::optional<Text>& text) {
  out << "  \"" << key << "\": " << (text ? JsonString(*text) : std::string("null"));
}

void WriteSection(std::ostream& out, const char* caption, const std::vector<Text>& list) {
  out << caption << " (" << list.size() << ")\n";
  for (const Text& row : list) out << "  " << PrintedText(row) << '\n';
}

// The rows of the warnings of `groups` after `out`; `first`: no row before.
void AppendJsonWarningRows(std::span<const WarningGroup> groups, bool first, std::string& out) {
  for (const WarningGroup& group : groups) {
    for (const GroupedWarning& w : group.warnings) {
      // The separator goes before a row, not after it, so that blocks made independently can
      // simply be joined. A group without warnings writes nothing and leaves `first` as it was.
      out += first ? "\n    " : ",\n    ";
      first = false;
      out += "{\"page\": ";
      AppendJsonString(*group.file, out);
      out += ", \"line\": ";
      out += std::to_string(w.line);
      out += ", \"kind\": ";
      // The kind goes out as its number in the enum, so renumbering WarningKind changes the output
      // for whoever reads it.
      out += std::to_string(static_cast<int>(w.kind));
      out += ", \"target\": ";
      AppendJsonString(*w.target, out);
      out += ", \"detail\": ";
      AppendJsonString(*w.detail, out);
      out += '}';
    }
  }
}

// The second reading's warnings, a key of their own after the window's lists.
// A large site has tens of thousands, most of them Japanese text to encode:
// blocks of rows are put together on `threads` threads and written in order.
void WriteJsonServerWarnings(std::ostream& out, const ServerWarningGroups& warnings,
                             unsigned threads) {
  const std::vector<WarningGroup>& groups = warnings.groups;
  out << "  \"serverWarnings\": [";
  static constexpr std::size_t kRowsPerBlock = 512;
  // One piece of work: the first callback sets the range and `first`, the second fills `text`, the
  // third writes it. Each block has its own text, so the threads that format share no buffer.
  struct Block {
    std::size_t from = 0, to = 0;  // groups
    std::size_t rows = 0;
    bool first = false;
    std::string text;
  };
  // The callback that cuts the blocks changes `next` and `rowsBefore` without a lock, so it must
  // run on one thread at a time.
  std::size_t next = 0, rowsBefore = 0, total = 0;
  for (const WarningGroup& group : groups) total += group.warnings.size();
  // Rounded up: 1000 warnings give (1000 + 511) / 512 = 2, so no more than 2 threads are used for
  // them however many were asked for.
  const auto blocks = (total + kRowsPerBlock - 1) / kRowsPerBlock;
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, blocks));
  ParallelPipeline<Block>(
      2 * std::size_t{threads}, threads,
      [&](FlowControl& flow) {
        Block block;
        if (next == groups.size()) {
          flow.Stop();
          return block;
        }
        block.from = next;
        // True as long as no row came before, so that the very first row gets no comma in front of
        // it.
        block.first = rowsBefore == 0;
        // Groups are never split, so a block may exceed 512 rows. With groups of 300, 300 and 100
        // warnings the first block takes two groups (600 rows) and the second the last one.
        while (next < groups.size() && block.rows < kRowsPerBlock) {
          block.rows += groups[next++].warnings.size();
        }
        block.to = next;
        rowsBefore += block.rows;
        return block;
      },
      [&](Block& block) {
        AppendJsonWarningRows(std::span(groups).subspan(block.from, block.to - block.from),
                              block.first, block.text);
      },
      [&](Block& block) {
        out.write(block.text.data(), static_cast<std::streamsize>(block.text.size()));
      });
  // Without a single row the bracket closes on the same line, giving "[]".
  out << (total == 0 ? "]" : "\n  ]");
}

// The links to other sites, each once with what became of it and every place.
void WriteJsonExternalLinks(std::ostream& out, const external::ExternalReport& report) {
  std::string text = "  \"externalLinks\": [";
  bool first = true;
  for (const external::ExternalLink& link : report.links) {
    text += first ? "\n    " : ",\n    ";
    first = false;
    AppendJsonExternalLink(link, text);
  }
  text += first ? "]" : "\n  ]";
  out << text;
}

}  // namespace

void AppendJsonExternalLink(const external::ExternalLink& link, std::string& text) {
  const external::LinkResult& r = link.result;
  text += "{\"target\": ";
  AppendJsonString(link.target, text);
  text += ", \"result\": \"";
  // The status name goes out between quotes as it is, so names must hold nothing that JSON would
  // need escaped.
  text += external::StatusName(r.status);
  text += "\", \"status\": " + std::to_string(r.httpStatus) + ", \"detail\": ";
  AppendJsonString(r.detail, text);
  text += ", \"newAddress\": ";
  // Here an empty text stands for no new address and becomes null, while an empty detail stays "".
  if (r.newAddress.empty()) {
    text += "null";
  } else {
    AppendJsonString(r.newAddress, text);
  }
  text += r.fromCache ? ", \"fromCache\": true" : ", \"fromCache\": false";
  text += ", \"uses\": [";
  for (std::size_t i = 0; i < link.uses.size(); ++i) {
    text += i ? ", {\"page\": " : "{\"page\": ";
    AppendJsonString(link.uses[i].page, text);
    text += ", \"line\": " + std::to_string(link.uses[i].line) + "}";
  }
  text += "]}";
}

std::string PrintedText(TextView text) {
  Text shown = ShownName(text);
  // The two ranges are the controls below the space, line breaks and tabs among them, and 0x7F to
  // 0x9F. Escaping line breaks also keeps each text on its one row.
  auto isControl = [](char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); };
  if (std::none_of(shown.begin(), shown.end(), isControl)) return Utf8FromText(shown);
  Text out;
  for (char16_t c : shown) {
    if (!isControl(c)) {
      out += c;
      continue;
    }
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    out += u"\\x";
    // Two digits are enough, as no character that gets here is above 0x9F: 0x1B gives 1 and B.
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
  }
  return Utf8FromText(out);
}

std::string JsonString(TextView text) {
  std::string out;
  AppendJsonString(text, out);
  return out;
}

void AppendJsonString(TextView original, std::string& out) {
  // Most texts need no escape and hold no lone half of a pair (as which a
  // listed name's "\" byte is kept): they go out as they are.
  if (std::none_of(original.begin(), original.end(), [](char16_t c) {
        // Valid surrogate pairs fail this test too and take the longer way, where they are told
        // apart from lone halves.
        return c < 0x20 || c == u'"' || c == u'\\' || (c >= 0xD800 && c <= 0xDFFF);
      })) {
    out += '"';
    AppendUtf8(original, out);
    out += '"';
    return;
  }
  const Text text = ShownName(original);
  out += '"';
  // Room for the longest escape: a backslash, "u", four digits and the closing zero make 7.
  char escape[8];
  std::size_t plain = 0;  // start of the run of characters that need no escape
  auto flush = [&](std::size_t end) { AppendUtf8(TextView(text).substr(plain, end - plain), out); };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // Only a high half directly followed by a low one is a pair; a high half at the very end
    // counts as lone.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      ++i;  // a pair is plain text
      continue;
    }
    if (c >= 0x20 && c != u'"' && c != u'\\' && (c < 0xD800 || c > 0xDFFF)) continue;
    // What came before goes out first, then the escape, and the next run starts behind this
    // character. For a"b the quote at 1 flushes "a", the run restarts at 2, and the flush after
    // the loop adds "b".
    flush(i);
    plain = i + 1;
    switch (c) {
      case u'"': out += "\\\""; break;
      case u'\\': out += "\\\\"; break;
      case u'\n': out += "\\n"; break;
      case u'\r': out += "\\r"; break;
      case u'\t': out += "\\t"; break;
      default:  // other controls and lone surrogates
        std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
        out += escape;
    }
  }
  flush(text.size());
  out += '"';
}

void WriteJson(const Outcome& o, bool withSearch, std::ostream& out, unsigned threads) {
  out << "{\n";
  out << "  \"targetFolder\": " << JsonString(o.targetFolder) << ",\n";
  WriteJsonList(out, "pages", o.pages), out << ",\n";
  WriteJsonList(out, "pageCharsets", o.links.pageCharsets), out << ",\n";
  WriteJsonList(out, "linkTargets", o.links.linkTargets), out << ",\n";
  WriteJsonList(out, "linkedPages", o.links.linkedPages), out << ",\n";
  WriteJsonList(out, "linkedMwFiles", o.links.linkedMwFiles), out << ",\n";
  WriteJsonList(out, "linkedOtherFiles", o.links.linkedOtherFiles), out << ",\n";
  WriteJsonList(out, "missingTargets", o.links.missingTargets), out << ",\n";
  WriteJsonList(out, "pagesWithMissing", o.links.pagesWithMissing), out << ",\n";
  WriteJsonList(out, "missingPages", o.missingPages), out << ",\n";
  WriteJsonOptional(out, "error", o.error), out << ",\n";
  // Only when there are some: an ordinary site's object stays as it was.
  if (!o.styleSheetErrors.empty()) {
    WriteJsonList(out, "styleSheetErrors", o.styleSheetErrors), out << ",\n";
  }
  // The last key that is always there, so no comma follows it. Each optional part below puts its
  // own comma in front, which keeps the object valid whichever of them are present.
  WriteJsonList(out, "unreferencedFiles", o.unreferencedFiles);
  // With a search both keys are written even when nothing was found: an empty list and a null
  // error.
  if (withSearch) {
    out << ",\n";
    WriteJsonList(out, "searchHits", o.searchHits), out << ",\n";
    WriteJsonOptional(out, "searchError", o.searchError);
  }
  if (o.serverWarnings) out << ",\n", WriteJsonServerWarnings(out, *o.serverWarnings, threads > 0 ? threads : HardwareThreads());
  if (o.externalLinks) out << ",\n", WriteJsonExternalLinks(out, *o.externalLinks);
  out << "\n}\n";
}

void WritePlain(const Outcome& o, bool withSearch, std::ostream& out) {
  out << "対象とするフォルダ: " << PrintedText(o.targetFolder) << "\n\n";
  out << "リンク元 / 文字コード (" << o.pages.size() << ")\n";
  // Character-code rows belong to the pages found present, in order.
  std::size_t charset = 0;
  for (const Text& page : o.pages) {
    bool missing = false;
    for (const Text& m : o.missingPages) missing = missing || m == page;
    out << "  " << PrintedText(page) << "  ";
    if (missing) out << "(ありません)";
    else if (charset < o.links.pageCharsets.size()) out << PrintedText(o.links.pageCharsets[charset++]);
    out << '\n';
  }
  out << '\n';
  WriteSection(out, "ＨＴＭＬへのリンク", o.links.linkedPages);
  WriteSection(out, "ＭＷ*へのリンク", o.links.linkedMwFiles);
  WriteSection(out, "その他のリンク", o.links.linkedOtherFiles);
  out << "不在ファイル / 不在ファイルを指定しているHTML (" << o.links.missingTargets.size() << ")\n";
  // The two lists are parallel: entry i of one belongs to entry i of the other, so they must have
  // the same length.
  for (std::size_t i = 0; i < o.links.missingTargets.size(); ++i) {
    out << "  " << PrintedText(o.links.missingTargets[i]) << "  <-  "
        << PrintedText(o.links.pagesWithMissing[i]) << '\n';
  }
  // The lists above hold what was found up to the failure, so the reader is told here that they
  // are incomplete.
  if (o.error) out << "  (調査は途中で止まりました: " << PrintedText(*o.error) << ")\n";
  for (const Text& failure : o.styleSheetErrors) {
    out << "  (スタイルシートを読めませんでした: " << PrintedText(failure) << ")\n";
  }
  out << '\n';
  WriteSection(out, "調査対象の中の不用ファイル", o.unreferencedFiles);
  if (withSearch) {
    out << '\n';
    WriteSection(out, "文字列のあったHTMLファイル", o.searchHits);
  }
  if (o.serverWarnings) {
    // Checked, the links to other sites come under their own caption.
    out << Utf8FromText(WarningsByTargetText(GroupByTarget(o.serverWarnings->groups), 20,
                                             !o.externalLinks));
  }
  if (o.externalLinks) out << Utf8FromText(external::ExternalLinksText(*o.externalLinks));
}

}  // namespace hlc::cli
