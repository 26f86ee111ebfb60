#include "analysis/known_targets.h"

#include <functional>

namespace hlc {

KnownTarget& KnownTargets::FindOrAdd(TextView target) {
  if ((entries_.size() + 1) * 2 > slots_.size()) Grow();
  const std::uint64_t hash = std::hash<TextView>()(target);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (slot.entry == 0) {
      entries_.push_back({texts_.size(), target.size(), KnownTarget()});
      texts_.append(target);
      slot = {hash, static_cast<std::uint32_t>(entries_.size())};
      return entries_.back().known;
    }
    Entry& entry = entries_[slot.entry - 1];
    if (slot.hash == hash && TextView(texts_).substr(entry.offset, entry.length) == target) {
      return entry.known;
    }
  }
}

void KnownTargets::Clear() {
  slots_.clear();
  entries_.clear();
  texts_.clear();
}

void KnownTargets::Grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot());
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.entry == 0) continue;
    std::size_t i = slot.hash & mask;
    while (slots_[i].entry != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

}  // namespace hlc
