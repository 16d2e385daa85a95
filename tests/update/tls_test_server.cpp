#include "tls_test_server.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "package/files.h"
#include "update_test_support.h"

// The address is named as an IP address and as a DNS name: Wine's check of
// the name knows only the DNS form.
const char TlsTestServer::kMakeCertificate[] =
    "req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout key.pem "
    "-out cert.pem -days 1 -subj /CN=127.0.0.1 "
    "-addext subjectAltName=IP:127.0.0.1,DNS:127.0.0.1";

std::string TlsTestServer::ServeCommand(int connections) {
  return std::string(kOpenssl) +
         " s_server -cert cert.pem -key key.pem -accept 127.0.0.1:0 -HTTP -naccept " +
         std::to_string(connections);
}

TlsTestServer::TlsTestServer(const TempDir& dir, int connections)
    : dir_(dir), connections_(connections) {
  std::string why;
  if (!Available(&why)) return;
  // In -HTTP mode the file holds the whole answer, head included.
  const std::string body = kBody;
  WriteText(dir_.File(kPath + 1), "HTTP/1.0 200 OK\r\nContent-Length: " +
                                      std::to_string(body.size()) + "\r\n\r\n" + body);
  Start(connections);
  for (int i = 0; i < 600 && port_ == 0; ++i) {
    const std::string output = Output();
    const size_t at = output.find("ACCEPT 127.0.0.1:");
    if (at != std::string::npos && output.find('\n', at) != std::string::npos) {
      port_ = std::atoi(output.c_str() + at + 17);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
}

TlsTestServer::~TlsTestServer() { Stop(); }

std::string TlsTestServer::Output() const {
  std::string output;
  ReadRegularFile(dir_.File("tls.out"), kMaxSmallFileBytes, &output, nullptr);
  return output;
}
