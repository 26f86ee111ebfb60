#include "analysis/style_sheets.h"

#include "analysis/page_text.h"
#include "platform/error.h"
#include "platform/file_system.h"

namespace hlc {
namespace {

// What the run keeps of style sheets at most, all together and of one: a
// sheet of a million "&" is read again for each link, as any sheet would be
// without the memory, rather than held for the whole run.
constexpr std::size_t kMaxKeptUnits = std::size_t{1} << 22;
constexpr std::size_t kMaxKeptUnitsOfOne = std::size_t{1} << 18;

}  // namespace

Text ExpandStyleSheet(const Text& targetFolder, TextView value, Text* failure) {
  Text sheet;
  const Text path = targetFolder + PathSeparator() + Text(value);
  try {
    sheet = LoadPageText(path).text;
  } catch (const PlatformError& e) {
    // A style sheet that cannot be read is not expanded; its link is then
    // judged like any other, so a broken one shows up as missing. One that
    // is there is told of.
    if (failure && FileIsPresent(path)) *failure = e.message();
    return {};
  }
  TextView c = sheet;
  Text joined;
  for (std::size_t amp; (amp = TextPosition(u"&", c)) > 0;) {
    const TextView piece = LeftPart(c, static_cast<std::ptrdiff_t>(amp - 1));
    c = DropLeft(c, static_cast<std::ptrdiff_t>(amp));
    joined += u"&&&";
    joined += LeftPart(piece, static_cast<std::ptrdiff_t>(TextPosition(u"#", piece)) - 1);
  }
  return joined;
}

std::shared_ptr<const Text> StyleSheets::Expansion(TextView value, StyleSheetFailures* failures) {
  std::shared_ptr<Sheet> sheet;
  {
    std::lock_guard lock(mutex_);
    auto [at, added] = sheets_.try_emplace(Text(value));
    if (added) at->second = std::make_shared<Sheet>();
    sheet = at->second;
  }
  {
    std::lock_guard reading(sheet->mutex);
    if (!sheet->read) {
      auto joined =
          std::make_shared<const Text>(ExpandStyleSheet(targetFolder_, value, &sheet->failure));
      {
        std::lock_guard lock(mutex_);
        if (joined->size() <= kMaxKeptUnitsOfOne && keptUnits_ + joined->size() <= kMaxKeptUnits) {
          keptUnits_ += joined->size();
          sheet->joined = joined;
        }
      }
      sheet->read = true;
      if (failures && !sheet->failure.empty()) failures->try_emplace(Text(value), sheet->failure);
      return joined;
    }
    if (failures && !sheet->failure.empty()) failures->try_emplace(Text(value), sheet->failure);
    if (sheet->joined) return sheet->joined;
  }
  return std::make_shared<const Text>(ExpandStyleSheet(targetFolder_, value));
}

void StyleSheets::Clear() {
  sheets_.clear();
  keptUnits_ = 0;
}

}  // namespace hlc
