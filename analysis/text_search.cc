#include "analysis/text_search.h"

#include "analysis/page_text.h"
#include "platform/file_system.h"

namespace hlc {

void SearchSelectedPages(const Text& targetFolder, const std::vector<PageItem>& pages,
                         const Text& searchText, std::vector<Text>& hits) {
  hits.clear();
  const std::size_t count = pages.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (!pages[i].selected) continue;
    const PageText page = LoadPageText(targetFolder + PathSeparator() + pages[i].name);
    if (TextPosition(searchText, page.text) > 0) hits.push_back(pages[i].name);
  }
  hits.emplace_back(kSearchEndLine);
}

}  // namespace hlc
