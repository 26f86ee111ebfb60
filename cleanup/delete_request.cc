/*
 * Turns the ticked rows of a file list into one NUL-separated path string and passes it to a
 * recycle bin. Two checks pick out selected rows that must not be sent, and a message builder
 * words the second. The deletion applies neither check itself, so a caller has to run them and
 * deselect those rows first.
 */
#include "cleanup/delete_request.h"

#include "platform/file_system.h"

namespace hlc {

namespace {

Text PathOf(const Text& targetFolder, const Text& name) {
  return targetFolder + PathSeparator() + name;
}

}  // namespace

Text BuildPathList(const Text& targetFolder, const std::vector<ListEntry>& entries) {
  Text list;
  for (const ListEntry& entry : entries) {
    if (!entry.selected) continue;
    list += PathOf(targetFolder, entry.name);
    list += u'\0';
  }
  // With nothing selected, this lone NUL is the whole list.
  list += u'\0';
  return list;
}

std::vector<Text> SplitPathList(TextView pathList) {
  std::vector<Text> paths;
  std::size_t start = 0;
  while (start < pathList.size()) {
    std::size_t end = pathList.find(u'\0', start);
    // For "a", NUL, "bc", NUL, NUL, start goes 0, 2, 5; the NUL found at 5 itself ends the loop.
    if (end == start) break;  // the closing NUL
    // An unterminated last path runs to the end of the text.
    if (end == TextView::npos) end = pathList.size();
    paths.emplace_back(pathList.substr(start, end - start));
    start = end + 1;
  }
  return paths;
}

std::vector<Text> SelectedFolderNames(const Text& targetFolder,
                                      const std::vector<ListEntry>& entries) {
  std::vector<Text> folders;
  for (const ListEntry& entry : entries) {
    // Looks at the disk at call time, so the answer can go stale before the deletion.
    if (entry.selected && FolderIsPresent(PathOf(targetFolder, entry.name))) {
      folders.push_back(entry.name);
    }
  }
  return folders;
}

std::vector<Text> SelectedNamesOfAnotherEntry(const std::vector<ListEntry>& entries) {
  std::vector<Text> names;
  for (const ListEntry& entry : entries) {
    if (entry.selected && PathNamesAnotherEntry(entry.name)) names.push_back(entry.name);
  }
  return names;
}

Text AnotherEntryNamesMessage(const std::vector<Text>& names) {
  const Text why = TextFromUtf8("Windows では別のファイルを指します。ごみ箱に移動しません。");
  if (names.size() == 1) {
    return TextFromUtf8("「") + ShownName(names.front()) +
           TextFromUtf8("」は「.」か空白で終わる名前なので、") + why;
  }
  Text message = TextFromUtf8("次の名前は「.」か空白で終わるので、") + why + u"\n";
  for (const Text& name : names) message += u"\n" + ShownName(name);
  return message;
}

void DeleteSelectedFiles(const Text& targetFolder, const std::vector<ListEntry>& entries,
                         RecycleBin& bin) {
  if (entries.empty()) return;
  bin.DeleteFiles(BuildPathList(targetFolder, entries));
}

}  // namespace hlc
