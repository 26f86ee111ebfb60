// The four scans and RecordLink on arbitrary pages over the fixture site.
// The input is a page file, checked by a LinkCheckRun together with a page
// that is missing; the same input taken as a text (NULs, lone CRs and lone
// surrogates included) also goes to the scans directly. Both must file
// exactly what the plain form (fuzz/reference_rules.h) files, and the lists
// must keep their invariants: distinct linkTargets split into the three
// class lists, the missing lists parallel, every target a piece of the page
// or of a style sheet that was read.
#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "analysis/link_check.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/reference_rules.h"

namespace hlc::fuzz {
namespace {

class RecordingNotice : public MissingPageNotice {
 public:
  void Beep() override { events.push_back(u"(beep)"); }
  void ShowMissingPage(const Text& pageName, const Text& message) override {
    FUZZ_REQUIRE(message == MissingPageMessage(pageName), Printable(message));
    events.push_back(pageName);
  }
  std::vector<Text> events;
};

std::string Dump(const LinkResults& r) {
  return "linkTargets " + Printable(r.linkTargets) + "\nlinkedPages " + Printable(r.linkedPages) +
         "\nlinkedMwFiles " + Printable(r.linkedMwFiles) + "\nlinkedOtherFiles " +
         Printable(r.linkedOtherFiles) + "\nmissingTargets " + Printable(r.missingTargets) +
         "\npagesWithMissing " + Printable(r.pagesWithMissing) + "\npageCharsets " +
         Printable(r.pageCharsets);
}

void RequireSameLists(const LinkResults& got, const LinkResults& expected) {
  const bool same = got.linkTargets == expected.linkTargets &&
                    got.linkedPages == expected.linkedPages &&
                    got.linkedMwFiles == expected.linkedMwFiles &&
                    got.linkedOtherFiles == expected.linkedOtherFiles &&
                    got.missingTargets == expected.missingTargets &&
                    got.pagesWithMissing == expected.pagesWithMissing &&
                    got.pageCharsets == expected.pageCharsets;
  FUZZ_REQUIRE(same, "engine:\n" + Dump(got) + "\nplain form:\n" + Dump(expected));
}

// A piece of the page, or of a style sheet's text after at most two "&":
// the split at "&&&" can join up to two "&" that end an href value to the
// first name of the sheet's list.
bool IsPieceOfTheInput(TextView target, TextView pageText, const std::vector<Text>& sheets) {
  if (pageText.find(target) != TextView::npos) return true;
  for (int skip = 0; skip <= 2; ++skip) {
    for (const Text& sheet : sheets) {
      if (TextView(sheet).find(target) != TextView::npos) return true;
    }
    if (target.empty() || target[0] != u'&') return false;
    target.remove_prefix(1);
  }
  return false;
}

void CheckInvariants(const LinkResults& r, TextView pageText, const std::vector<Text>& sheets,
                     const std::vector<Text>& pageNames) {
  const std::string dump = Dump(r);
  std::unordered_set<Text> distinct(r.linkTargets.begin(), r.linkTargets.end());
  FUZZ_REQUIRE(distinct.size() == r.linkTargets.size(), dump);

  // The class lists are linkTargets cut three ways, each in its order.
  const std::vector<Text>* classes[] = {&r.linkedPages, &r.linkedMwFiles, &r.linkedOtherFiles};
  std::size_t next[3] = {0, 0, 0};
  for (const Text& target : r.linkTargets) {
    int owners = 0;
    for (int k = 0; k < 3; ++k) {
      if (next[k] < classes[k]->size() && (*classes[k])[next[k]] == target) ++next[k], ++owners;
    }
    FUZZ_REQUIRE(owners == 1, dump);
  }
  FUZZ_REQUIRE(next[0] + next[1] + next[2] == r.linkTargets.size(), dump);
  FUZZ_REQUIRE(r.linkedPages.size() + r.linkedMwFiles.size() + r.linkedOtherFiles.size() ==
                   r.linkTargets.size(),
               dump);

  FUZZ_REQUIRE(r.missingTargets.size() == r.pagesWithMissing.size(), dump);
  for (const Text& page : r.pagesWithMissing) {
    FUZZ_REQUIRE(std::find(pageNames.begin(), pageNames.end(), page) != pageNames.end(), dump);
  }
  for (const Text& label : r.pageCharsets) {
    FUZZ_REQUIRE(label == u"UTF-8" || label == u"UTF以外", dump);
  }
  for (const auto* list : {&r.linkTargets, &r.missingTargets}) {
    for (const Text& target : *list) {
      FUZZ_REQUIRE(IsPieceOfTheInput(target, pageText, sheets), Printable(target) + "\n" + dump);
    }
  }
}

}  // namespace
}  // namespace hlc::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hlc;
  using namespace hlc::fuzz;
  const FuzzSite& site = FuzzSite::Get();
  const std::string_view input = AsBytes(data, size);
  const Text page = u"in.htm";

  // A whole run: the page, a page that is not there, an unselected one, and
  // the page again (its existing targets are known by then).
  const Text pagePath = site.WritePage("in.htm", input);
  const std::vector<PageItem> pages = {
      {page, true}, {u"gone.htm", true}, {u"b.htm", false}, {page, true}};
  LinkResults got;
  RecordingNotice notice;
  LinkCheckRun run(site.folder(), got, notice);
  run.CheckSelectedPages(pages);
  LinkResults expected;
  reference::CheckRun written(site.folder(), expected);
  written.CheckSelectedPages(pages);
  RequireSameLists(got, expected);
  FUZZ_REQUIRE(notice.events == (std::vector<Text>{u"(beep)", u"gone.htm"}),
               Printable(notice.events));
  FUZZ_REQUIRE(written.missingPages() == std::vector<Text>{u"gone.htm"}, "");
  const Text loaded = LoadPageText(pagePath).text;
  CheckInvariants(got, loaded, written.sheetsRead(), {page});

  // The scans on their own, over a text that need not be in the line form.
  const Text text = TextFromFuzzBytes(input);
  LinkResults direct;
  LinkCheckRun scans(site.folder(), direct, notice);
  scans.ScanSrc(page, text);
  scans.ScanMouseOver(page, text);
  scans.ScanHref(page, text);
  scans.ScanBackground(page, text);
  LinkResults directExpected;
  reference::CheckRun directWritten(site.folder(), directExpected);
  directWritten.ScanPage(page, text);
  RequireSameLists(direct, directExpected);
  CheckInvariants(direct, text, directWritten.sheetsRead(), {page});
  return 0;
}
