#include "wine_session.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

// The font Wine's dialogs use and the CJK font that draws what it lacks.
constexpr char kFontLinkKey[] =
    "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink";
constexpr char kFontLink[] = "wqy-microhei.ttc,WenQuanYi Micro Hei";

}  // namespace

std::unique_ptr<WineSession> WineSession::Start(const XvfbSession& display, std::string* why) {
  std::unique_ptr<WineSession> session(new WineSession());
  session->displayEnvironment_ = display.Environment();
  session->folder_ = std::make_unique<TempDir>();
  session->prefix_ = session->folder_->File("prefix");

  const char* templateDir = std::getenv("LAUNCHER_WINE_TEMPLATE");
  if (templateDir && std::filesystem::exists(std::string(templateDir) + "/system.reg")) {
    ProcessResult copy = RunProcess({"/bin/cp", "-a", templateDir, session->prefix_}, {}, 120);
    if (copy.exitStatus != 0) {
      if (why) *why = "cannot copy the Wine prefix " + std::string(templateDir) + ": " + copy.err;
      return nullptr;
    }
  } else if (!session->RunDetached({ProgramPath("wine"), "wineboot", "-i"}, "wineboot -i", why) ||
             !session->RunDetached({ProgramPath("wineserver"), "-w"}, "wineserver -w", why)) {
    // A new prefix (12-17 s), made under a server of its own that is let
    // end before the session's own starts.
    return nullptr;
  }
  // The server belongs to this prefix alone; the destructor ends it, and
  // should the test die first, it ends a minute after its last program. It
  // and Wine's own services outlive the programs that start them, so those
  // run beside the test, their output in a file: a pipe they held open
  // would keep a reader waiting for its end.
  if (!session->RunDetached({ProgramPath("wineserver"), "-p60"}, "wineserver -p60", why)) {
    return nullptr;
  }
  session->serverStarted_ = true;
  // Starts Wine's services with this display: the desktop process started
  // now decides where every later program's windows go.
  if (!session->RunDetached({ProgramPath("wine"), "wineboot"}, "wineboot", why)) return nullptr;
  ProcessResult font = session->Run(
      {"reg", "add", kFontLinkKey, "/v", "Tahoma", "/t", "REG_MULTI_SZ", "/d", kFontLink, "/f"});
  if (font.exitStatus != 0) {
    if (why) *why = "cannot add the font link: " + font.err;
    return nullptr;
  }
  return session;
}

bool WineSession::RunDetached(const std::vector<std::string>& argv, const std::string& what,
                              std::string* why) const {
  std::unique_ptr<BackgroundProcess> process = BackgroundProcess::Start(argv, Environment(), why);
  int status = -1;
  if (process && process->WaitExit(180000, &status) && status == 0) return true;
  if (why && process) *why = what + " failed: " + process->Output();
  return false;
}

WineSession::~WineSession() {
  if (serverStarted_) RunProcess({ProgramPath("wineserver"), "-k"}, Environment(), 60);
}

std::vector<std::string> WineSession::Environment() const {
  std::vector<std::string> environment = displayEnvironment_;
  environment.insert(environment.end(),
                     {"WINEPREFIX=" + prefix_, "WINEDEBUG=-all",
                      // Wine offers to install its .NET and HTML engines when
                      // a program asks for them; nothing may wait for that.
                      "WINEDLLOVERRIDES=mscoree,mshtml=", "WINESERVER"});
  if (standInPages_) environment.push_back("LAUNCHER_STAND_IN_PAGES=1");
  return environment;
}

ProcessResult WineSession::Run(const std::vector<std::string>& argv, int timeoutSeconds) const {
  std::vector<std::string> command = {ProgramPath("wine")};
  command.insert(command.end(), argv.begin(), argv.end());
  return RunProcess(command, Environment(), timeoutSeconds);
}

std::unique_ptr<BackgroundProcess> WineSession::Launch(const std::vector<std::string>& argv,
                                                       std::string* why) const {
  std::vector<std::string> command = {ProgramPath("wine")};
  command.insert(command.end(), argv.begin(), argv.end());
  return BackgroundProcess::Start(command, Environment(), why);
}

std::string PathFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string WindowsPath(const std::string& path) {
  std::string windows = "Z:" + path;
  std::replace(windows.begin(), windows.end(), '/', '\\');
  return windows;
}
