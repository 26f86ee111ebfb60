// The link check run: for every selected page, in list order, read it, label
// its character code, cut link targets out of it with four attribute scans and
// file each target into the result lists.
//
// Results are appended to a LinkResults that the caller owns and shows; a
// failure (a page that cannot be opened) leaves the run with PlatformError
// and the lists keep what was filed up to then.
//
// Threads: pages are read, decoded, scanned and their targets judged by a
// pool of workers; the calling thread files them into the lists and tells
// the notice about missing pages, page after page in list order, so the
// lists, the notices and the place where a failure stops the run are those
// of checking one page after the other. The run's object belongs to the
// calling thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <forward_list>
#include <memory>
#include <mutex>
#include <vector>

#include "analysis/known_targets.h"
#include "analysis/style_sheets.h"
#include "platform/list_item.h"
#include "platform/text.h"

namespace hlc {

struct LinkResults {
  std::vector<Text> linkTargets;       // ListBox1: existing targets, distinct
  std::vector<Text> linkedPages;       // ListBox5
  std::vector<Text> linkedMwFiles;     // ListBox7
  std::vector<Text> linkedOtherFiles;  // ListBox6
  std::vector<Text> missingTargets;    // ListBox2: one row per occurrence
  std::vector<Text> pagesWithMissing;  // ListBox4: parallel to missingTargets
  std::vector<Text> pageCharsets;      // ListBox9: "UTF-8" or "UTF以外"

  void Clear();
};

/// How the run tells its caller about a selected page that is not there:
/// first the beep, then the message "<name>がありません。"; the run goes on when
/// ShowMissingPage returns.
class MissingPageNotice {
 public:
  virtual ~MissingPageNotice() = default;
  virtual void Beep() = 0;
  virtual void ShowMissingPage(const Text& pageName, const Text& message) = 0;
};

/// What a long run lets its caller do between pages, on the calling thread:
/// keep a window painting, or end the run early.
class RunPulse {
 public:
  virtual ~RunPulse() = default;
  /// After each page has been dealt with; false ends the run there: the
  /// pages after it are left out, and the run returns as if they had not
  /// been selected.
  virtual bool KeepGoing() = 0;
};

/// The items of a page list with their selection, in list order.
using PageItem = ListItem;

struct PageText;

/// A second reading of the pages that a run reads, done beside it so that
/// no page is loaded twice.
class PageReadingHook {
 public:
  /// What Read found in one page, handed to Take.
  struct Reading {
    virtual ~Reading() = default;
  };
  virtual ~PageReadingHook() = default;
  /// On any thread, while `page` is at hand; `index` is the page's place in
  /// the page list. A failure is the hook's own: it must not throw.
  virtual std::unique_ptr<Reading> Read(std::size_t index, const Text& pageName,
                                        const PageText& page) noexcept = 0;
  /// On the calling thread, for each page that Read gave a reading of, in
  /// list order, as the page is filed. The reading stays the run's, which
  /// lets it go afterwards on the thread that read the page.
  virtual void Take(std::size_t index, const Text& pageName, Reading& reading) = 0;
};

class JudgedPage;
class PresenceCache;
class RecentTargets;
struct PageCheck;

class LinkCheckRun {
 public:
  /// `jobs` is the number of threads that check pages, the calling one
  /// among them; 0 is as many as the machine has, 1 checks every page on
  /// the calling thread alone.
  LinkCheckRun(Text targetFolder, LinkResults& results,
               MissingPageNotice& notice, unsigned jobs = 0);
  ~LinkCheckRun();

  /// Empties the seven lists, then checks every selected page in list order.
  void CheckSelectedPages(const std::vector<PageItem>& pages);

  /// Checks one page of the folder by its listed name, on the calling thread.
  void CheckPageLinks(const Text& pageName);

  /// Lets `hook` read every page that CheckSelectedPages reads; null for
  /// none. The hook outlives the runs.
  void AlsoRead(PageReadingHook* hook) { hook_ = hook; }

  /// Calls `pulse` after each page that CheckSelectedPages files; null for
  /// none. The pulse outlives the runs.
  void PulseBetweenPages(RunPulse* pulse) { pulse_ = pulse; }

  /// Takes the presence of targets' files and folders from `cache`, which
  /// other runs share, rather than testing each anew; null for none. The
  /// cache outlives the runs.
  void SharePresenceTests(PresenceCache* cache) { presence_ = cache; }

  // The four scans; each hands every target it cuts out to RecordLink.
  void ScanSrc(const Text& pageName, TextView pageText);
  void ScanMouseOver(const Text& pageName, TextView pageText);
  void ScanHref(const Text& pageName, TextView pageText);
  void ScanBackground(const Text& pageName, TextView pageText);

  /// The style sheet named by an href value, as "&&&"-joined names.
  Text ExpandStyleSheet(TextView value);

  /// The messages for the style sheets that the pages filed by the last
  /// CheckSelectedPages link but that could not be read (their links were
  /// judged as any), in the order of their href values.
  std::vector<Text> UnreadableStyleSheets() const;

  /// Files one target into the result lists.
  void RecordLink(const Text& pageName, TextView pageText, TextView target);

 private:
  // The stages of one page: Examine may run on any thread, File only on the
  // calling thread, in page order.
  void Examine(const Text& pageName, PageCheck& check, PageReadingHook* hook);
  void File(const Text& pageName, PageCheck& check);
  void FileTarget(const Text& pageName, KnownTarget& entry, bool exists);
  KnownTarget& Judged(TextView target, JudgedPage& page, bool& exists);
  RecentTargets* Recent();
  template <typename Scan>
  void ScanAlone(const Text& pageName, TextView pageText, Scan scan);

  Text targetFolder_;
  LinkResults& results_;
  MissingPageNotice& notice_;
  unsigned jobs_;
  PageReadingHook* hook_ = nullptr;
  RunPulse* pulse_ = nullptr;
  PresenceCache* presence_ = nullptr;
  // The run under way, while CheckSelectedPages runs; 0 otherwise.
  std::uint64_t run_ = 0;
  // Each thread's RecentTargets during the run, in a list that never
  // moves them nor frees anything before the run ends.
  std::mutex recentMutex_;
  std::forward_list<RecentTargets> recent_;
  // Each target is resolved and tested once per run, and each style sheet
  // read once: the folder is not expected to change under one run.
  KnownTargets knownTargets_;
  StyleSheets styleSheets_;
  // The sheets that could not be read, of the pages filed: a page that was
  // read ahead but never filed tells of none.
  StyleSheetFailures sheetFailures_;
};

/// "<name>がありません。"
Text MissingPageMessage(const Text& pageName);

}  // namespace hlc
