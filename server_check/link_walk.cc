#include "server_check/link_walk.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <iterator>
#include <new>

#include "analysis/parallel_pipeline.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/text_codec.h"
#include "server_check/style_urls.h"

namespace hlc {

std::uint64_t AnchorHash(TextView name) { return std::hash<TextView>{}(name); }

namespace {

AnchorSet AnchorHashes(const std::vector<Text>& anchors) {
  AnchorSet hashes;
  hashes.reserve(anchors.size());
  for (const Text& anchor : anchors) hashes.push_back(AnchorHash(anchor));
  std::sort(hashes.begin(), hashes.end());
  return hashes;
}

// The names that the link check's href scan takes from a style sheet it
// expands: its pieces between "&", each up to its "#".
std::vector<Text> CheckSheetNames(const Text& folder, TextView hrefValue) {
  class NoNotice : public MissingPageNotice {
    void Beep() override {}
    void ShowMissingPage(const Text&, const Text&) override {}
  } notice;
  LinkResults scratch;
  LinkCheckRun run(folder, scratch, notice);
  const Text joined = run.ExpandStyleSheet(hrefValue);
  std::vector<Text> names;
  for (std::size_t at = 0; at < joined.size();) {
    at += 3;  // "&&&"
    const std::size_t next = std::min(joined.find(u"&&&", at), joined.size());
    names.emplace_back(TextView(joined).substr(at, next - at));
    at = next;
  }
  return names;
}

// Whether a link names a style sheet of the folder, whose links are walked
// too. From the disk, a sheet is there in any letter case, and in a hidden
// folder that the server's listing leaves out.
bool IsSheet(const FoundLink& link, const ServerUrl& url, const SiteFiles::Lookup* found,
             const SiteFiles& site, bool fromDisk) {
  if (url.kind != ServerUrl::Kind::kLocal) return false;
  if (link.source != LinkSource::kStyleSheetLink &&
      !(link.source == LinkSource::kStyleUrl && EndsWithIgnoringCase(url.path, u".css"))) {
    return false;
  }
  if (found->found) return true;
  return fromDisk && (found->otherCase || FileIsPresent(site.SystemPath(url.path)));
}

// Where the sheet that IsSheet found is on disk.
const Text& SheetPath(const ServerUrl& url, const SiteFiles::Lookup* found) {
  return !found->found && found->otherCase ? *found->otherCase : url.path;
}

// `reference` resolved from `base`; from the disk, a "\" as a browser reads
// it, a "/".
ServerUrl ResolveLink(TextView base, TextView document, TextView reference,
                      const SiteAddress* address, bool fromDisk) {
  ServerUrl url = ResolveServerUrl(base, document, reference, address);
  if (fromDisk && url.kind == ServerUrl::Kind::kBackslash) {
    url = ResolveServerUrl(base, document, ReplaceEvery(reference, u"\\", u"/"), address);
  }
  return url;
}

// `links` read again from the page's bytes at `path`, in the text that
// `decode` makes of them; as they were when the file is gone since or
// `decode` makes nothing.
template <typename Decode>
void ReadAgain(const Text& path, PageLinks& links, PageLinksRoom* room, Decode decode) {
  std::optional<Text> text;
  try {
    text = decode(ReadWholeFile(path));
  } catch (const PlatformError&) {
    return;
  }
  if (text) links = ReadPageLinks(ToLineForm(*text), room);
}

// A page read in the code page that declares another character set
// ("utf-8" in small letters, "EUC-JP") is shown by a browser in that one:
// its links, `links` as the code page gave them, are read again so.
void ReadAsDeclared(const PageText& page, const Text& path, PageLinks& links, PageLinksRoom* room) {
  if (page.decoding != PageDecoding::kCodePage || !links.declaredCharset) return;
  const Text family = CharsetFamily(*links.declaredCharset);
  if (family == u"Shift_JIS") return;
  // ASCII reads the same in every set but those that shift by escapes.
  if (links.onlyAscii && !family.starts_with(u"iso-2022") && !family.starts_with(u"csiso2022")) {
    return;
  }
  // A page that declares UTF-16 and holds no byte-order mark is no UTF-16:
  // browsers take it as UTF-8.
  const TextView set = family == u"UTF-16" ? TextView(u"utf-8") : TextView(*links.declaredCharset);
  ReadAgain(path, links, room,
            [&](const std::string& bytes) { return DecodeInCharset(bytes, set); });
}

// A page read in the code page that declares UTF-8 in a way the link
// check does not take ("utf-8" in small letters) and whose bytes are
// UTF-8: a browser shows it as UTF-8, and so are its links read.
void ReadAsDeclaredUtf8(const PageText& page, const Text& path, PageLinks& links,
                        PageLinksRoom* room) {
  if (page.decoding != PageDecoding::kCodePage || !links.declaredCharset || links.onlyAscii ||
      CharsetFamily(*links.declaredCharset) != u"UTF-8") {
    return;
  }
  ReadAgain(path, links, room, [](const std::string& bytes) { return DecodeUtf8Strict(bytes); });
}

// Parses the page `name` (folder-relative), resolves its links and looks
// up the files they name.
void ReadLinks(const PageText& page, const Text& name, SiteFiles& site,
               const SiteAddress* address, bool fromDisk, PageReading& reading,
               PageLinksRoom* room = nullptr) {
  reading.decoding = page.decoding;
  reading.links = ReadPageLinksAsBrowser(page, site.SystemPath(name), room);
  if (fromDisk) {
    ReadAsDeclared(page, site.SystemPath(name), reading.links, room);
  } else {
    ReadAsDeclaredUtf8(page, site.SystemPath(name), reading.links, room);
  }
  reading.anchors = AnchorHashes(reading.links.anchors);
  const Text base = BaseOf(name, reading.links.base, address);
  // A fragment or a query alone names the base element's address, not the
  // page, when there is one.
  Text document = name;
  if (reading.links.base) {
    ServerUrl named = ResolveServerUrl(FolderOf(name), name, *reading.links.base, address);
    if (named.kind == ServerUrl::Kind::kLocal) document = std::move(named.path);
  }
  const std::size_t count = reading.links.links.size();
  reading.urls.reserve(count);
  std::vector<TextView> localPaths;
  localPaths.reserve(count);
  for (const FoundLink& link : reading.links.links) {
    const ServerUrl& url =
        reading.urls.emplace_back(ResolveLink(base, document, link.value, address, fromDisk));
    if (url.kind == ServerUrl::Kind::kLocal) localPaths.push_back(url.path);
  }
  // Looked up together: a page's links name files all over the table.
  std::vector<const SiteFiles::Lookup*> localFound(localPaths.size());
  site.FindEach(localPaths, localFound);
  reading.found.assign(count, nullptr);
  for (std::size_t l = 0, local = 0; l < count; ++l) {
    const ServerUrl& url = reading.urls[l];
    if (url.kind != ServerUrl::Kind::kLocal) continue;
    reading.found[l] = localFound[local++];
    if (IsSheet(reading.links.links[l], url, reading.found[l], site, fromDisk)) {
      reading.sheetLinks.push_back(l);
    }
  }
  reading.read = true;
}

// Judges every link of a page read, on the reading thread.
void JudgeLinks(const Text& name, PageReading& reading, SiteFiles& site, TextPool& texts,
                const Text* servedAt) {
  std::vector<GroupedWarning>& warnings = reading.warnings.emplace();
  for (std::size_t l = 0; l < reading.links.links.size(); ++l) {
    const Visit v{name,  reading.links.links[l], reading.urls[l], reading.found[l],
                  false, false,                  nullptr,         servedAt};
    if (const Text* page = JudgeLink(v, site, texts, warnings)) {
      reading.fragmentLinks.push_back(l);
      reading.fragmentTargets.push_back({SIZE_MAX, 0, page});
    }
  }
  JudgeCharset(reading.links, reading.decoding, texts, warnings);
  std::stable_sort(warnings.begin(), warnings.end(), ByLine);
  // Held to the end: no room to spare.
  warnings.shrink_to_fit();
}

// Of a page judged as it was read, the walk visits only the links with a
// fragment and those to style sheets. The others go now, on the thread that
// made them and while they are still in its cache, rather than after the
// walk, from another thread.
void KeepWalkedLinksOnly(PageReading& reading) {
  std::vector<std::size_t> kept;
  kept.reserve(reading.fragmentLinks.size() + reading.sheetLinks.size());
  std::set_union(reading.fragmentLinks.begin(), reading.fragmentLinks.end(),
                 reading.sheetLinks.begin(), reading.sheetLinks.end(), std::back_inserter(kept));
  std::vector<FoundLink> links;
  std::vector<ServerUrl> urls;
  std::vector<const SiteFiles::Lookup*> found;
  links.reserve(kept.size()), urls.reserve(kept.size()), found.reserve(kept.size());
  for (std::size_t l : kept) {
    links.push_back(std::move(reading.links.links[l]));
    urls.push_back(std::move(reading.urls[l]));
    found.push_back(reading.found[l]);
  }
  auto renumber = [&](std::vector<std::size_t>& indices) {
    for (std::size_t& l : indices) {
      l = static_cast<std::size_t>(std::lower_bound(kept.begin(), kept.end(), l) - kept.begin());
    }
  };
  renumber(reading.fragmentLinks);
  renumber(reading.sheetLinks);
  reading.links.links = std::move(links);
  reading.urls = std::move(urls);
  reading.found = std::move(found);
  std::vector<Text>().swap(reading.links.anchors);  // their hashes are kept
}

// A page that could not be read: nothing of it but why.
void LeaveUnread(PageReading& reading, const Text& why) noexcept {
  reading = PageReading();
  try {
    reading.failure = why;
  } catch (const std::exception&) {
    // No room for the text: the page still counts as not read.
  }
}

}  // namespace

LinkWalk::LinkWalk(const Text& folder, const std::vector<Text>& pages, unsigned threads,
                   VisitLink visit, FileDone fileDone, Unreadable unreadable, bool judgeAsRead,
                   const SiteAddress* site, LinkObserver* observer,
                   std::unique_ptr<SiteFiles> files)
    : folder_(folder),
      pages_(pages),
      address_(site ? std::optional<SiteAddress>(SiteAddress{SiteAddressPath(site->path)}) : std::nullopt),
      observer_(observer),
      site_(files ? std::move(files) : std::make_unique<SiteFiles>(folder)),
      threads_(threads > 0 ? threads : HardwareThreads()),
      visit_(std::move(visit)),
      fileDone_(std::move(fileDone)),
      unreadable_(std::move(unreadable)),
      judgeAsRead_(judgeAsRead),
      anchors_(pages.size()) {
  for (std::size_t i = 0; i < pages_.size(); ++i) pageIndex_.emplace(pages_[i], i);
}

void LinkWalk::Read(const Text& name, const PageText* page, PageReading& reading) noexcept {
  try {
    PageReading::ReaderShare& share = ShareOfThisThread();
    PageLinksRoom* room = &share.room;
    if (page) {
      ReadLinks(*page, name, *site_, Address(), fromDisk_, reading, room);
    } else {
      const PageText text = LoadPageText(site_->SystemPath(name));
      if (fromDisk_ && text.textAfterNul) {
        // A browser reads on past the NUL; the links there are not known.
        LeaveUnread(reading, u"ファイル " + AbsolutePath(site_->SystemPath(name)) +
                                 u" は途中に NUL 文字があり、その後ろを読めません。");
        return;
      }
      ReadLinks(text, name, *site_, Address(), fromDisk_, reading, room);
    }
    if (observer_) observer_->PageRead(name, reading);
    if (judgeAsRead_) {
      JudgeLinks(name, reading, *site_, texts_, ServedAt());
      // Found here rather than by the walk, which has every page to go
      // through on one thread.
      for (std::size_t f = 0; f < reading.fragmentLinks.size(); ++f) {
        FragmentTarget& target = reading.fragmentTargets[f];
        const auto it = pageIndex_.find(*target.path);
        target.page = it != pageIndex_.end() ? it->second : SIZE_MAX;
        target.hash = AnchorHash(*reading.urls[reading.fragmentLinks[f]].fragment);
      }
      KeepWalkedLinksOnly(reading);
    }
  } catch (const PlatformError& e) {
    LeaveUnread(reading, e.message());
  } catch (const PageParseFailure& e) {
    Text why;
    try {
      why = u"ファイル " + AbsolutePath(site_->SystemPath(name)) + u" は読めません。 " +
            e.reason() + u" ";
    } catch (const std::exception&) {
    }
    LeaveUnread(reading, why);
  } catch (const std::exception&) {
    Text why;  // left empty when even this does not fit: out of memory
    try {
      why = FileTooLargeError(AbsolutePath(site_->SystemPath(name))).message();
    } catch (const std::exception&) {
    }
    LeaveUnread(reading, why);
  }
}

void LinkWalk::Run(std::size_t first) {
  struct Item {
    std::size_t index = 0;
    PageReading reading;
  };
  std::size_t next = std::min(first, pages_.size());
  const auto threads =
      static_cast<unsigned>(std::min<std::size_t>(threads_, pages_.size() - next));
  // Loading, parsing and judging, the costly part, on every thread; the
  // walk itself in page order on this one. Four pages per thread keep the
  // threads busy and bound what waits to be walked.
  ParallelPipeline<Item>(
      4 * std::size_t{threads}, threads,
      [&](FlowControl& flow) {
        Item item;
        if (next == pages_.size() || (stop_ && stop_->load(std::memory_order_relaxed))) {
          flow.Stop();
        } else {
          item.index = next++;
        }
        return item;
      },
      [&](Item& item) { Read(pages_[item.index], nullptr, item.reading); },
      [&](Item& item) { Walk(item.index, item.reading); });
}

void LinkWalk::Walk(std::size_t i, PageReading& reading) {
  // Pages that the caller passed over (not there when it looked, or with no
  // room for their reading) are read here, in their place: each page is
  // walked, or said to be unreadable, whoever read the others.
  for (std::size_t j = nextPage_; j < i; ++j) {
    PageReading own;
    Read(pages_[j], nullptr, own);
    WalkRead(j, own);
  }
  WalkRead(i, reading);
}

void LinkWalk::WalkRead(std::size_t i, PageReading& reading) {
  walking_ = i;
  nextPage_ = i + 1;
  if (!reading.read) {
    unreadable_(pages_[i], reading.failure.empty() ? Text(kOutOfMemoryMessage) : reading.failure);
    return;
  }
  anchors_[i] = std::move(reading.anchors);
  const Text& name = pages_[i];
  if (observer_) observer_->PageWalked(i, name, reading);
  if (reading.warnings) {
    for (std::size_t f = 0; f < reading.fragmentLinks.size(); ++f) {
      const std::size_t l = reading.fragmentLinks[f];
      visit_({name, reading.links.links[l], reading.urls[l], reading.found[l], false, true,
              &reading.fragmentTargets[f], ServedAt()});
    }
  } else {
    for (std::size_t l = 0; l < reading.links.links.size(); ++l) {
      visit_({name, reading.links.links[l], reading.urls[l], reading.found[l], false, false,
              nullptr, ServedAt()});
    }
  }
  fileDone_(name, &reading);
  if (!reading.sheetLinks.empty()) {
    const Text pageFolder = FolderOf(name);
    for (std::size_t l : reading.sheetLinks) {
      WalkSheet(SheetPath(reading.urls[l], reading.found[l]), reading.links.links[l], pageFolder);
    }
  }
  // What is left of the reading goes with its pipeline item, on the thread
  // that read the page, whose memory its many small blocks came from.
}

LinkWalk::AnchorAnswer LinkWalk::HasAnchor(const FragmentTarget& target, const Text& path,
                                           TextView name) {
  if (target.page == SIZE_MAX) return HasAnchor(path, name);
  if (target.page > walking_) return {std::nullopt, target.page};
  return {HasAnchor(target.page, target.hash), SIZE_MAX};
}

LinkWalk::AnchorAnswer LinkWalk::HasAnchor(const Text& path, TextView name) {
  const std::uint64_t hash = AnchorHash(name);
  if (auto it = pageIndex_.find(path); it != pageIndex_.end()) {
    if (it->second > walking_) return {std::nullopt, it->second};
    return {HasAnchor(it->second, hash), SIZE_MAX};
  }
  auto [it, added] = otherPages_.try_emplace(path);
  if (added) {
    PageReading reading;
    try {
      ReadLinks(LoadPageText(site_->SystemPath(path)), path, *site_, Address(), fromDisk_,
                reading);
      it->second = std::move(reading.anchors);
    } catch (const std::exception&) {
      // Unknown: no warning.
    }
  }
  if (!it->second) return {};
  return {std::binary_search(it->second->begin(), it->second->end(), hash), SIZE_MAX};
}

std::optional<bool> LinkWalk::HasAnchor(std::size_t page, std::uint64_t hash) const {
  if (!anchors_[page]) return std::nullopt;
  return std::binary_search(anchors_[page]->begin(), anchors_[page]->end(), hash);
}

void LinkWalk::WalkSheet(const Text& path, const FoundLink& from, const Text& pageFolder) {
  // Depth first, each sheet before the sheets it links, in their order, as
  // a walk by calls would go; the sheets still to walk are kept here rather
  // than on the call stack, which a long chain of @import would overflow.
  // A sheet is walked once: a loop ends at the first sheet met again.
  struct Pending {
    Text path;
    FoundLink from;
  };
  std::vector<Pending> pending;
  pending.push_back({path, from});
  while (!pending.empty()) {
    Pending next = std::move(pending.back());
    pending.pop_back();
    const std::size_t before = pending.size();
    WalkOneSheet(next.path, next.from, pageFolder, [&](const Text& nestedPath, const FoundLink& link) {
      pending.push_back({nestedPath, link});
    });
    // Pushed in their order, walked in their order.
    std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(before), pending.end());
  }
}

template <typename Nested>
void LinkWalk::WalkOneSheet(const Text& path, const FoundLink& from, const Text& pageFolder,
                            Nested nested) {
  const auto [walked, first] = walkedSheets_.insert(path);
  if (!first) return;
  Text css;
  try {
    css = LoadPageText(site_->SystemPath(path)).text;
  } catch (const PlatformError& e) {
    unreadable_(*walked, e.message());
    return;
  } catch (const std::bad_alloc&) {
    unreadable_(*walked, FileTooLargeError(AbsolutePath(site_->SystemPath(path))).message());
    return;
  }
  // The link check reads a sheet only through an href it reads.
  std::vector<Text> checkNames;
  if (from.readByCheck && from.source == LinkSource::kStyleSheetLink) {
    checkNames = CheckSheetNames(
        pageFolder.empty() ? folder_
                           : site_->SystemPath(TextView(pageFolder).substr(0, pageFolder.size() - 1)),
        from.value);
  }
  const Text base = FolderOf(path);
  for (FoundLink& link : ReadStyleUrls(css)) {
    link.readByCheck =
        std::find(checkNames.begin(), checkNames.end(), link.value) != checkNames.end();
    const ServerUrl url = ResolveLink(base, path, link.value, Address(), fromDisk_);
    const SiteFiles::Lookup* found =
        url.kind == ServerUrl::Kind::kLocal ? &site_->Find(url.path) : nullptr;
    const Visit visit{path, link, url, found, true, false, nullptr, ServedAt()};
    if (observer_) observer_->SheetLink(visit);
    visit_(visit);
    if (IsSheet(link, url, found, *site_, fromDisk_)) nested(SheetPath(url, found), link);
  }
  fileDone_(*walked, nullptr);
}

PageReading::ReaderShare& LinkWalk::ShareOfThisThread() {
  PageReading::ReaderShare* share = nullptr;
  const std::thread::id thread = std::this_thread::get_id();
  {
    std::shared_lock lock(sharesMutex_);
    if (auto it = shares_.find(thread); it != shares_.end()) share = &it->second;
  }
  if (share == nullptr) {
    std::unique_lock lock(sharesMutex_);
    share = &shares_.try_emplace(thread).first->second;
  }
  return *share;
}

}  // namespace hlc
