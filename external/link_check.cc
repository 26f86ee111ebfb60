#include "external/link_check.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <ctime>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <unordered_map>

#include "external/host_name.h"
#include "external/page_anchors.h"

namespace hlc::external {
namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

// A page read for its anchors is read this far; a longer one is judged by
// what came.
constexpr std::size_t kMaxPageBytes = 8 << 20;
// A body that only the status was wanted of is read (and dropped) this far,
// so that its connection stays open for the next request; a longer one is
// cut off, and its connection with it.
constexpr std::size_t kMaxSkippedBytes = 64 << 10;

Text Utf(std::string_view s) { return TextFromUtf8(s); }
Text Number(long n) { return TextFromUtf8(std::to_string(n)); }

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

std::string Trimmed(std::string s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  while (!s.empty() && space(s.back())) s.pop_back();
  std::size_t start = 0;
  while (start < s.size() && space(s[start])) ++start;
  return s.substr(start);
}

// The address as curl takes it: "//host" as https, and everything that a
// URL may not hold as it is written (spaces, bytes outside ASCII) escaped,
// and the host name in punycode. Empty when the host name is not one.
std::string Escaped(std::string url) {
  if (url.starts_with("//")) url = "https:" + url;
  const std::size_t authority = url.find("//") + 2;
  // A browser reads a "\\" as "/", right after the host too.
  std::size_t hostEnd = url.find_first_of("/?#\\", authority);
  if (hostEnd == std::string::npos) hostEnd = url.size();
  // [user@]host[:port]
  const std::size_t at = url.rfind('@', hostEnd);
  const std::size_t hostStart = at != std::string::npos && at >= authority ? at + 1 : authority;
  std::size_t portStart = url.find(':', hostStart);
  if (portStart == std::string::npos || portStart > hostEnd || url[hostStart] == '[') {
    portStart = hostEnd;
  }
  const std::string host = AsciiHostName(url.substr(hostStart, portStart - hostStart));
  if (host.empty() && portStart > hostStart) return {};
  std::string out = url.substr(0, hostStart) + host + url.substr(portStart, hostEnd - portStart);
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (std::size_t i = hostEnd; i < url.size(); ++i) {
    const auto c = static_cast<unsigned char>(url[i]);
    if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' ||
        c == '`' || c == '{' || c == '|' || c == '}') {
      if (c == '\\') {
        out += '/';
        continue;
      }
      out += '%', out += kHex[c >> 4], out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int FromHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecoded(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      const int hi = FromHex(s[i + 1]), lo = FromHex(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

struct CurlUrl {
  CURLU* handle = curl_url();
  ~CurlUrl() { curl_url_cleanup(handle); }
  std::string Get(CURLUPart part, unsigned flags = 0) const {
    char* text = nullptr;
    if (curl_url_get(handle, part, &text, flags) != CURLUE_OK) return {};
    std::string out(text);
    curl_free(text);
    return out;
  }
};

// The address to fetch (without its fragment), the fragment, and the host
// with its port; false when curl cannot read it as a URL.
bool SplitAddress(const std::string& url, std::string& fetch, std::string& fragment,
                  std::string& host) {
  CurlUrl u;
  if (url.empty() || !u.handle || curl_url_set(u.handle, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    return false;
  }
  fragment = u.Get(CURLUPART_FRAGMENT);
  curl_url_set(u.handle, CURLUPART_FRAGMENT, nullptr, 0);
  fetch = u.Get(CURLUPART_URL);
  host = u.Get(CURLUPART_HOST) + ":" + u.Get(CURLUPART_PORT, CURLU_DEFAULT_PORT);
  return !fetch.empty();
}

std::string HostOf(const std::string& url) {
  std::string fetch, fragment, host;
  return SplitAddress(url, fetch, fragment, host) ? host : url;
}

struct Host {
  int active = 0;
  int limit = 0;
  long intervalMs = 0;  // between the starts of its requests, once it asked for less
  Clock::time_point nextStart{};
};

// One address being fetched, for every target that names it.
struct Job {
  std::string url;  // where the next request goes
  std::string host;
  std::vector<std::size_t> targets;
  std::vector<std::string> anchors;  // per target, decoded; empty: none
  bool get = false;
  bool wantBody = false;
  int redirects = 0;
  std::set<std::string> seen;
  bool permanentSoFar = true;
  std::string movedTo;
  int retriesDone = 0;
  int waits429 = 0;
  Clock::time_point readyAt{};
  // The request in flight.
  CURL* easy = nullptr;
  curl_slist* resolve = nullptr;
  char error[CURL_ERROR_SIZE] = {};
  std::string body;
  std::size_t received = 0;
  std::string retryAfter;
  bool stopped = false;  // the body was cut off on purpose
  bool done = false;
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  Job& job = *static_cast<Job*>(user);
  const std::size_t n = size * count;
  job.received += n;
  if (job.received > (job.wantBody ? kMaxPageBytes : kMaxSkippedBytes)) {
    job.stopped = true;
    return 0;  // enough: the status is what counts
  }
  if (job.wantBody) job.body.append(data, n);
  return n;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  Job& job = *static_cast<Job*>(user);
  const std::size_t n = size * count;
  std::string_view line(data, n);
  if (line.starts_with("HTTP/")) job.retryAfter.clear();
  if (StartsWithNoCase(line, "retry-after:")) {
    job.retryAfter = Trimmed(std::string(line.substr(12)));
  }
  return n;
}

// How long a 429 asks to wait: seconds or an HTTP date; `fallback` without.
long RetryAfterMs(const std::string& value, long fallback) {
  if (value.empty()) return fallback;
  if (std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    // Beyond a few days it is bounded anyway; a long is 32 bits on Windows.
    if (value.size() > 6) return LONG_MAX / 2;
    return std::atol(value.c_str()) * 1000;
  }
  const time_t when = curl_getdate(value.c_str(), nullptr);
  if (when < 0) return fallback;
  const time_t now = time(nullptr);
  return when > now ? static_cast<long>(std::min<time_t>(when - now, 1 << 20)) * 1000 : 0;
}

Text StatusText(long code) {
  switch (code) {
    case 404: return u"ページがありません (404)";
    case 410: return u"ページは削除されています (410)";
    case 401: return u"認証が必要です (401)";
    case 403: return u"アクセスが拒否されました (403)";
    default: return u"サーバーが断りました (" + Number(code) + u")";
  }
}

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

class Checker {
 public:
  Checker(const CheckSettings& settings, std::vector<LinkResult>& results)
      : settings_(settings), results_(results) {
    GlobalInit();
    multi_ = curl_multi_init();
    curl_multi_setopt(multi_, CURLMOPT_MAX_TOTAL_CONNECTIONS, long{settings.maxConnections});
    curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, long{settings.maxPerHost});
    for (const std::string& entry : settings.resolve) resolve_ = curl_slist_append(resolve_, entry.c_str());
    userAgent_ = settings.userAgent.empty() ? DefaultUserAgent() : settings.userAgent;
  }
  ~Checker() {
    for (auto& job : jobs_) Finish(*job);
    curl_multi_cleanup(multi_);
    curl_slist_free_all(resolve_);
  }

  void Add(const std::string& fetch, std::size_t target, std::string anchor) {
    auto [it, added] = byAddress_.try_emplace(fetch, nullptr);
    if (added) {
      jobs_.push_back(std::make_unique<Job>());
      it->second = jobs_.back().get();
      it->second->url = fetch;
      it->second->host = HostOf(fetch);
      ready_.push_back(it->second);
    }
    Job& job = *it->second;
    job.targets.push_back(target);
    if (!anchor.empty()) job.get = job.wantBody = true;
    job.anchors.push_back(std::move(anchor));
  }

  void Run() {
    const Clock::time_point deadline = Clock::now() + Ms(settings_.runTimeoutMs);
    while (!ready_.empty() || !waiting_.empty() || active_ > 0) {
      Clock::time_point now = Clock::now();
      if (now >= deadline) break;
      if (settings_.cancelled && settings_.cancelled()) {
        stoppedBy_ = u"確認を中止したので確かめていません";
        break;
      }
      for (auto it = waiting_.begin(); it != waiting_.end();) {
        if ((*it)->readyAt <= now) {
          ready_.push_back(*it);
          it = waiting_.erase(it);
        } else {
          ++it;
        }
      }
      Clock::time_point wake = deadline;
      for (auto it = ready_.begin(); it != ready_.end() && active_ < settings_.maxConnections;) {
        Host& host = HostFor((*it)->host);
        if (host.active < host.limit && host.nextStart <= now) {
          Job* job = *it;
          it = ready_.erase(it);
          Start(*job, host, now);
        } else {
          if (host.active < host.limit) wake = std::min(wake, host.nextStart);
          ++it;
        }
      }
      for (Job* job : waiting_) wake = std::min(wake, job->readyAt);
      int running = 0;
      curl_multi_perform(multi_, &running);
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        Job* job = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &job);
        Completed(*job, message->data.result);
      }
      if (!ready_.empty() && active_ < settings_.maxConnections) {
        // Something may start again now that a request ended.
        bool startable = false;
        for (Job* job : ready_) {
          const Host& host = HostFor(job->host);
          startable = startable || (host.active < host.limit && host.nextStart <= Clock::now());
        }
        if (startable) continue;
      }
      now = Clock::now();
      long waitMs = 100;
      if (wake > now) {
        waitMs = std::min<long>(waitMs, std::chrono::duration_cast<Ms>(wake - now).count() + 1);
      } else {
        waitMs = 1;
      }
      if (active_ > 0 || waitMs > 0) curl_multi_poll(multi_, nullptr, 0, static_cast<int>(waitMs), nullptr);
    }
    // Time is up: what has not ended says so.
    const Text why = !stoppedBy_.empty() ? stoppedBy_
                                         : u"全体の時間 (" + Number(settings_.runTimeoutMs / 1000) +
                                               u" 秒) が過ぎたので確かめていません";
    for (auto& job : jobs_) {
      if (job->done) continue;
      Finish(*job);
      Report(*job, LinkStatus::kUnchecked, 0, why);
    }
  }

 private:
  Host& HostFor(const std::string& name) {
    auto [it, added] = hosts_.try_emplace(name);
    if (added) it->second.limit = std::max(1, settings_.maxPerHost);
    return it->second;
  }

  void Start(Job& job, Host& host, Clock::time_point now) {
    ++host.active;
    ++active_;
    if (host.intervalMs > 0) host.nextStart = now + Ms(host.intervalMs);
    job.body.clear();
    job.received = 0;
    job.retryAfter.clear();
    job.stopped = false;
    job.error[0] = 0;
    CURL* easy = job.easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, job.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &job);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, job.error);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // A request that ends while its host name is still being looked up
    // leaves the lookup to finish on its own thread: otherwise curl waits
    // for it, and a resolver that does not answer holds up every request,
    // the time-outs and the cancel button for as long as it takes.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, settings_.requestTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, settings_.requestTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, userAgent_.c_str());
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &job);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &job);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings_.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, settings_.caFile.c_str());
    if (resolve_) curl_easy_setopt(easy, CURLOPT_RESOLVE, resolve_);
    if (!settings_.useProxy) curl_easy_setopt(easy, CURLOPT_PROXY, "");
    if (job.get) {
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else {
      curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    }
    curl_multi_add_handle(multi_, easy);
  }

  // The request in flight ends; its host may take another.
  void Finish(Job& job) {
    if (!job.easy) return;
    curl_multi_remove_handle(multi_, job.easy);
    curl_easy_cleanup(job.easy);
    job.easy = nullptr;
    Host& host = HostFor(job.host);
    --host.active;
    --active_;
  }

  void Again(Job& job, long afterMs) {
    job.readyAt = Clock::now() + Ms(afterMs);
    if (afterMs <= 0) {
      ready_.push_front(&job);
    } else {
      waiting_.push_back(&job);
    }
  }

  long Backoff(const Job& job) const { return settings_.backoffMs << job.retriesDone; }

  void Report(Job& job, LinkStatus status, long code, const Text& detail) {
    job.done = true;
    ++settled_;
    for (std::size_t i = 0; i < job.targets.size(); ++i) {
      LinkResult& r = results_[job.targets[i]];
      r.status = status;
      r.httpStatus = code;
      r.detail = detail;
      if (!job.movedTo.empty()) r.newAddress = Utf(job.movedTo);
      if (status == LinkStatus::kOk && !job.movedTo.empty()) {
        r.status = LinkStatus::kMoved;
        r.detail = u"移転しました: " + r.newAddress;
      }
      if (status == LinkStatus::kOk && html_ && !job.anchors[i].empty()) {
        if (!PageHasAnchor(job.body, charset_, job.anchors[i])) {
          r.status = LinkStatus::kFragmentMissing;
          r.detail = u"ページに #" + Utf(job.anchors[i]) + u" がありません";
        }
      }
    }
    if (settings_.progress) settings_.progress(settled_, jobs_.size());
  }

  void Completed(Job& job, CURLcode result) {
    long code = 0;
    curl_easy_getinfo(job.easy, CURLINFO_RESPONSE_CODE, &code);
    std::string location;
    if (const char* redirect = nullptr;
        curl_easy_getinfo(job.easy, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect) {
      location = redirect;
    }
    charset_.clear();
    html_ = true;  // a page that names no type is looked at as HTML
    if (const char* type = nullptr;
        curl_easy_getinfo(job.easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) {
      const std::string_view t(type);
      // Only a page has anchors: the #fragment of a PDF, a picture or a
      // video (#page=3, #t=10) is for the program that shows it.
      html_ = StartsWithNoCase(t, "text/html") || StartsWithNoCase(t, "application/xhtml+xml");
      if (const auto at = t.find("charset="); at != std::string_view::npos) {
        charset_ = Trimmed(std::string(t.substr(at + 8)));
        std::erase(charset_, '"');
      }
    }
    const std::string error = job.error;
    Finish(job);
    const bool answered = result == CURLE_OK || (result == CURLE_WRITE_ERROR && job.stopped);
    if (!answered) {
      Failed(job, result, error);
      return;
    }
    if (code >= 300 && code < 400 && !location.empty()) {
      if (code == 301 || code == 308) {
        if (job.permanentSoFar) job.movedTo = location;
      } else {
        job.permanentSoFar = false;
      }
      job.seen.insert(job.url);
      if (job.seen.contains(location)) {
        job.movedTo.clear();
        Report(job, LinkStatus::kBroken, code, u"転送が輪になっています: " + Utf(location));
        return;
      }
      if (++job.redirects > settings_.maxRedirects) {
        job.movedTo.clear();
        Report(job, LinkStatus::kBroken, code,
               u"転送が " + Number(settings_.maxRedirects) + u" 回を超えました");
        return;
      }
      job.url = location;
      job.host = HostOf(location);
      job.retriesDone = 0;
      Again(job, 0);
      return;
    }
    if (!job.get && (code == 405 || code == 403 || code == 501)) {
      job.get = true;  // HEAD refused: ask for the page, read no more than its start
      Again(job, 0);
      return;
    }
    if (code == 429) {
      Host& host = HostFor(job.host);
      host.limit = 1;
      host.intervalMs = std::max(host.intervalMs, settings_.slowdownMs);
      if (job.waits429 < settings_.retries + 1) {
        ++job.waits429;
        const long wait = std::min(RetryAfterMs(job.retryAfter, Backoff(job)),
                                   settings_.maxRetryAfterMs);
        host.nextStart = std::max(host.nextStart, Clock::now() + Ms(wait));
        Again(job, wait);
        return;
      }
      Report(job, LinkStatus::kUnreachable, code, u"サーバーが混み合っています (429)");
      return;
    }
    if (code >= 500) {
      if (job.retriesDone < settings_.retries) {
        const long wait = Backoff(job);
        ++job.retriesDone;
        Again(job, wait);
        return;
      }
      Report(job, LinkStatus::kUnreachable, code,
             u"サーバーのエラーです (" + Number(code) + u")");
      return;
    }
    if (code >= 400) {
      const bool refused = code == 401 || code == 403;
      Report(job, refused ? LinkStatus::kUnreachable : LinkStatus::kBroken, code, StatusText(code));
      return;
    }
    Report(job, LinkStatus::kOk, code, Text());
  }

  void Failed(Job& job, CURLcode result, const std::string& error) {
    const Text reason = Utf(error.empty() ? curl_easy_strerror(result) : error.c_str());
    const bool timedOut = result == CURLE_OPERATION_TIMEDOUT;
    const bool cut = result == CURLE_RECV_ERROR || result == CURLE_SEND_ERROR ||
                     result == CURLE_GOT_NOTHING || result == CURLE_PARTIAL_FILE;
    if ((timedOut || cut) && job.retriesDone < settings_.retries) {
      const long wait = Backoff(job);
      ++job.retriesDone;
      Again(job, wait);
      return;
    }
    if (timedOut) {
      const long ms = settings_.requestTimeoutMs;
      Report(job, LinkStatus::kSlow, 0,
             Number(ms / 1000) + (ms % 1000 ? u"." + Number(ms % 1000 / 100) : Text()) +
                 u" 秒以内に応答がありません");
      return;
    }
    Text detail;
    switch (result) {
      case CURLE_COULDNT_RESOLVE_HOST: detail = u"ホスト名が見つかりません: "; break;
      case CURLE_COULDNT_CONNECT: detail = u"接続できません: "; break;
      case CURLE_PEER_FAILED_VERIFICATION: detail = u"証明書を確かめられません: "; break;
      case CURLE_SSL_CONNECT_ERROR: detail = u"TLS で接続できません: "; break;
      case CURLE_UNSUPPORTED_PROTOCOL: detail = u"http と https のほかは確かめません: "; break;
      default:
        detail = cut ? u"接続が切れました: " : u"確かめられません: ";
    }
    Report(job, LinkStatus::kUnreachable, 0, detail + reason);
  }

  const CheckSettings& settings_;
  std::vector<LinkResult>& results_;
  CURLM* multi_ = nullptr;
  curl_slist* resolve_ = nullptr;
  std::string userAgent_;
  std::string charset_;
  bool html_ = true;  // the answer is a page, with anchors to look for
  Text stoppedBy_;  // why the check ended before its time
  std::size_t settled_ = 0;
  std::vector<std::unique_ptr<Job>> jobs_;
  std::unordered_map<std::string, Job*> byAddress_;
  std::deque<Job*> ready_;
  std::vector<Job*> waiting_;
  std::map<std::string, Host> hosts_;
  int active_ = 0;
};

}  // namespace

std::string DefaultUserAgent() {
  return "htmllinkcheck/" HLC_VERSION " (link checker; libcurl/" LIBCURL_VERSION ")";
}

bool IsFetchable(TextView target) {
  const std::string t = Trimmed(Utf8FromText(target));
  return StartsWithNoCase(t, "http://") || StartsWithNoCase(t, "https://") ||
         (t.starts_with("//") && t.size() > 2 && t[2] != '/');
}

std::vector<LinkResult> CheckLinks(const std::vector<Text>& targets,
                                   const CheckSettings& settings) {
  std::vector<LinkResult> results(targets.size());
  Checker checker(settings, results);
  for (std::size_t i = 0; i < targets.size(); ++i) {
    LinkResult& r = results[i];
    r.target = targets[i];
    if (!IsFetchable(targets[i])) {
      r.status = LinkStatus::kNotFetched;
      r.detail = u"http と https のほかは確かめません";
      continue;
    }
    std::string fetch, fragment, host;
    if (!SplitAddress(Escaped(Trimmed(Utf8FromText(targets[i]))), fetch, fragment, host)) {
      r.status = LinkStatus::kBroken;
      r.detail = u"アドレスとして読めません";
      continue;
    }
    checker.Add(fetch, i, PercentDecoded(fragment));
  }
  checker.Run();
  return results;
}

}  // namespace hlc::external
