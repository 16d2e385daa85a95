#pragma once

#include <string>

#include "support/test_package.h"

// `openssl s_server -HTTP` on 127.0.0.1 for a given number of connections,
// with a certificate for 127.0.0.1 made on the spot, which no store trusts.
// It answers a request for kPath with kBody (announcing its length), any
// other path with an error page. The Windows tests run under Wine, which
// starts the Linux host's openssl as a Unix program.
class TlsTestServer {
 public:
  static constexpr char kPath[] = "/version.txt";
  static constexpr char kBody[] = "2.0 over TLS\n";

  // Writes the key, the certificate and the server's output into `dir`.
  TlsTestServer(const TempDir& dir, int connections);
  ~TlsTestServer();
  TlsTestServer(const TlsTestServer&) = delete;
  TlsTestServer& operator=(const TlsTestServer&) = delete;

  // Whether openssl can be started here; `why` says why not.
  static bool Available(std::string* why);
  // 0 when the server did not start.
  int Port() const { return port_; }
  std::string Certificate() const { return dir_.File("cert.pem"); }
  // What openssl wrote, for a failure's message.
  std::string Output() const;

 private:
  static constexpr char kOpenssl[] = "/usr/bin/openssl";
  // openssl's arguments that make the key and the certificate.
  static const char kMakeCertificate[];
  // The server's command, run in the folder.
  static std::string ServeCommand(int connections);

  // Started and ended in each system's own way (posix/, win32/).
  void Start(int connections);
  void Stop();

  const TempDir& dir_;
  int connections_;
  long child_ = -1;
  int port_ = 0;
};
