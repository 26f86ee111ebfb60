#include "analysis/text_search.h"

#include <algorithm>
#include <atomic>

#include "analysis/page_text.h"
#include "analysis/parallel_pipeline.h"
#include "platform/file_system.h"

namespace hlc {
namespace {

struct PageSearch {
  std::size_t index = 0;  // in the page list
  bool hit = false;
};

}  // namespace

void SearchSelectedPages(const Text& targetFolder, const std::vector<PageItem>& pages,
                         const Text& searchText, std::vector<Text>& hits, unsigned jobs,
                         RunPulse* pulse) {
  hits.clear();
  const std::size_t count = pages.size();
  const auto selected = static_cast<std::size_t>(
      std::count_if(pages.begin(), pages.end(), [](const PageItem& p) { return p.selected; }));
  const auto threads = static_cast<unsigned>(
      std::min<std::size_t>(jobs > 0 ? jobs : HardwareThreads(), selected));
  std::size_t next = 0;
  std::atomic<bool> ended{false};  // set when the pulse ends the search
  // Pages are read and searched on the workers; the hits are listed in page
  // order, and a page that cannot be read stops the list where it stands.
  ParallelPipeline<PageSearch>(
      4 * std::size_t{threads}, threads,
      [&](FlowControl& flow) {
        PageSearch search;
        while (next < count && !pages[next].selected) ++next;
        if (next == count || ended.load(std::memory_order_relaxed)) {
          flow.Stop();
        } else {
          search.index = next++;
        }
        return search;
      },
      [&](PageSearch& search) {
        if (ended.load(std::memory_order_relaxed)) return;
        const PageText page =
            LoadPageText(targetFolder + PathSeparator() + pages[search.index].name);
        search.hit = TextPosition(searchText, page.text) > 0;
      },
      [&](PageSearch& search) {
        if (ended.load(std::memory_order_relaxed)) return;
        if (search.hit) hits.push_back(pages[search.index].name);
        if (pulse != nullptr && !pulse->KeepGoing()) ended.store(true, std::memory_order_relaxed);
      });
  if (!ended.load(std::memory_order_relaxed)) hits.emplace_back(kSearchEndLine);
}

}  // namespace hlc
