// The tests' web server as a program of its own, for the Windows stage,
// which runs the Windows runner's --external under Wine against it: serves
// a few answers on 127.0.0.1, prints its port on a line, and stops when its
// standard input ends.
#include <iostream>
#include <string>

#include "external/test_server.h"

int main() {
  using hlc::external::testing::Reply;
  using hlc::external::testing::Request;
  hlc::external::testing::TestServer server([](const Request& r) {
    if (r.path == "/ok" || r.path == "/new") return Reply{200, {}, "ok"};
    if (r.path == "/old") return Reply{301, {{"Location", "/new"}}, ""};
    if (r.path == "/page") {
      return Reply{200, {{"Content-Type", "text/html; charset=utf-8"}},
                   "<html><body><h1 id=\"here\">x</h1></body></html>"};
    }
    return Reply{404, {}, ""};
  });
  std::cout << server.port() << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  return 0;
}
