/*
 * Turns the finished report of a whole site into JSON or plain text and into the exit status. JSON
 * lists go through one row writer that encodes blocks on several threads and writes them in order;
 * plain text is built on one thread with the helpers that also word the server warnings and the
 * external links. SiteExternalLinks picks the links to other sites out of the report, and the
 * results of checking them reach the writers and the status as a pointer, null when there was no
 * such check. The report is only read, and nothing is kept between calls.
 */
#include "cli/site_report.h"

#include <algorithm>
#include <string>
#include <vector>

#include "analysis/parallel_pipeline.h"
#include "cli/report.h"
#include "platform/file_system.h"
#include "server_check/warning_text.h"

namespace hlc::cli {
namespace {

// A target shows at most this many rows of places.
constexpr std::size_t kMaxRows = 20;

std::vector<WarningUse> WarningUses(const std::vector<SiteLinkUse>& uses) {
  std::vector<WarningUse> out;
  out.reserve(uses.size());
  for (const SiteLinkUse& use : uses) out.push_back({use.page, use.line});
  return out;
}

// The rows of a JSON list of `count` items, each put after `out` by
// `row(i, out)` and weighing `weight(i)`: blocks of about the same weight
// are put together on `threads` threads and written in order. A large site
// has tens of thousands of pages and targets, most names to encode.
template <typename Row, typename Weight>
void WriteJsonRows(std::ostream& out, std::size_t count, unsigned threads, Row row,
                   Weight weight) {
  out << '[';
  // An empty list becomes [] on one line, and the pipeline is not started for it.
  if (count == 0) {
    out << ']';
    return;
  }
  // With weight 1 per item a block holds 1024 rows; with weight 600 it holds two, since the sum is
  // tested before an item is added (0, 600, then 1200 stops). A block thus takes at least one
  // item, however heavy, and the loop always moves on.
  static constexpr std::size_t kWeightPerBlock = 1024;
  struct Block {
    std::size_t from = 0, to = 0;
    std::string text;
  };
  // Read and changed by the first stage only and without a lock, so the pipeline must run that
  // stage one call at a time.
  std::size_t next = 0;
  ParallelPipeline<Block>(
      2 * std::size_t{threads}, threads,
      [&](FlowControl& flow) {
        Block block;
        // The block returned together with Stop has from and to both 0 and no text, so it stands
        // for no rows.
        if (next == count) {
          flow.Stop();
          return block;
        }
        block.from = next;
        std::size_t weighed = 0;
        while (next < count && weighed < kWeightPerBlock) weighed += weight(next++);
        block.to = next;
        return block;
      },
      [&](Block& block) {
        for (std::size_t i = block.from; i < block.to; ++i) {
          // The index in the whole list decides on the comma, not the place in the block: only
          // item 0 goes without, so the finished blocks can be put one after another unchanged.
          // Several threads call row at once, so it may only read shared data and append to the
          // string it is given.
          block.text += i == 0 ? "\n      " : ",\n      ";
          row(i, block.text);
        }
      },
      [&](Block& block) {
        out.write(block.text.data(), static_cast<std::streamsize>(block.text.size()));
      });
  // The bracket is right only if the pipeline returns after its last block has been written.
  out << "\n    ]";
}

// Writes the key and its list but no comma after it; the caller adds that unless the entry is the
// last. The key is not escaped, so it must be a plain literal.
void WriteJsonTexts(std::ostream& out, const char* key, const std::vector<Text>& list,
                    unsigned threads) {
  out << "    \"" << key << "\": ";
  WriteJsonRows(
      out, list.size(), threads, [&](std::size_t i, std::string& to) { AppendJsonString(list[i], to); },
      [](std::size_t) { return std::size_t{1}; });
}

// Unlike the plain report, this gives every place with no limit. One use comes out as [{"page":
// "a.html", "line": 3}], no uses as [].
void AppendJsonUses(const std::vector<SiteLinkUse>& uses, std::string& out) {
  out += '[';
  for (std::size_t i = 0; i < uses.size(); ++i) {
    out += i ? ", {\"page\": " : "{\"page\": ";
    AppendJsonString(uses[i].page, out);
    out += ", \"line\": ";
    out += std::to_string(uses[i].line);
    out += '}';
  }
  out += ']';
}

// Targets with their places, one row each.
void WriteJsonTargets(std::ostream& out, const std::vector<SiteMissingTarget>& targets,
                      unsigned threads) {
  WriteJsonRows(
      out, targets.size(), threads,
      [&](std::size_t i, std::string& to) {
        to += "{\"target\": ";
        AppendJsonString(targets[i].target, to);
        to += ", \"uses\": ";
        AppendJsonUses(targets[i].uses, to);
        to += '}';
      },
      [&](std::size_t i) { return 1 + targets[i].uses.size(); });
}

// Each target once with its places, under a caption with the counts.
void WritePlainTargets(std::ostream& out, const char* caption,
                       const std::vector<SiteMissingTarget>& targets) {
  // Counts all places, also those beyond the rows shown below: targets with 3 and 1 places give 2
  // 件、4 か所.
  std::size_t places = 0;
  for (const SiteMissingTarget& m : targets) places += m.uses.size();
  out << '\n' << caption << " (" << targets.size() << " 件、" << places << " か所)\n";
  Text text;
  for (const SiteMissingTarget& m : targets) {
    text = u"  " + ShownName(m.target) + u"\n";
    AppendPlaces(WarningUses(m.uses), u"    ", kMaxRows, text);
    out << Utf8FromText(text);
  }
}

// Rows are not limited here, and an empty list still shows its caption with (0); a caller that
// wants no caption must test for that first.
void WritePlainList(std::ostream& out, const char* caption, const std::vector<Text>& list) {
  out << '\n' << caption << " (" << list.size() << ")\n";
  for (const Text& row : list) out << "  " << PrintedText(row) << '\n';
}

// Each target once with what is wrong with it and its places, as the one
// folder's report shows them.
// With the external links checked, their own report takes the place of
// the list of them unchecked.
void WritePlainServerWarnings(std::ostream& out, const std::vector<SiteWarningGroup>& groups,
                              const external::ExternalReport* external) {
  std::vector<TargetWarnings> warnings;
  warnings.reserve(groups.size());
  for (const SiteWarningGroup& g : groups) {
    warnings.push_back({g.kind, g.target, g.detail, WarningUses(g.uses)});
  }
  out << Utf8FromText(WarningsByTargetText(warnings, kMaxRows, external == nullptr));
  if (external) out << Utf8FromText(external::ExternalLinksText(*external, kMaxRows));
}

}  // namespace

// Each entry before "errors" brings its own comma and newline, and "errors" is always written last
// without one. That lets the two optional entries appear or not without breaking the JSON, so a
// new entry belongs before it.
void WriteSiteJson(const SiteReport& r, bool withServerCheck, std::ostream& out,
                   unsigned threads, const external::ExternalReport* external) {
  // 0 asks for as many threads as the hardware offers. It has to be settled here, as WriteJsonRows
  // uses the number as it is.
  if (threads == 0) threads = HardwareThreads();
  out << "{\n  \"site\": {\n";
  out << "    \"top\": " << JsonString(r.top) << ",\n";
  WriteJsonTexts(out, "folders", r.folders, threads), out << ",\n";
  out << "    \"hiddenFoldersSkipped\": " << r.hiddenFoldersSkipped << ",\n";
  WriteJsonTexts(out, "foldersOutside", r.foldersOutside, threads), out << ",\n";
  WriteJsonTexts(out, "pages", r.pages, threads), out << ",\n";
  out << "    \"stoppedShort\": " << (r.stoppedShort ? "true" : "false") << ",\n";
  out << "    \"missingTargets\": ";
  WriteJsonTargets(out, r.missingTargets, threads);
  out << ",\n";
  out << "    \"linksOutOfSite\": ";
  WriteJsonTargets(out, r.linksOutOfSite, threads);
  out << ",\n";
  WriteJsonTexts(out, "unreferencedFiles", r.unreferencedFiles, threads), out << ",\n";
  WriteJsonTexts(out, "unlinkedPages", r.unlinkedPages, threads), out << ",\n";
  if (withServerCheck) {
    out << "    \"serverWarnings\": ";
    WriteJsonRows(
        out, r.serverWarnings.size(), threads,
        [&](std::size_t i, std::string& to) {
          const SiteWarningGroup& w = r.serverWarnings[i];
          to += "{\"kind\": ";
          // The number of the enumerator goes into the output, so renumbering WarningKind would
          // change what readers of the JSON see.
          to += std::to_string(static_cast<int>(w.kind));
          to += ", \"target\": ";
          AppendJsonString(w.target, to);
          to += ", \"detail\": ";
          AppendJsonString(w.detail, to);
          to += ", \"uses\": ";
          AppendJsonUses(w.uses, to);
          to += '}';
        },
        [&](std::size_t i) { return 1 + r.serverWarnings[i].uses.size(); });
    out << ",\n";
  }
  if (external) {
    out << "    \"externalLinks\": ";
    WriteJsonRows(
        out, external->links.size(), threads,
        [&](std::size_t i, std::string& to) { AppendJsonExternalLink(external->links[i], to); },
        [&](std::size_t i) { return 1 + external->links[i].uses.size(); });
    out << ",\n";
  }
  WriteJsonTexts(out, "errors", r.errors, threads);
  out << "\n  }\n}\n";
}

// Missing targets and the two file lists are always shown, even with a count of 0, while links out
// of the site, outside folders and errors appear only when there are some.
void WriteSitePlain(const SiteReport& r, const Text& sitePath, bool withServerCheck,
                    std::ostream& out, const external::ExternalReport* external) {
  out << "サイトの一番上のフォルダ: " << PrintedText(r.top) << '\n';
  out << "アドレスのパス: " << PrintedText(sitePath) << '\n';
  out << "フォルダ " << r.folders.size();
  if (r.hiddenFoldersSkipped) out << " (隠しフォルダ " << r.hiddenFoldersSkipped << " は飛ばしました)";
  out << "、ページ " << r.pages.size() << '\n';
  if (!r.foldersOutside.empty()) {
    out << "サイトの外のフォルダへのリンク " << r.foldersOutside.size() << " (たどっていません):\n";
    for (const Text& link : r.foldersOutside) out << "  " << PrintedText(link) << '\n';
  }
  if (r.stoppedShort) out << "(ページが多すぎるため、途中までしか読んでいません)\n";

  WritePlainTargets(out, "不在ファイル", r.missingTargets);
  if (!r.linksOutOfSite.empty()) {
    WritePlainTargets(out, "サイトの外へのリンク (調べていません)", r.linksOutOfSite);
  }
  WritePlainList(out, "どのページからもリンクされていないファイル", r.unreferencedFiles);
  WritePlainList(out, "ほかのページからリンクされていないページ", r.unlinkedPages);
  // The external results are written in exactly one of the two branches: after the server warnings
  // if those are shown, otherwise by themselves.
  if (withServerCheck) {
    WritePlainServerWarnings(out, r.serverWarnings, external);
  } else if (external) {
    out << Utf8FromText(external::ExternalLinksText(*external, kMaxRows));
  }
  if (!r.errors.empty()) WritePlainList(out, "読めなかったフォルダとページ", r.errors);
}

// External links are kept among the server warnings, so the report must carry those even when they
// will not be printed. Each such group gives one link with all its places and a result that is
// still empty.
std::vector<external::ExternalLink> SiteExternalLinks(const SiteReport& report) {
  std::vector<external::ExternalLink> links;
  for (const SiteWarningGroup& g : report.serverWarnings) {
    if (g.kind == WarningKind::kExternal) links.push_back({g.target, WarningUses(g.uses), {}});
  }
  return links;
}

// Gives 2 if the site was not read completely, 1 if something is broken and 0 otherwise. Links out
// of the site, unreferenced files and unlinked pages do not count.
int SiteExitStatus(const SiteReport& r, const external::ExternalReport* external) {
  if (!r.errors.empty() || r.stoppedShort || r.cancelled) return 2;
  // A loop of its own, run before any 1 can be returned: an unreadable page anywhere in the list
  // must win over a missing target or a broken link, since the lists are then incomplete.
  for (const SiteWarningGroup& w : r.serverWarnings) {
    if (w.kind == WarningKind::kUnreadable) return 2;
  }
  if (!r.missingTargets.empty()) return 1;
  if (external && external::AnyBroken(*external)) return 1;
  for (const SiteWarningGroup& w : r.serverWarnings) {
    if (BreaksOnServer(w.kind)) return 1;
  }
  return 0;
}

}  // namespace hlc::cli
