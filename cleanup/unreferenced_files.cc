#include "cleanup/unreferenced_files.h"

#include <unordered_set>

namespace hlc {

bool IsPageName(TextView name) {
  const Text extension = LowerCaseText(FileExtension(name));
  return extension == u".htm" || extension == u".html";
}

std::vector<Text> ListUnreferencedFiles(const std::vector<Text>& fileList,
                                        const std::vector<Text>& linkTargets) {
  // A set answers "does some link text equal this name" exactly as a scan of
  // the list would, without one scan per file.
  const std::unordered_set<TextView> linked(linkTargets.begin(), linkTargets.end());
  std::vector<Text> unreferenced;
  const std::size_t count = fileList.size();
  for (std::size_t i = 0; i < count; ++i) {
    const Text& name = fileList[i];
    if (linked.count(name) == 0 && !IsPageName(name)) unreferenced.push_back(name);
  }
  return unreferenced;
}

}  // namespace hlc
