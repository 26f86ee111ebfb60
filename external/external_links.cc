#include "external/external_links.h"

#include <ctime>
#include <string>
#include <unordered_map>

#include "external/result_cache.h"
#include "platform/file_system.h"

namespace hlc::external {
namespace {

Text Number(std::size_t n) { return TextFromUtf8(std::to_string(n)); }

TextView KindName(LinkStatus status) {
  switch (status) {
    case LinkStatus::kOk: return u"確認済み";
    case LinkStatus::kMoved: return u"移転";
    case LinkStatus::kBroken: return u"壊れている";
    case LinkStatus::kUnreachable: return u"つながらない";
    case LinkStatus::kSlow: return u"応答が遅い";
    case LinkStatus::kFragmentMissing: return u"アンカー無し";
    case LinkStatus::kNotFetched: return u"調べていません";
    case LinkStatus::kUnchecked: return u"時間切れ";
  }
  return u"";
}

}  // namespace

std::vector<ExternalLink> ExternalLinksOf(const std::vector<WarningGroup>& groups) {
  std::vector<ExternalLink> links;
  std::unordered_map<TextView, std::size_t> index;
  for (const WarningGroup& group : groups) {
    for (const GroupedWarning& w : group.warnings) {
      if (w.kind != WarningKind::kExternal) continue;
      auto [it, added] = index.try_emplace(*w.target, links.size());
      if (added) links.push_back({*w.target, {}, {}});
      links[it->second].uses.push_back({*group.file, w.line});
    }
  }
  return links;
}

ExternalReport CheckExternalLinks(std::vector<ExternalLink> links, const ExternalOptions& options) {
  ExternalReport report;
  const std::filesystem::path folder =
      options.cacheFolder ? *options.cacheFolder : DefaultCacheFolder();
  std::optional<ResultCache> cache;
  if (!folder.empty()) {
    cache.emplace(folder);
    cache->Load();
    report.cacheDamaged = cache->damaged();
  }
  const long long now = static_cast<long long>(std::time(nullptr));
  std::vector<Text> targets;
  std::vector<std::size_t> asked;
  for (std::size_t i = 0; i < links.size(); ++i) {
    std::optional<LinkResult> known;
    if (cache && !options.recheck) known = cache->Find(links[i].target, now, options.maxAgeSeconds);
    if (known) {
      links[i].result = std::move(*known);
      ++report.fromCache;
    } else {
      targets.push_back(links[i].target);
      asked.push_back(i);
    }
  }
  std::vector<LinkResult> results = CheckLinks(targets, options.check);
  for (std::size_t j = 0; j < results.size(); ++j) {
    if (results[j].status != LinkStatus::kNotFetched) ++report.fetched;
    if (cache) cache->Put(results[j], now);
    links[asked[j]].result = std::move(results[j]);
  }
  if (cache && (!asked.empty() || report.cacheDamaged)) {
    Text error;
    if (!cache->Save(error, now - options.maxAgeSeconds)) report.cacheError = error;
  }
  report.links = std::move(links);
  return report;
}

bool AnyBroken(const ExternalReport& report) {
  for (const ExternalLink& link : report.links) {
    if (link.result.status == LinkStatus::kBroken) return true;
  }
  return false;
}

const char* StatusName(LinkStatus status) {
  switch (status) {
    case LinkStatus::kOk: return "ok";
    case LinkStatus::kMoved: return "moved";
    case LinkStatus::kBroken: return "broken";
    case LinkStatus::kUnreachable: return "unreachable";
    case LinkStatus::kSlow: return "slow";
    case LinkStatus::kFragmentMissing: return "fragmentMissing";
    case LinkStatus::kNotFetched: return "notFetched";
    case LinkStatus::kUnchecked: return "unchecked";
  }
  return "";
}

Text ExternalLinksText(const ExternalReport& report, std::size_t lineLimit) {
  std::size_t problems = 0, fetchable = 0;
  for (const ExternalLink& link : report.links) {
    if (link.result.status != LinkStatus::kNotFetched) ++fetchable;
    if (link.result.status != LinkStatus::kOk && link.result.status != LinkStatus::kNotFetched) {
      ++problems;
    }
  }
  Text out = u"\n外部リンクの確認 (" + Number(fetchable) + u" 件、うち問題 " + Number(problems) +
             u" 件; この実行で確かめた " + Number(report.fetched) + u" 件、前回までの結果 " +
             Number(report.fromCache) + u" 件)\n";
  for (const ExternalLink& link : report.links) {
    if (link.result.status == LinkStatus::kOk) continue;
    out += u"  " + ShownName(link.target) + u"\n";
    out += u"    [";
    out += KindName(link.result.status);
    out += u"] " + ShownName(link.result.detail) + u"\n";
    AppendWarningPlaces(link.uses, u"      ", lineLimit, out);
  }
  if (report.cacheDamaged) out += u"  (前回までの結果のファイルが壊れていたので作り直しました)\n";
  if (report.cacheError) out += u"  (" + ShownName(*report.cacheError) + u")\n";
  return out;
}

}  // namespace hlc::external
