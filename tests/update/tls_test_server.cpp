#include "tls_test_server.h"

#ifdef _WIN32
#include <winsock2.h>
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <thread>

#include "package/files.h"
#include "update_test_support.h"
#ifdef _WIN32
#include "package/win32/wide_text.h"
#endif

namespace {

constexpr char kOpenssl[] = "/usr/bin/openssl";
// The address is named as an IP address and as a DNS name: Wine's check of
// the name knows only the DNS form.
constexpr char kMakeCertificate[] =
    "req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout key.pem "
    "-out cert.pem -days 1 -subj /CN=127.0.0.1 "
    "-addext subjectAltName=IP:127.0.0.1,DNS:127.0.0.1";

#ifdef _WIN32
// The Unix name of a Windows path, from Wine; empty outside Wine.
std::string UnixPathOf(const std::string& path) {
  using Convert = char*(CDECL*)(const wchar_t*);
  const auto convert = reinterpret_cast<Convert>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!convert) return {};
  char* unixPath = convert(WideFromUtf8(path).c_str());
  if (!unixPath) return {};
  std::string result = unixPath;
  HeapFree(GetProcessHeap(), 0, unixPath);
  return result;
}
#endif

// The server's command, run in the folder.
std::string ServeCommand(int connections) {
  return std::string(kOpenssl) +
         " s_server -cert cert.pem -key key.pem -accept 127.0.0.1:0 -HTTP -naccept " +
         std::to_string(connections);
}

}  // namespace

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

#ifdef _WIN32

bool TlsTestServer::Available(std::string* why) {
  if (UnixPathOf("C:\\").empty()) {
    *why = "the TLS test server is the Linux host's openssl, which only Wine starts";
    return false;
  }
  if (GetFileAttributesW(L"Z:\\usr\\bin\\openssl") == INVALID_FILE_ATTRIBUTES) {
    *why = "no openssl on the host";
    return false;
  }
  return true;
}

// A Unix program started by Wine gives no handle to wait for or end: one
// shell makes the certificate and then runs the server, which ends after its
// connections (or two minutes), writing everything into the folder.
void TlsTestServer::Start(int connections) {
  const std::string script = "cd '" + UnixPathOf(dir_.Path()) +
                             "' && exec </dev/null >tls.out 2>&1 && " + kOpenssl + " " +
                             kMakeCertificate + " && exec /usr/bin/timeout 120 " +
                             ServeCommand(connections);
  std::wstring command = L"Z:\\bin\\sh -c \"" + WideFromUtf8(script) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

// Connections that were not made are made now, empty, so that the server
// ends; one to a server that has ended is refused at once.
void TlsTestServer::Stop() {
  if (port_ == 0) return;
  for (int i = 0; i < connections_; ++i) {
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port_));
    const bool connected = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    closesocket(s);
    if (!connected) return;
  }
}

#else

bool TlsTestServer::Available(std::string* why) {
  if (access(kOpenssl, X_OK) == 0) return true;
  *why = "no openssl";
  return false;
}

void TlsTestServer::Start(int connections) {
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
  if (child_ <= 0) return;
  kill(static_cast<pid_t>(child_), SIGTERM);
  FinishChild(static_cast<pid_t>(child_), 10);
}

#endif
