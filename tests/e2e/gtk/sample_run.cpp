/*
 * Turns the demo package into a running launcher that tests can steer and observe. The steps build
 * on one another: BuildPackage sets packagePath_, StartSession sets session_, and StartLauncher
 * needs both before it can set launcher_. Pages then call back to site_, whose growing request
 * list is the main evidence; firstRequest_ marks where the current run begins in it. Input and
 * screenshots go through session_, so they need a started session, and TearDown lets go of the
 * launcher first and the session after it.
 */
#include "sample_run.h"

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "package/local_state_file.h"
#include "package/files.h"
#include "support/run_process.h"

namespace {

using Clock = std::chrono::steady_clock;

// Must match the address written in the demo package's configuration. BuildPackage asserts that it
// occurs there, so a demo with another address fails at that point and not later as a page that
// never loads.
const char* const kSampleSite = "127.0.0.1:18080";

// The search resumes behind the inserted text, so a replacement that itself contains `from` is not
// replaced again. `from` must not be empty.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Sets `key` in `section` of a configuration text with CR LF lines: its
// line is replaced, or a new one follows the section's header.
std::string SetKey(std::string text, const std::string& section, const std::string& key,
                   const std::string& value) {
  const std::string line = key + "=" + value + "\r\n";
  const std::string header = "[" + section + "]\r\n";
  const size_t start = text.find(header);
  if (start == std::string::npos) return text + header + line;
  // For the last section this is npos, which is greater than any position found, so the range
  // check below still holds. Without the check, a key of the same name in a later section would be
  // changed instead. Example: in "[global]\r\na=1\r\n" the key "a" is found at 8, the header's own
  // line break, and the line from 10 on is replaced.
  const size_t end = text.find("\r\n[", start);
  const size_t at = text.find("\r\n" + key + "=", start);
  if (at != std::string::npos && at < end) {
    const size_t lineEnd = text.find("\r\n", at + 2);
    text.replace(at + 2, lineEnd + 2 - (at + 2), line);
  } else {
    text.insert(start + header.size(), line);
  }
  return text;
}

// A '%' is decoded when two characters follow it: "%41" becomes "A". One nearer to the end is
// copied as it is, and so is '+', which does not become a space.
std::string PercentDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

// Compares names only where a parameter begins, so "after" does not match inside "hereafter=1".
// For "/report?page=links.html&after=qq" the first parameter runs from 8 to 23, the next begins at
// 24 and gives "qq". An absent name and an empty value both give an empty string.
std::string QueryValue(const std::string& path, const std::string& name) {
  const size_t query = path.find('?');
  if (query == std::string::npos) return "";
  const std::string marker = name + "=";
  size_t at = query + 1;
  while (at < path.size()) {
    // The last parameter has no '&' behind it; std::min turns npos into the end of the path.
    const size_t end = std::min(path.find('&', at), path.size());
    if (path.compare(at, marker.size(), marker) == 0) {
      return PercentDecode(path.substr(at + marker.size(), end - at - marker.size()));
    }
    at = end + 1;
  }
  return "";
}

void SampleRunTest::SetUp() { site_.ServeFolder(std::string(DEMO_DIR) + "/site"); }

void SampleRunTest::TearDown() {
  StopLauncher();
  session_.reset();
}

// The ASSERT macros return from this function only, so callers wrap it in ASSERT_NO_FATAL_FAILURE
// to stop the test as well.
void SampleRunTest::BuildPackage(
    const std::vector<std::pair<std::string, std::string>>& globalKeys,
    const std::vector<SectionKey>& sectionKeys) {
  const std::string items = dir_.File("items");
  // A second call in the same test starts from the demo's items again, without the keys and items
  // of the first.
  std::filesystem::remove_all(items);
  ProcessResult extracted = RunProcess({LAUNCHER_PACK_PATH, "extract", DEMO_PACKAGE_PATH, items});
  ASSERT_EQ(extracted.exitStatus, 0) << extracted.err;
  std::string config, why;
  ASSERT_TRUE(ReadRegularFile(items + "/config/cg.txt", kMaxToolInputBytes, &config, &why)) << why;
  ASSERT_NE(config.find(kSampleSite), std::string::npos);
  // The addresses are ASCII, which GBK text keeps as single bytes.
  config = ReplaceAll(config, kSampleSite, "127.0.0.1:" + std::to_string(site_.Port()));
  // Set after the addresses were replaced, so a test's values go in unchanged. A key listed twice
  // keeps its last value.
  for (const auto& [key, value] : globalKeys) config = SetKey(config, "global", key, value);
  for (const SectionKey& k : sectionKeys) config = SetKey(config, k.section, k.key, k.value);
  ASSERT_TRUE(WriteFileAtomically(items + "/config/cg.txt", config, 0644, &why)) << why;
  // The build below is handed items/config, so names need the "config/" prefix to get into the
  // package.
  for (const auto& [name, bytes] : extraItems_) {
    ASSERT_TRUE(WriteFileAtomically(items + "/" + name, bytes, 0644, &why)) << why;
  }
  std::filesystem::create_directories(dir_.File("app"));
  packagePath_ = dir_.File("app/") + kPackageName;
  ProcessResult built = RunProcess(
      {LAUNCHER_PACK_PATH, "build", LAUNCHER_PATH, items + "/config", "-o", packagePath_});
  ASSERT_EQ(built.exitStatus, 0) << built.err;
}

// Needs packagePath_, so it belongs after BuildPackage, and before StartLauncher if that run is to
// see the value.
void SampleRunTest::MarkFirstRunDone() {
  ASSERT_TRUE(LocalStateFile(packagePath_).WriteValue("first_run", "0"));
}

// The notification area is always there with this overload; a test that wants none passes its own
// XvfbOptions.
void SampleRunTest::StartSession(bool compositor) {
  StartSession({.compositor = compositor, .trayHost = true});
}

void SampleRunTest::StartSession(const XvfbOptions& options) {
  std::string why;
  session_ = XvfbSession::Start(options, &why);
  ASSERT_NE(session_, nullptr) << why;
}

std::vector<std::string> SampleRunTest::LauncherEnvironment() {
  std::filesystem::create_directories(home_);
  std::vector<std::string> environment = session_->Environment();
  // Its own home: browser data, cookies and the desktop folder (absent, so
  // no desktop entry is written) stay in the test's folder. No session bus:
  // the notification area it finds is the X one the tests click.
  environment.insert(
      environment.end(),
      {"HOME=" + home_, "XDG_DESKTOP_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
       "DBUS_SESSION_BUS_ADDRESS", "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY",
       "all_proxy", "ALL_PROXY"});
  // What the test adds comes last and wins (its own session bus, say).
  environment.insert(environment.end(), launcherEnvironment_.begin(), launcherEnvironment_.end());
  return environment;
}

void SampleRunTest::StartLauncher() {
  std::string why;
  launcher_ = BackgroundProcess::Start({packagePath_}, LauncherEnvironment(), &why);
  ASSERT_NE(launcher_, nullptr) << why;
  // Requests counted up to here belong to earlier runs; the lookups below start at this index.
  firstRequest_ = site_.Requests().size();
}

// Leaves launcher_ and firstRequest_ alone, so the first instance stays the one being watched and
// requests from both count as the same run. A start that fails also gives -1, with the reason in
// `output`.
int SampleRunTest::StartAgain(std::string* output, int timeoutMs) {
  std::string why;
  std::unique_ptr<BackgroundProcess> again =
      BackgroundProcess::Start({packagePath_}, LauncherEnvironment(), &why);
  if (!again) {
    if (output) *output = why;
    return -1;
  }
  int status = -1;
  if (!again->WaitExit(timeoutMs, &status)) {
    kill(-again->Pid(), SIGKILL);
    status = -1;
  }
  if (output) *output = again->Output();
  return status;
}

void SampleRunTest::StopLauncher() {
  // Tests may stop the launcher themselves; TearDown's call then finds nothing to do.
  if (!launcher_) return;
  // The launcher runs in a process group of its own with its web helpers
  // and any instance it started; the group outlives a launcher that ended.
  kill(-launcher_->Pid(), SIGTERM);
  if (!launcher_->WaitExit(5000)) kill(-launcher_->Pid(), SIGKILL);
  SleepMs(200);
  // Sent even when the launcher ended in time, because helpers in its group may still be running.
  // If the group is already empty, kill just fails and nothing depends on its result.
  kill(-launcher_->Pid(), SIGKILL);
  launcher_.reset();
}

// Looks once before checking the time, so a timeout of 0 still finds a request that is already
// there. It searches from the start of the run, not from the call: waiting twice for one prefix
// returns the same request at once.
std::string SampleRunTest::WaitForRequest(const std::string& prefix, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    std::vector<std::string> found = RequestsSince(firstRequest_, prefix);
    if (!found.empty()) return found[0];
    if (Clock::now() >= deadline) return "";
    SleepMs(100);
  }
}

std::vector<std::string> SampleRunTest::RequestsSince(size_t first,
                                                      const std::string& prefix) const {
  const std::vector<std::string> requests = site_.Requests();
  std::vector<std::string> found;
  for (size_t i = first; i < requests.size(); ++i) {
    // rfind with position 0 can match only at the start of the path, which makes it a prefix test.
    if (requests[i].rfind(prefix, 0) == 0) found.push_back(requests[i]);
  }
  return found;
}

// Compares the whole path including its query, where the other lookups accept a prefix.
bool SampleRunTest::RequestedThisRun(const std::string& path) {
  const std::vector<std::string> requests = site_.Requests();
  for (size_t i = firstRequest_; i < requests.size(); ++i) {
    if (requests[i] == path) return true;
  }
  return false;
}

Screenshot SampleRunTest::Shoot(const std::string& name) {
  Screenshot shot = session_->Capture();
  // The picture is written only when this variable names a folder; the caller gets the capture
  // either way.
  if (const char* folder = std::getenv("LAUNCHER_TEST_SCREENSHOTS")) {
    shot.SavePng(std::string(folder) + "/" + name + ".png");
  }
  return shot;
}

// Coordinates are those of the screen, so callers add the window's position to a point inside it.
void SampleRunTest::Click(int x, int y, int button) {
  ProcessResult r = session_->XdoTool(
      {"mousemove", std::to_string(x), std::to_string(y), "click", std::to_string(button)});
  EXPECT_EQ(r.exitStatus, 0) << r.err;
}

void SampleRunTest::Keys(unsigned long window, const std::vector<std::string>& keys) {
  // The key command below names no window and types into the focused one, so the focus has to
  // arrive first; --sync waits for it.
  session_->XdoTool({"windowfocus", "--sync", std::to_string(window)});
  std::vector<std::string> args = {"key", "--delay", "150"};
  args.insert(args.end(), keys.begin(), keys.end());
  ProcessResult r = session_->XdoTool(args);
  EXPECT_EQ(r.exitStatus, 0) << r.err;
}

// The caption must match as a whole, so a window that merely contains the package's name is not
// taken for the box. The answer counts once the box is gone from the screen, for which it has five
// seconds.
void SampleRunTest::AnswerConfirmation(const std::vector<std::string>& keys) {
  std::vector<unsigned long> box =
      session_->FindWindows(std::string("^") + kPackageName + "$", true, 10000);
  ASSERT_FALSE(box.empty()) << "no confirmation";
  SleepMs(300);
  Keys(box[0], keys);
  EXPECT_TRUE(session_->WaitViewable(box[0], false, 5000)) << "the confirmation stays";
}
