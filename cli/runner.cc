#include "cli/runner.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "analysis/text_search.h"
#include "cleanup/unreferenced_files.h"
#include "cli/report.h"
#include "cli/site_runner.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/folder_listing.h"
#include "server_check/site_files.h"

namespace hlc::cli {
namespace {

constexpr char16_t kPageMask[] = u"*.htm?";

constexpr char kHelp[] =
    "使い方: htmllinkcheck-cli [--json] [--mask マスク] [--search 文字列] [--jobs N]\n"
    "                          [--server-check [--site-top フォルダ [--site-path パス]]\n"
    "                          [--external [--recheck] [--timeout 秒] [--total-timeout 秒]\n"
    "                          [--connections N] [--per-host N]]] [フォルダ]\n"
    "        htmllinkcheck-cli --site [--site-path パス] [--json] [--mask マスク] [--jobs N]\n"
    "                          [--server-check] [--external ...] [サイトの一番上のフォルダ]\n"
    "\n"
    "フォルダ (省略時は現在のフォルダ) の \"*.htm?\" のページをすべて選んでリンクを調べ、\n"
    "マスク (省略時は \"*.*\") に合うファイルのうちリンクされていないものを挙げます。\n"
    "--search を付けると、その文字列を含むページも挙げます。\n"
    "--site を付けると、フォルダから下のすべてのフォルダのページを調べ、サイト全体で\n"
    "一つの結果にまとめます (パスはそのフォルダから \"/\" 区切りで示します)。\n"
    "\n"
    "  --json          結果を一つの JSON オブジェクトで出力する\n"
    "  --mask マスク    不用ファイルを探すファイルのマスク (\";\" 区切り)\n"
    "  --search 文字列  ページの中を探す文字列 (--site とは一緒に使えません)\n"
    "  --jobs N        ページを読む並列のスレッド数 (省略時はこのプロセスが使えるプロセッサーの数)\n"
    "  --server-check  Web サーバーに置いたときに壊れるリンクなどを警告する\n"
    "                  (大文字・小文字、「\\」、#アンカー、通常のリンク調査が読まない書き方、文字コード)\n"
    "  --site          フォルダをサイトの一番上として、その下のフォルダもすべて調べる\n"
    "                  (隠しフォルダは飛ばして数だけ示し、フォルダへのシンボリックリンクは\n"
    "                  サイトの外へはたどらない)\n"
    "  --site-top フォルダ\n"
    "                  --server-check で、調べるフォルダを含むサイトの一番上のフォルダ\n"
    "                  (調べるフォルダそのものかその上)。\"/\" で始まるリンクと \"../\" のリンクを\n"
    "                  サイトの中で読み解く\n"
    "  --site-path パス サイトの一番上のフォルダが置かれるアドレスのパス (例: /shop/、省略時は /)。\n"
    "                  \"/\" で始まり \"/\" で終わる。--site か --site-top と一緒に指定する\n"
    "  --external      ほかのサイトへのリンク (http、https) をネットワークで確かめる\n"
    "                  (--server-check か --site と一緒に。結果は一日キャッシュに残る)\n"
    "  --recheck       キャッシュの結果を使わずに確かめ直す\n"
    "  --timeout 秒    一つの問い合わせを待つ時間 (省略時は 15 秒)\n"
    "  --total-timeout 秒  外部リンクの確認全体にかける時間 (省略時は 600 秒)\n"
    "  --connections N 同時に問い合わせる数 (省略時は 16)\n"
    "  --per-host N    一つのサーバーに同時に問い合わせる数 (省略時は 2)\n"
    "  --help          この説明を表示する\n"
    "  --version       バージョンを表示する (単独で指定する)\n"
    "\n"
    "終了コード: 0 不在なし、1 不在のリンク先またはページあり (--server-check では\n"
    "サーバーで壊れるものの警告も、--external では壊れた外部リンクも)、\n"
    "2 失敗、読めないフォルダやページ、または使い方の誤り\n";

// What the window's error box says when a step runs out of memory.

// Runs one step of the course of work. A failure ends that step only, as the
// window's error box would, and is kept as its message; what the step filed
// up to then stays.
template <typename Step>
void RunStep(std::optional<Text>& failure, Step step) {
  try {
    step();
  } catch (const PlatformError& e) {
    failure = e.message();
  } catch (const std::bad_alloc&) {
    failure = kOutOfMemoryMessage;
  }
}

// Missing pages reach the runner as lines on the notice stream and in the
// outcome; there is no bell to ring.
class RecordingNotice : public MissingPageNotice {
 public:
  RecordingNotice(std::vector<Text>& missing, std::ostream& notices)
      : missing_(missing), notices_(notices) {}
  void Beep() override {}
  void ShowMissingPage(const Text& pageName, const Text& message) override {
    missing_.push_back(pageName);
    notices_ << Utf8FromText(ShownName(message)) << '\n';
  }

 private:
  std::vector<Text>& missing_;
  std::ostream& notices_;
};

constexpr unsigned kMaxJobs = 4096;

// A positive count of at most kMaxJobs, in decimal digits.
bool ParseJobs(const Text& text, unsigned& jobs) {
  if (text.empty() || text.size() > 4) return false;
  unsigned n = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    n = n * 10 + (c - u'0');
  }
  if (n == 0 || n > kMaxJobs) return false;
  jobs = n;
  return true;
}

// A folder that cannot be entered or listed, by its name and the cause; the
// system's own failure when no cause shows on a second look.
PlatformError FolderError(const Text& folder, TextView what, const PlatformError& failure) {
  Text why = FolderFailureText(folder);
  if (why.empty()) why = failure.message();
  return PlatformError(u"フォルダ " + ShownName(AbsolutePath(folder)) + u" " + Text(what) +
                       u"。 " + why);
}

// The options of a site go with each other only so: the one-folder check
// knows a site's top only for its second reading, and the site's check has
// its top already.
bool SiteOptionsFit(const Options& options, Text& usageError) {
  if (options.site && options.siteTop) {
    usageError = u"--site と --site-top は一緒には指定できません (--site ではフォルダがサイトの一番上です)。";
    return false;
  }
  if (options.site && options.search) {
    usageError = u"--search は --site と一緒には指定できません。";
    return false;
  }
  if (options.siteTop && !options.serverCheck) {
    usageError = u"--site-top は --server-check と一緒に指定してください。";
    return false;
  }
  if (options.sitePath) {
    if (!options.site && !options.siteTop) {
      usageError = u"--site-path は --site か --site-top と一緒に指定してください。";
      return false;
    }
    const Text& path = *options.sitePath;
    if (path.empty() || path.front() != u'/' || path.back() != u'/' ||
        path.find_first_of(u"?#\\") != Text::npos) {
      usageError = u"--site-path には「/」で始まり「/」で終わるパスを指定してください (例: /shop/): " + path;
      return false;
    }
  }
  return true;
}

// A whole number from `low` to `high`, in decimal digits.
bool ParseCount(const Text& text, long low, long high, long& out) {
  if (text.empty() || text.size() > 6) return false;
  long n = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    n = n * 10 + (c - u'0');
  }
  if (n < low || n > high) return false;
  out = n;
  return true;
}

}  // namespace

std::optional<Options> ParseArguments(const Arguments& arguments, Text& usageError) {
  Options options;
  Text externalSetting;  // the last option that only --external takes
  const std::vector<Text>& texts = arguments.texts;
  const std::vector<Text>& names = arguments.names;
  for (std::size_t i = 0; i < texts.size() && i < names.size(); ++i) {
    // Options are plain ASCII, the same either way.
    const Text& arg = texts[i];
    auto value = [&](Text& into) {
      if (i + 1 >= texts.size()) {
        usageError = arg + u" の後に値がありません。";
        return false;
      }
      into = texts[++i];
      return true;
    };
    if (arg == u"--json") {
      options.json = true;
    } else if (arg == u"--help" || arg == u"-h") {
      options.help = true;
    } else if (arg == u"--version") {
      usageError = u"--version はほかの引数と一緒には指定できません。";
      return std::nullopt;
    } else if (arg == u"--server-check") {
      options.serverCheck = true;
    } else if (arg == u"--external") {
      options.external = true;
    } else if (arg == u"--recheck") {
      options.externalOptions.recheck = true;
    } else if (arg == u"--timeout" || arg == u"--total-timeout" || arg == u"--connections" ||
               arg == u"--per-host") {
      Text count;
      if (!value(count)) return std::nullopt;
      const bool seconds = arg == u"--timeout" || arg == u"--total-timeout";
      const long high = arg == u"--total-timeout" ? 86400 : seconds ? 3600 : arg == u"--connections" ? 64 : 16;
      long n = 0;
      if (!ParseCount(count, 1, high, n)) {
        usageError = arg + u" には 1 から " + TextFromUtf8(std::to_string(high)) +
                     u" までの整数を指定してください: " + count;
        return std::nullopt;
      }
      external::CheckSettings& check = options.externalOptions.check;
      if (arg == u"--timeout") check.requestTimeoutMs = n * 1000;
      if (arg == u"--total-timeout") check.runTimeoutMs = n * 1000;
      if (arg == u"--connections") check.maxConnections = static_cast<int>(n);
      if (arg == u"--per-host") check.maxPerHost = static_cast<int>(n);
      externalSetting = arg;
    } else if (arg == u"--mask") {
      if (!value(options.mask)) return std::nullopt;
    } else if (arg == u"--jobs") {
      Text count;
      if (!value(count)) return std::nullopt;
      if (!ParseJobs(count, options.jobs)) {
        usageError = u"--jobs には 1 から " + TextFromUtf8(std::to_string(kMaxJobs)) +
                     u" までの整数を指定してください: " + count;
        return std::nullopt;
      }
    } else if (arg == u"--site") {
      options.site = true;
    } else if (arg == u"--site-path") {
      Text path;
      if (!value(path)) return std::nullopt;
      options.sitePath = std::move(path);
    } else if (arg == u"--site-top") {
      // A folder: its name, as the folder argument's.
      Text top;
      if (!value(top)) return std::nullopt;
      options.siteTop = names[i];
    } else if (arg == u"--search") {
      Text text;
      if (!value(text)) return std::nullopt;
      options.search = std::move(text);
    } else if (arg.size() > 1 && arg[0] == u'-' && arg != u"--") {
      usageError = u"不明なオプションです: " + arg;
      return std::nullopt;
    } else if (options.folder) {
      usageError = u"フォルダは一つだけ指定できます: " + arg;
      return std::nullopt;
    } else {
      if (arg == u"--") {
        if (i + 1 >= names.size()) continue;
        options.folder = names[++i];
      } else {
        options.folder = names[i];
      }
    }
  }
  if (!SiteOptionsFit(options, usageError)) return std::nullopt;
  // The links to other sites are those that the server check reads: in one
  // folder it must be asked for, a site's walk reads them anyway.
  if (options.external && !options.serverCheck && !options.site) {
    usageError = u"--external は --server-check か --site と一緒に指定してください。";
    return std::nullopt;
  }
  if (!options.external && options.externalOptions.recheck) externalSetting = u"--recheck";
  if (!options.external && !externalSetting.empty()) {
    usageError = externalSetting + u" は --external と一緒に指定してください。";
    return std::nullopt;
  }
  return options;
}

std::optional<Options> ParseArguments(const std::vector<Text>& arguments, Text& usageError) {
  return ParseArguments(Arguments{arguments, arguments}, usageError);
}

Outcome Run(const Options& options, std::ostream& notices) {
  Outcome outcome;
  // The site's top as the system spells it once entered, so that a link on
  // the way to it (or another spelling) compares as the same folder.
  std::optional<Text> siteTop;
  if (options.siteTop) {
    const Text start = CurrentDirectory();
    try {
      ChangeCurrentDirectory(*options.siteTop);
    } catch (const PlatformError& e) {
      throw FolderError(*options.siteTop, u"(サイトの一番上) に移れません", e);
    }
    siteTop = CurrentDirectory();
    ChangeCurrentDirectory(start);
  }
  if (options.folder) {
    try {
      ChangeCurrentDirectory(*options.folder);
    } catch (const PlatformError& e) {
      throw FolderError(*options.folder, u"に移れません", e);
    }
  }
  outcome.targetFolder = CurrentDirectory();
  // A top that the folder is not in is refused before anything is read.
  if (siteTop) FolderUnderTop(outcome.targetFolder, *siteTop);
  SitePlace place;
  if (siteTop) place = {*siteTop, options.sitePath.value_or(u"/")};
  // The second reading looks each link up in the listing of the folder the
  // pages are served from: listed on a thread of its own meanwhile.
  std::unique_ptr<SiteFiles> served;
  if (options.serverCheck) {
    served = std::make_unique<SiteFiles>(ServedFolder(outcome.targetFolder, place));
    served->ListAhead();
  }
  // One reading of the folder gives the pages and the files for ③: nothing
  // that the runner does in between changes the folder.
  std::vector<std::vector<Text>> listed;
  try {
    listed = ListFolderFiles(outcome.targetFolder, std::vector<Text>{kPageMask, options.mask});
  } catch (const PlatformError& e) {
    throw FolderError(outcome.targetFolder, u"の中を読めません", e);
  }
  outcome.pages = std::move(listed[0]);
  // ③ never lists a page: they need not wait for it.
  std::erase_if(listed[1], [](const Text& name) { return IsPageName(name); });
  listed[1].shrink_to_fit();

  // The names go into the page list and come back after the last step:
  // a site's page names are held once.
  std::vector<PageItem> pages;
  pages.reserve(outcome.pages.size());
  for (Text& name : outcome.pages) pages.push_back({std::move(name), true});
  std::vector<Text>().swap(outcome.pages);

  RecordingNotice notice(outcome.missingPages, notices);
  LinkCheckRun run(outcome.targetFolder, outcome.links, notice, options.jobs);
  // The second reading takes each page from the link check as it is read.
  std::shared_ptr<ServerCheckRun> serverCheck;
  if (options.serverCheck) {
    std::vector<Text> names;
    names.reserve(pages.size());
    for (const PageItem& page : pages) names.push_back(page.name);
    serverCheck = std::make_shared<ServerCheckRun>(outcome.targetFolder, std::move(names),
                                                   options.jobs, place, nullptr,
                                                   std::move(served));
    run.AlsoRead(serverCheck.get());
  }
  RunStep(outcome.error, [&] { run.CheckSelectedPages(pages); });
  outcome.styleSheetErrors = run.UnreadableStyleSheets();
  RunStep(outcome.listingError, [&] {
    outcome.unreferencedFiles = ListUnreferencedFiles(listed[1], outcome.links.linkTargets);
  });
  if (options.search) {
    RunStep(outcome.searchError, [&] {
      SearchSelectedPages(outcome.targetFolder, pages, *options.search, outcome.searchHits,
                          options.jobs);
    });
  }
  outcome.pages.reserve(pages.size());
  for (PageItem& page : pages) outcome.pages.push_back(std::move(page.name));
  if (serverCheck) {
    outcome.serverWarnings = serverCheck->Finish();
    outcome.serverCheckState = std::move(serverCheck);
    if (options.external) {
      outcome.externalLinks = external::CheckExternalLinks(
          external::ExternalLinksOf(outcome.serverWarnings->groups), options.externalOptions);
    }
  }
  return outcome;
}

int ExitStatus(const Outcome& outcome) {
  if (outcome.error || outcome.listingError || outcome.searchError) return 2;
  if (!outcome.styleSheetErrors.empty()) return 2;
  // A page that the second reading could not read is a failure too: the
  // check is not the whole site's.
  if (outcome.serverWarnings && AnyUnreadable(outcome.serverWarnings->groups)) return 2;
  if (!outcome.links.missingTargets.empty() || !outcome.missingPages.empty()) return 1;
  if (outcome.externalLinks && external::AnyBroken(*outcome.externalLinks)) return 1;
  if (outcome.serverWarnings) {
    for (const WarningGroup& group : outcome.serverWarnings->groups) {
      for (const GroupedWarning& warning : group.warnings) {
        if (BreaksOnServer(warning.kind)) return 1;
      }
    }
  }
  return 0;
}

int RunReportingFailures(std::ostream& err, const std::function<int()>& body) {
  try {
    return body();
  } catch (const PlatformError& e) {
    err << "htmllinkcheck-cli: " << e.what() << '\n';
    return 2;
  } catch (const std::bad_alloc&) {
    // Out of memory outside the steps, or again while reporting them.
    err << "htmllinkcheck-cli: " << Utf8FromText(kOutOfMemoryMessage) << std::endl;
    return 2;
  } catch (const std::exception& e) {
    // Anything else the system refused on the way: the run ends, said so.
    err << "htmllinkcheck-cli: 処理を最後まで続けられませんでした。 " << e.what() << std::endl;
    return 2;
  }
}

int StatusAfterOutput(std::ostream& out, std::ostream& err, int status) {
  out.flush();
  if (out) return status;
  err << "htmllinkcheck-cli: 結果を書き出せません。\n";
  return 2;
}

int Main(const std::vector<Text>& arguments, std::ostream& out, std::ostream& err,
         std::unique_ptr<Outcome>* keep) {
  return Main(Arguments{arguments, arguments}, out, err, keep);
}

int Main(const Arguments& arguments, std::ostream& out, std::ostream& err,
         std::unique_ptr<Outcome>* keep) {
  // The version stands alone, as the build set it.
  if (arguments.texts.size() == 1 && arguments.texts[0] == u"--version") {
    out << "htmllinkcheck-cli " HLC_VERSION "\n";
    return StatusAfterOutput(out, err, 0);
  }
  Text usageError;
  std::optional<Options> options = ParseArguments(arguments, usageError);
  if (!options) {
    err << "htmllinkcheck-cli: " << Utf8FromText(usageError) << "\n"
        << "htmllinkcheck-cli --help で使い方を表示します。\n";
    return 2;
  }
  if (options->help) {
    out << kHelp;
    return StatusAfterOutput(out, err, 0);
  }
  if (options->site) return SiteMain(*options, out, err, keep);
  const int exitStatus = RunReportingFailures(err, [&] {
    auto results = std::make_unique<Outcome>(Run(*options, err));
    const Outcome& outcome = *results;
    const bool withSearch = options->search.has_value();
    if (options->json) {
      WriteJson(outcome, withSearch, out, options->jobs);
    } else {
      WritePlain(outcome, withSearch, out);
    }
    for (const auto* failure : {&outcome.error, &outcome.listingError, &outcome.searchError}) {
      if (*failure) err << "htmllinkcheck-cli: " << Utf8FromText(ShownName(**failure)) << '\n';
    }
    for (const Text& failure : outcome.styleSheetErrors) {
      err << "htmllinkcheck-cli: " << Utf8FromText(ShownName(failure)) << '\n';
    }
    if (outcome.serverWarnings) {
      for (const WarningGroup& group : outcome.serverWarnings->groups) {
        for (const GroupedWarning& w : group.warnings) {
          if (w.kind == WarningKind::kUnreadable) {
            err << "htmllinkcheck-cli: " << Utf8FromText(ShownName(*w.detail)) << '\n';
          }
        }
      }
    }
    if (outcome.externalLinks && outcome.externalLinks->cacheError) {
      err << "htmllinkcheck-cli: " << Utf8FromText(*outcome.externalLinks->cacheError) << '\n';
    }
    const int status = ExitStatus(outcome);
    if (keep) *keep = std::move(results);
    return status;
  });
  return StatusAfterOutput(out, err, exitStatus);
}

}  // namespace hlc::cli
