#include "analysis/link_check.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>

#include "analysis/attribute_index.h"
#include "analysis/link_resolution.h"
#include "analysis/page_text.h"
#include "analysis/presence_cache.h"
#include "analysis/parallel_pipeline.h"
#include "platform/file_system.h"

namespace hlc {

// The page whose targets are being judged, and the anchors it defines:
// answered from the page's `name="` as they come, sorted once the page asks
// for more than a few (one search answers a single anchor link faster than
// sorting). Without an index, the page's text is searched.
class JudgedPage {
 public:
  JudgedPage(TextView text, const AttributeIndex* index) : text_(text), index_(index) {}

  /// Whether `name="`, `anchor` and `"` stand in the page in this order.
  bool HasAnchor(TextView anchor) {
    if (!index_) {
      Text pattern = u"name=\"";
      pattern.append(anchor);
      pattern.push_back(u'"');
      return TextPosition(pattern, text_) > 0;
    }
    constexpr int kQueriesBeforeSorting = 8;
    if (!anchors_ && ++queries_ > kQueriesBeforeSorting) anchors_.emplace(*index_);
    if (anchors_) return anchors_->Contains(anchor);
    return PageAnchors::Contains(*index_, anchor);
  }

 private:
  TextView text_;
  const AttributeIndex* index_;
  int queries_ = 0;
  std::optional<PageAnchors> anchors_;
};

// One selected page on its way through the run: what the workers found out,
// for the calling thread to file.
struct PageCheck {
  struct Found {
    KnownTarget* entry;
    bool exists;  // for this page: anchors are the page's own
  };
  std::size_t index = 0;  // in the page list
  bool present = false;
  bool loaded = false;
  bool utf8Declared = false;
  std::vector<Found> found;  // in scan order
  StyleSheetFailures sheetFailures;  // of the sheets it links
  // A page of very many targets is not held target by target: its text
  // comes along and the filing thread scans it itself.
  std::optional<Text> text;
  std::exception_ptr failure;  // what ended the page's check, after `found`
  std::unique_ptr<PageReadingHook::Reading> hookReading;  // for the run's hook
};

// A thread's memory of the targets it met last, in front of the shared
// table: most targets of a page are named by many pages, and a hit here
// takes no lock. Each belongs to one run and one thread.
class RecentTargets {
 public:
  KnownTarget* Find(TextView target, std::uint64_t hash) const {
    const Slot& slot = slots_[hash & (kSlots - 1)];
    if (slot.entry != nullptr && slot.hash == hash && slot.entry->text() == target) return slot.entry;
    return nullptr;
  }
  void Remember(std::uint64_t hash, KnownTarget* entry) { slots_[hash & (kSlots - 1)] = {hash, entry}; }

 private:
  static constexpr std::size_t kSlots = 512;
  struct Slot {
    std::uint64_t hash = 0;
    KnownTarget* entry = nullptr;
  };
  std::vector<Slot> slots_ = std::vector<Slot>(kSlots);
};

namespace {

constexpr TextView kQuote = u"\"";

// More targets than this in one page: the page is scanned by the filing
// thread, so a page of millions of links costs no more than its text.
constexpr std::size_t kMaxFoundPerPage = std::size_t{1} << 16;

// Which RecentTargets this thread uses, for which run. Plain data: the
// runs own the caches, so nothing thread-local is destroyed when a worker
// ends (thread-local destructors are a weak spot of the mingw runtime).
struct ThreadRecent {
  std::uint64_t run = 0;
  RecentTargets* cache = nullptr;
};
thread_local ThreadRecent threadRecent;

// Tells the runs apart; 0 is no run.
std::atomic<std::uint64_t> lastRun{0};

// The next position of a one-character text at or after an offset that only
// grows. Remembers the last answer, so a scan that asks again and again for a
// character the rest of the page lacks looks through the page once.
class NextOccurrence {
 public:
  NextOccurrence(TextView text, char16_t c) : text_(text), c_(c) {}

  /// As TextPosition of the character in DropLeft(text, from), but counted
  /// from the start of the text; 0 when there is none.
  std::size_t From(std::size_t from) {
    if (!searched_ || from > found_) {
      found_ = FindUnit(text_, c_, from);
      searched_ = true;
    }
    return found_ == TextView::npos ? 0 : found_ + 1;
  }

 private:
  TextView text_;
  char16_t c_;
  bool searched_ = false;
  std::size_t found_ = 0;  // npos once the rest of the text has none
};

// The scans hand every target they cut out to `take`, at once and in the
// order found; `take` gives false to stop the scan, which then gives false.
//
// The working text W of each scan is pageText from offset `w` on; cutting
// W's front is moving `w`. Positions count from 1 over the whole page text.
template <typename Take>
bool ScanQuotedAttribute(LinkAttribute attribute, TextView pageText,
                         const AttributeIndex* index, Take& take) {
  AttributeCursor next(attribute, pageText, index);
  const std::size_t length = AttributeText(attribute).size();
  std::size_t w = 0;
  for (std::size_t p; (p = next.From(w)) > 0;) {
    w = p - 1 + length;
    const std::size_t q = TextPositionFrom(kQuote, pageText, w);
    if (q == 0) return take(TextView());  // one empty target; no attribute text is left
    const TextView target = pageText.substr(w, q - 1 - w);
    w = q;
    if (!take(target)) return false;
  }
  return true;
}

template <typename Take>
bool ScanMouseOverTargets(TextView pageText, const AttributeIndex* index, Take& take) {
  NextOccurrence comma(pageText, u',');
  NextOccurrence apostrophe(pageText, u'\'');
  AttributeCursor next(LinkAttribute::kMouseOver, pageText, index);
  const std::size_t length = AttributeText(LinkAttribute::kMouseOver).size();
  std::size_t w = 0;
  for (std::size_t p; (p = next.From(w)) > 0;) {
    w = p - 1 + length;
    if (std::size_t c = comma.From(w); c > 0) w = c;
    if (std::size_t a = apostrophe.From(w); a > 0) w = a;
    // W is not cut behind the target: the next pass starts after the
    // opening apostrophe.
    const std::size_t close = apostrophe.From(w);
    if (!take(close > 0 ? pageText.substr(w, close - 1 - w) : TextView())) return false;
  }
  return true;
}

// The targets of one href value: the value with "&&&" appended, split at
// every "&&&". The closing "&&&" is appended for real only when the value
// ends in "&", the one case where it can take part in an earlier match.
template <typename Take>
bool SplitHrefValue(TextView value, Take& take) {
  Text closed;
  const bool closedForReal = !value.empty() && value.back() == u'&';
  if (closedForReal) {
    closed.reserve(value.size() + 3);
    closed.assign(value);
    closed += u"&&&";
    value = closed;
  }
  auto takePiece = [&](TextView target) {
    if (TextPosition(u"..", target) > 0 && TextPosition(u"../", target) == 0) {
      target = DropLeft(target, 2);
    }
    return take(target);
  };
  std::size_t v = 0;
  for (std::size_t t; (t = TextPositionFrom(u"&&&", value, v)) > 0;) {
    if (!takePiece(value.substr(v, t - 1 - v))) return false;
    v = t + 2;
  }
  return closedForReal || takePiece(value.substr(v));
}

template <typename Take>
bool ScanHrefTargets(TextView pageText, const AttributeIndex* index, StyleSheets& sheets,
                     StyleSheetFailures& failures, Take& take) {
  AttributeCursor next(LinkAttribute::kHref, pageText, index);
  const std::size_t length = AttributeText(LinkAttribute::kHref).size();
  std::size_t w = 0;
  for (std::size_t p; (p = next.From(w)) > 0;) {
    w = p - 1 + length;
    const std::size_t q = TextPositionFrom(kQuote, pageText, w);
    TextView value;
    if (q > 0) {
      value = pageText.substr(w, q - 1 - w);
      w = q;
    }
    Text expanded;
    if (TextPosition(u".css", FileExtension(value)) > 0) {
      const std::shared_ptr<const Text> joined = sheets.Expansion(value, &failures);
      if (!joined->empty()) {
        expanded.reserve(value.size() + joined->size());
        expanded.assign(value);
        expanded += *joined;
        value = expanded;
      }
    }
    if (std::size_t cut = TextPosition(u"###", value); cut > 0) value = value.substr(0, cut - 1);
    if (!SplitHrefValue(value, take)) return false;
    if (q == 0) break;  // no closing quote: no attribute text is left
  }
  return true;
}

// The four scans in their order.
template <typename Take>
bool ScanPage(TextView pageText, const AttributeIndex* index, StyleSheets& sheets,
              StyleSheetFailures& failures, Take& take) {
  return ScanQuotedAttribute(LinkAttribute::kSrc, pageText, index, take) &&
         ScanMouseOverTargets(pageText, index, take) &&
         ScanHrefTargets(pageText, index, sheets, failures, take) &&
         ScanQuotedAttribute(LinkAttribute::kBackground, pageText, index, take);
}

}  // namespace

void LinkResults::Clear() {
  linkTargets.clear();
  missingTargets.clear();
  pagesWithMissing.clear();
  linkedPages.clear();
  linkedOtherFiles.clear();
  linkedMwFiles.clear();
  pageCharsets.clear();
}

Text MissingPageMessage(const Text& pageName) { return pageName + u"がありません。"; }

LinkCheckRun::LinkCheckRun(Text targetFolder, LinkResults& results, MissingPageNotice& notice,
                           unsigned jobs)
    : targetFolder_(std::move(targetFolder)),
      results_(results),
      notice_(notice),
      jobs_(jobs > 0 ? jobs : HardwareThreads()),
      styleSheets_(targetFolder_) {}

LinkCheckRun::~LinkCheckRun() = default;

void LinkCheckRun::CheckSelectedPages(const std::vector<PageItem>& pages) {
  results_.Clear();
  knownTargets_.Clear();
  styleSheets_.Clear();
  sheetFailures_.clear();
  run_ = ++lastRun;
  // What the run knows of targets and style sheets goes with its end: it
  // is as large again as the lists, and a later run starts afresh anyway.
  struct Forget {
    LinkCheckRun& run;
    ~Forget() {
      run.knownTargets_.Clear();
      run.styleSheets_.Clear();
      run.recent_.clear();
      run.run_ = 0;
    }
  } forget{*this};
  const std::size_t count = pages.size();
  const auto selected = static_cast<std::size_t>(
      std::count_if(pages.begin(), pages.end(), [](const PageItem& p) { return p.selected; }));
  const auto threads = static_cast<unsigned>(std::min<std::size_t>(jobs_, selected));
  std::size_t next = 0;
  // Set on the calling thread when the pulse ends the run; the input stops
  // and the pages in flight are neither read nor filed.
  std::atomic<bool> ended{false};
  // Four pages per thread keep every thread busy while the calling one
  // files, and bound what waits to be filed. A page's text is held only
  // while it is being worked on, or for a page of very many targets. Pages
  // that a hook reads too take longer, and their times vary more: sixteen
  // pages per thread keep the threads from waiting on a slow one.
  const std::size_t pagesPerThread = hook_ != nullptr ? 16 : 4;
  ParallelPipeline<PageCheck>(
      pagesPerThread * std::size_t{threads}, threads,
      [&](FlowControl& flow) {
        PageCheck check;
        while (next < count && !pages[next].selected) ++next;
        if (next == count || ended.load(std::memory_order_relaxed)) {
          flow.Stop();
        } else {
          check.index = next++;
        }
        return check;
      },
      [&](PageCheck& check) {
        if (!ended.load(std::memory_order_relaxed)) Examine(pages[check.index].name, check, hook_);
      },
      [&](PageCheck& check) {
        if (ended.load(std::memory_order_relaxed)) return;
        File(pages[check.index].name, check);
        if (check.hookReading) {
          hook_->Take(check.index, pages[check.index].name, *check.hookReading);
        }
        if (pulse_ != nullptr && !pulse_->KeepGoing()) ended.store(true, std::memory_order_relaxed);
      });
}

void LinkCheckRun::CheckPageLinks(const Text& pageName) {
  PageCheck check;
  Examine(pageName, check, nullptr);
  File(pageName, check);
}

void LinkCheckRun::Examine(const Text& pageName, PageCheck& check, PageReadingHook* hook) {
  try {
    const Text path = targetFolder_ + PathSeparator() + pageName;
    if (!FileIsPresent(path)) return;
    check.present = true;
    PageText page = LoadPageText(path);
    check.loaded = true;
    check.utf8Declared = page.utf8Declared;
    bool tooMany = false;
    {
      const AttributeIndex index(page.text);
      JudgedPage links(page.text, &index);
      auto take = [&](TextView target) {
        if (check.found.size() == kMaxFoundPerPage) return false;
        bool exists = false;
        KnownTarget& entry = Judged(target, links, exists);
        check.found.push_back({&entry, exists});
        return true;
      };
      tooMany = !ScanPage(page.text, &index, styleSheets_, check.sheetFailures, take);
    }
    if (hook != nullptr) check.hookReading = hook->Read(check.index, pageName, page);
    if (tooMany) {
      std::vector<PageCheck::Found>().swap(check.found);
      check.text = std::move(page.text);
    }
  } catch (...) {
    check.failure = std::current_exception();
  }
}

void LinkCheckRun::File(const Text& pageName, PageCheck& check) {
  if (check.present) {
    if (check.loaded) results_.pageCharsets.push_back(check.utf8Declared ? u"UTF-8" : u"UTF以外");
    for (const PageCheck::Found& found : check.found) FileTarget(pageName, *found.entry, found.exists);
    sheetFailures_.merge(check.sheetFailures);
    if (check.text) {
      const Text& text = *check.text;
      const AttributeIndex index(text);
      JudgedPage links(text, &index);
      auto take = [&](TextView target) {
        bool exists = false;
        KnownTarget& entry = Judged(target, links, exists);
        FileTarget(pageName, entry, exists);
        return true;
      };
      ScanPage(text, &index, styleSheets_, sheetFailures_, take);
    }
  } else if (!check.failure) {
    notice_.Beep();
    notice_.ShowMissingPage(pageName, MissingPageMessage(pageName));
  }
  if (check.failure) std::rethrow_exception(check.failure);
}

RecentTargets* LinkCheckRun::Recent() {
  if (run_ == 0) return nullptr;
  if (threadRecent.run != run_) {
    std::lock_guard lock(recentMutex_);
    threadRecent = {run_, &recent_.emplace_front()};
  }
  return threadRecent.cache;
}

KnownTarget& LinkCheckRun::Judged(TextView target, JudgedPage& page, bool& exists) {
  const std::uint64_t hash = KnownTargets::Hash(target);
  RecentTargets* recent = Recent();
  KnownTarget* entry = recent != nullptr ? recent->Find(target, hash) : nullptr;
  if (entry == nullptr) {
    entry = knownTargets_.Find(target, hash);
    if (entry != nullptr && recent != nullptr) recent->Remember(hash, entry);
  }
  if (entry == nullptr) {
    const TargetTest test = ChooseTargetTest(targetFolder_, target);
    bool present = false;
    if (test.kind != TargetTest::Kind::kAnchor) {
      const bool folder = test.kind == TargetTest::Kind::kFolder;
      present = presence_ ? presence_->Present(test.subject, folder)
                          : folder ? FolderIsPresent(test.subject) : FileIsPresent(test.subject);
    }
    entry = &knownTargets_.Add(target, hash, test.kind, present);
    if (recent != nullptr) recent->Remember(hash, entry);
    exists = test.kind == TargetTest::Kind::kAnchor ? page.HasAnchor(test.subject) : present;
    return *entry;
  }
  if (entry->kind == TargetTest::Kind::kAnchor) {
    // Anchors belong to the page that names them; the name is worked out
    // again rather than kept for every target.
    exists = page.HasAnchor(ChooseTargetTest(targetFolder_, target).subject);
  } else {
    exists = entry->present;
  }
  return *entry;
}

void LinkCheckRun::FileTarget(const Text& pageName, KnownTarget& entry, bool exists) {
  const TextView target = entry.text();
  if (!exists) {
    results_.missingTargets.emplace_back(target);
    results_.pagesWithMissing.push_back(pageName);
    return;
  }
  if (entry.filed) return;
  entry.filed = true;
  results_.linkTargets.emplace_back(target);
  const TextView extension = FileExtension(target);
  if (TextPosition(u".htm", extension) > 0) {
    results_.linkedPages.emplace_back(target);
  } else if (TextPosition(u".mw", extension) > 0) {
    results_.linkedMwFiles.emplace_back(target);
  } else {
    results_.linkedOtherFiles.emplace_back(target);
  }
}

// The scans and RecordLink called one by one, over any text: nothing is
// known of that text beforehand, so its attributes are searched for.
template <typename Scan>
void LinkCheckRun::ScanAlone(const Text& pageName, TextView pageText, Scan scan) {
  JudgedPage links(pageText, nullptr);
  auto take = [&](TextView target) {
    bool exists = false;
    KnownTarget& entry = Judged(target, links, exists);
    FileTarget(pageName, entry, exists);
    return true;
  };
  scan(take);
}

void LinkCheckRun::ScanSrc(const Text& pageName, TextView pageText) {
  ScanAlone(pageName, pageText, [&](auto& take) {
    ScanQuotedAttribute(LinkAttribute::kSrc, pageText, nullptr, take);
  });
}

void LinkCheckRun::ScanMouseOver(const Text& pageName, TextView pageText) {
  ScanAlone(pageName, pageText,
            [&](auto& take) { ScanMouseOverTargets(pageText, nullptr, take); });
}

void LinkCheckRun::ScanHref(const Text& pageName, TextView pageText) {
  ScanAlone(pageName, pageText, [&](auto& take) {
    ScanHrefTargets(pageText, nullptr, styleSheets_, sheetFailures_, take);
  });
}

void LinkCheckRun::ScanBackground(const Text& pageName, TextView pageText) {
  ScanAlone(pageName, pageText, [&](auto& take) {
    ScanQuotedAttribute(LinkAttribute::kBackground, pageText, nullptr, take);
  });
}

void LinkCheckRun::RecordLink(const Text& pageName, TextView pageText, TextView target) {
  ScanAlone(pageName, pageText, [&](auto& take) { take(target); });
}

std::vector<Text> LinkCheckRun::UnreadableStyleSheets() const {
  std::vector<Text> messages;
  messages.reserve(sheetFailures_.size());
  for (const auto& [value, message] : sheetFailures_) messages.push_back(message);
  return messages;
}

Text LinkCheckRun::ExpandStyleSheet(TextView value) {
  return hlc::ExpandStyleSheet(targetFolder_, value);
}

}  // namespace hlc
