// A small threaded HTTP/1.1 server on a loopback port that the system picks,
// for the tests of the external link check: the test says how each request
// is answered, and the server counts connections and requests in flight.
// With TLS (POSIX builds, OpenSSL) it serves a certificate made for the test.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace hlc::external::testing {

struct Request {
  std::string method, path, host, userAgent;
  int connection = 0;  // 1 for the first connection accepted, and so on
  // The other requests with the same Host header in flight when this one
  // came. A request stops counting before its answer is sent, so one that
  // a client sends only after an answer never counts it.
  int othersInFlight = 0;
};

struct Reply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  long delayMs = 0;    // held this long before the answer (ended early when the server stops)
  bool cut = false;    // the connection is dropped instead of answering
};

/// A certificate and key made at test time for 127.0.0.1 and localhost,
/// as PEM files in `folder`.
struct TlsFiles {
  std::string certificate, key;
};
/// Whether this build can serve TLS.
bool HasTls();
TlsFiles MakeTestCertificate(const std::string& folder);

class TestServer {
 public:
  using Handler = std::function<Reply(const Request&)>;
  explicit TestServer(Handler handler, const TlsFiles* tls = nullptr);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  int port() const { return port_; }
  /// "http://127.0.0.1:PORT" + path (https with TLS).
  std::string Url(const std::string& path) const;

  int connections() const;
  std::vector<Request> requests() const;
  int maxInFlight() const;
  /// The most requests at once with this Host header.
  int maxInFlight(const std::string& host) const;

 private:
  void Accept();
  void Serve(long long socket, int number);

  Handler handler_;
  void* tls_ = nullptr;
  long long listener_ = -1;
  int port_ = 0;
  bool stop_ = false;
  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  std::thread acceptor_;
  std::vector<std::thread> workers_;
  std::vector<long long> open_;
  int connections_ = 0;
  std::vector<Request> requests_;
  int inFlight_ = 0, maxInFlight_ = 0;
  std::map<std::string, std::pair<int, int>> perHost_;  // in flight, most
};

}  // namespace hlc::external::testing
