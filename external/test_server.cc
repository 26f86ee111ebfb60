/*
 * Answers HTTP requests on a loopback port, with one thread accepting connections and a further
 * thread serving each of them. A connection thread cuts requests out of the byte stream, records
 * them, asks the test's handler for a reply and writes it, until either side ends the connection.
 * The counters, the request log, the open sockets and the stop flag are shared between threads and
 * guarded by one mutex, which is not held while the handler runs. Shutdown sets the flag, wakes
 * whatever is blocked, and joins the accepting thread before the connection threads.
 */
#include "external/test_server.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <signal.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#ifdef HLC_TEST_TLS
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#endif

namespace hlc::external::testing {
namespace {

#ifdef _WIN32
using Socket = SOCKET;
void CloseSocket(Socket s) { closesocket(s); }
// Winsock must be started before the first socket call. The local static does this once per
// process, however many servers a test program creates.
void StartSockets() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  (void)started;
}
#else
using Socket = int;
void CloseSocket(Socket s) { close(s); }
void StartSockets() {}
#endif

// One connection, plain or TLS.
struct Connection {
  Socket socket;
#ifdef HLC_TEST_TLS
  // Null means a plain connection; Read and Write choose their calls by it.
  SSL* ssl = nullptr;
#endif
  // Zero or a negative result means the peer closed or the read failed; Serve ends the connection
  // in both cases.
  int Read(char* buffer, int size) {
#ifdef HLC_TEST_TLS
    if (ssl) return SSL_read(ssl, buffer, size);
#endif
    return static_cast<int>(recv(socket, buffer, size, 0));
  }
  // One send may take only part of the data, so this goes on from where it stopped: if 3000 of
  // 5000 bytes were taken, the next call offers the remaining 2000. A call that takes nothing
  // gives false.
  bool Write(const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
      const int size = static_cast<int>(data.size() - sent);
      int n;
#ifdef HLC_TEST_TLS
      if (ssl) n = SSL_write(ssl, data.data() + sent, size);
      else
#endif
        n = static_cast<int>(send(socket, data.data() + sent, size, 0));
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }
};

// Changes ASCII letters only, independent of the locale, which is enough to match header names
// written in any case.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 308: return "Permanent Redirect";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 410: return "Gone";
    case 429: return "Too Many Requests";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

}  // namespace

bool HasTls() {
#ifdef HLC_TEST_TLS
  return true;
#else
  return false;
#endif
}

// Without TLS in the build only the two paths are returned and no file is written.
TlsFiles MakeTestCertificate(const std::string& folder) {
  TlsFiles files{folder + "/cert.pem", folder + "/key.pem"};
#ifdef HLC_TEST_TLS
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  // The field counts from zero, so 2 means X.509 version 3, which the extensions below require.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Valid from an hour ago until a day from now, so a small clock difference does not make it
  // invalid.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Issuer and subject are the same name: the certificate is self-signed.
  X509_set_issuer_name(cert, name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  // Clients check the address against subjectAltName, and CA:TRUE lets a test give this same
  // certificate to a client as its trusted authority.
  for (const char* ext : {"subjectAltName", "basicConstraints"}) {
    const char* value = std::string_view(ext) == "subjectAltName" ? "IP:127.0.0.1,DNS:localhost"
                                                                  : "critical,CA:TRUE";
    X509_EXTENSION* e = X509V3_EXT_conf(nullptr, &ctx, ext, value);
    X509_add_ext(cert, e, -1);
    // X509_add_ext stored a copy, so this one is still ours to free.
    X509_EXTENSION_free(e);
  }
  // The signature covers the other fields, so signing has to come after they are all set.
  X509_sign(cert, key, EVP_sha256());
  FILE* out = fopen(files.certificate.c_str(), "wb");
  PEM_write_X509(out, cert);
  fclose(out);
  out = fopen(files.key.c_str(), "wb");
  // Written without a cipher, so the server can load the key with no passphrase.
  PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
  fclose(out);
  X509_free(cert);
  EVP_PKEY_free(key);
#endif
  return files;
}

TestServer::TestServer(Handler handler, const TlsFiles* tls) : handler_(std::move(handler)) {
  StartSockets();
#ifdef HLC_TEST_TLS
  if (tls) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (SSL_CTX_use_certificate_file(ctx, tls->certificate.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, tls->key.c_str(), SSL_FILETYPE_PEM) != 1) {
      SSL_CTX_free(ctx);
      throw std::runtime_error("the test certificate did not load");
    }
    tls_ = ctx;
  }
#else
  // Fails at once, because a test that asked for TLS would otherwise be talking plain HTTP.
  if (tls) throw std::runtime_error("no TLS in this build");
#endif
  Socket s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, so servers running in parallel do not collide;
  // getsockname reads the choice back.
  address.sin_port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(s, 64) != 0) {
    CloseSocket(s);
    throw std::runtime_error("the test server cannot listen on 127.0.0.1");
  }
  socklen_t length = sizeof address;
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  listener_ = static_cast<long long>(s);
  // Started last, because the new thread reads listener_ immediately and its workers use tls_.
  acceptor_ = std::thread([this] { Accept(); });
}

TestServer::~TestServer() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    // Wakes threads blocked in a read; 2 shuts both directions. The sockets are not closed here,
    // since their own threads do that.
    for (long long s : open_) shutdown(static_cast<Socket>(s), 2);
  }
  stopped_.notify_all();
  // Accept appends to workers_, so it must have ended before that list is walked without the lock.
  acceptor_.join();
  for (std::thread& t : workers_) t.join();
  CloseSocket(static_cast<Socket>(listener_));
#ifdef HLC_TEST_TLS
  if (tls_) SSL_CTX_free(static_cast<SSL_CTX*>(tls_));
#endif
}

std::string TestServer::Url(const std::string& path) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

int TestServer::connections() const {
  std::lock_guard lock(mutex_);
  return connections_;
}
std::vector<Request> TestServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}
int TestServer::maxInFlight() const {
  std::lock_guard lock(mutex_);
  return maxInFlight_;
}
// Gives the peak, the second of the pair, and 0 for a host that was never asked for.
int TestServer::maxInFlight(const std::string& host) const {
  std::lock_guard lock(mutex_);
  auto it = perHost_.find(host);
  return it == perHost_.end() ? 0 : it->second.second;
}

// Waits at most 20 ms at a time for a connection, so the stop flag is noticed even when no client
// comes.
void TestServer::Accept() {
  const Socket listener = static_cast<Socket>(listener_);
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stop_) return;
    }
    // select changes the set, and may change the timeout, so both are built anew each round.
    fd_set set;
    FD_ZERO(&set);
    FD_SET(listener, &set);
    timeval wait{0, 20000};
    if (select(static_cast<int>(listener) + 1, &set, nullptr, nullptr, &wait) <= 0) continue;
    const Socket s = accept(listener, nullptr, nullptr);
    if (s == static_cast<Socket>(-1)) continue;
    std::lock_guard lock(mutex_);
    // The destructor may have run through open_ since the check above. A connection added now
    // would miss its shutdown, and joining its thread could hang.
    if (stop_) {
      CloseSocket(s);
      return;
    }
    open_.push_back(static_cast<long long>(s));
    const int number = ++connections_;
    workers_.emplace_back([this, s, number] { Serve(static_cast<long long>(s), number); });
  }
}

void TestServer::Serve(long long socketValue, int number) {
#ifndef _WIN32
  // A client that hangs up ends this connection, not the test program: the
  // signal stays blocked on this thread, which is the server's own.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
#endif
  Connection c{static_cast<Socket>(socketValue)};
#ifdef HLC_TEST_TLS
  if (tls_) {
    c.ssl = SSL_new(static_cast<SSL_CTX*>(tls_));
    SSL_set_fd(c.ssl, static_cast<int>(c.socket));
    if (SSL_accept(c.ssl) != 1) {
      SSL_free(c.ssl);
      c.ssl = nullptr;
      CloseSocket(c.socket);
      return;
    }
  }
#endif
  // Outlives a single request: bytes read past one head are the start of the next on the same
  // connection.
  std::string buffer;
  char chunk[4096];
  for (;;) {
    std::size_t end;
    // A request is complete at the blank line. Bodies are not read, so the loop suits requests
    // without one, such as GET and HEAD.
    while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
      const int n = c.Read(chunk, sizeof chunk);
      if (n <= 0) goto done;
      buffer.append(chunk, static_cast<std::size_t>(n));
    }
    {
      const std::string head = buffer.substr(0, end);
      buffer.erase(0, end + 4);
      Request request;
      request.connection = number;
      const std::size_t lineEnd = head.find("\r\n");
      const std::string first = head.substr(0, lineEnd);
      // For "GET /ok HTTP/1.1" the blanks are at 3 and 7, so the method is the first 3 characters
      // and the path the 3 from position 4.
      const std::size_t a = first.find(' '), b = first.find(' ', a + 1);
      request.method = first.substr(0, a);
      request.path = first.substr(a + 1, b - a - 1);
      // Points at the line break before each header, hence the + 2 to reach its text. With no
      // headers it is npos and the loop is skipped.
      std::size_t at = lineEnd;
      while (at != std::string::npos && at < head.size()) {
        const std::size_t next = head.find("\r\n", at + 2);
        const std::string line = head.substr(at + 2, next == std::string::npos ? std::string::npos
                                                                                : next - at - 2);
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos) {
          const std::string name = Lower(line.substr(0, colon));
          std::string value = line.substr(colon + 1);
          while (!value.empty() && value.front() == ' ') value.erase(0, 1);
          if (name == "host") request.host = value;
          if (name == "user-agent") request.userAgent = value;
        }
        at = next;
      }
      {
        std::lock_guard lock(mutex_);
        maxInFlight_ = std::max(maxInFlight_, ++inFlight_);
        // References into the map entry. The value before the increment is the number of others,
        // so the second of two overlapping requests to a host records 1.
        auto& [now, most] = perHost_[request.host];
        request.othersInFlight = now;
        most = std::max(most, ++now);
        requests_.push_back(request);
      }
      // Called without the lock, so slow handlers can overlap and a handler may call the server's
      // own counters. Handlers run on several threads at once and must guard any state they share.
      Reply reply = handler_(request);
      if (reply.delayMs > 0) {
        std::unique_lock lock(mutex_);
        // Waiting releases the mutex, so other connections go on. The request stays counted as in
        // flight for the whole delay.
        stopped_.wait_for(lock, std::chrono::milliseconds(reply.delayMs), [this] { return stop_; });
      }
      {
        std::lock_guard lock(mutex_);
        --inFlight_;
        --perHost_[request.host].first;
      }
      bool ok = !reply.cut;
      if (ok) {
        // Content-Length gives the body's size for HEAD too, though no body follows; on a
        // connection kept open the client needs it to find the end of an answer.
        std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) +
                          "\r\nContent-Length: " + std::to_string(reply.body.size()) + "\r\n";
        for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
        out += "\r\n";
        if (request.method != "HEAD") out += reply.body;
        ok = c.Write(out);
      }
      if (!ok) break;
    }
  }
done:
#ifdef HLC_TEST_TLS
  if (c.ssl) {
    SSL_shutdown(c.ssl);
    SSL_free(c.ssl);
  }
#endif
  {
    std::lock_guard lock(mutex_);
    // Taken off the list before closing: once closed, the number can be reused by the system, and
    // the destructor would shut down a stranger's socket.
    std::erase(open_, socketValue);
  }
  CloseSocket(c.socket);
}

}  // namespace hlc::external::testing
