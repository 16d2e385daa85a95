// The TLS test server under Wine: the Linux host's openssl, started as a
// Unix program.
#include "tls_test_server.h"

#include <winsock2.h>
#include <windows.h>

#include "package/win32/wide_text.h"

namespace {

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

}  // namespace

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
