/*
 * Runs openssl as child processes: one makes the key and certificate, and only if it ends with 0
 * does a second one serve them.
 */
#include "tls_test_server.h"

#include <signal.h>
#include <unistd.h>

#include "update_test_support.h"

bool TlsTestServer::Available(std::string* why) {
  if (access(kOpenssl, X_OK) == 0) return true;
  *why = "no openssl";
  return false;
}

void TlsTestServer::Start(int connections) {
  // `exec` lets openssl take the shell's place, so the process id kept for the server is openssl's
  // own and Stop()'s signal reaches it.
  const pid_t made = StartChild({"/bin/sh", "-c",
                                 "cd '" + dir_.Path() + "' && exec " + kOpenssl + " " +
                                     kMakeCertificate},
                                {}, dir_.File("tls.out"));
  if (FinishChild(made, 30) != 0) return;
  child_ = StartChild(
      {"/bin/sh", "-c", "cd '" + dir_.Path() + "' && exec " + ServeCommand(connections)}, {},
      dir_.File("tls.out"));
}

void TlsTestServer::Stop() {
  // Still -1 when no server was started, for instance because making the certificate failed;
  // kill() with -1 would signal every process it may.
  if (child_ <= 0) return;
  kill(static_cast<pid_t>(child_), SIGTERM);
  FinishChild(static_cast<pid_t>(child_), 10);
}
