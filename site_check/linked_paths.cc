/*
 * Turns one linked path into keys for LinkedPaths. An empty path, or one equal to `own`, adds
 * none; a folder adds one per index page.
 */
#include "site_check/linked_paths.h"

#include "server_check/judge_link.h"

namespace hlc {

void AddKeys(TextView path, bool isFolder, TextView own, std::vector<std::uint64_t>& keys) {
  if (path.empty() || EqualsIgnoringAsciiCase(path, own)) return;
  if (path.back() == u'/' || isFolder) {
    Text folder(path);
    if (folder.back() != u'/') folder += u'/';
    for (TextView index : kIndexPages) keys.push_back(LinkedPaths::Key(folder + Text(index)));
    return;
  }
  keys.push_back(LinkedPaths::Key(path));
}

}  // namespace hlc
