#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/background_process.h"
#include "support/http_test_server.h"
#include "support/test_package.h"
#include "support/gtk/xvfb_session.h"

// Runs of the sample launcher package as a user runs it: rebuilt from the
// demo package with its site addresses moved to the test's own HTTP server,
// which serves the sample site; on a private X server with a notification
// area (trayer); driven with real X input. What it does is read from the
// screen, its output and exit status, the files beside it and the requests
// its pages make.

// The value of `name` in the query of a requested path, decoded.
std::string QueryValue(const std::string& path, const std::string& name);

class SampleRunTest : public testing::Test {
 protected:
  // The package's file name: its base name captions the quit confirmation.
  static constexpr const char* kPackageName = "launcher-demo";

  void SetUp() override;
  // Ends the launcher before the X server, whatever the test's outcome.
  void TearDown() override;

  // A key of another section than [global] ("gamebutton3", say).
  struct SectionKey {
    std::string section, key, value;
  };
  // The sample package rebuilt with launcher-pack from the demo package's
  // items, its site addresses moved to the test server, `globalKeys` set in
  // [global], `sectionKeys` in their sections and `extraItems_` added; in a
  // folder of its own, where its config.ini goes too.
  void BuildPackage(const std::vector<std::pair<std::string, std::string>>& globalKeys = {},
                    const std::vector<SectionKey>& sectionKeys = {});
  // A state file beside the package that says the first run is over.
  void MarkFirstRunDone();

  void StartSession(bool compositor);
  void StartSession(const XvfbOptions& options);
  void StartLauncher();
  // Another start of the same package: its exit status, or -1 when it still
  // runs after `timeoutMs` (it is ended then, with all it started).
  int StartAgain(std::string* output, int timeoutMs = 20000);
  // Ends the launcher and every process of its group (its web helpers and
  // instances it started).
  void StopLauncher();
  std::vector<std::string> LauncherEnvironment();

  // The first request of this run whose path starts with `prefix`, waiting
  // up to `timeoutMs`; empty when none came.
  std::string WaitForRequest(const std::string& prefix, int timeoutMs = 20000);
  // Requests of this run whose path starts with `prefix`, in order.
  std::vector<std::string> RequestsSince(size_t first, const std::string& prefix) const;
  bool RequestedThisRun(const std::string& path);

  Screenshot Shoot(const std::string& name);
  void Click(int x, int y, int button = 1);
  void Keys(unsigned long window, const std::vector<std::string>& keys);
  // Waits for the message box captioned with the package's name and answers
  // it with `keys` (Cancel is preselected: Return cancels, Right Return is
  // OK).
  void AnswerConfirmation(const std::vector<std::string>& keys);

  TempDir dir_;
  // What the launcher's environment adds ("GDK_SCALE=2", say).
  std::vector<std::string> launcherEnvironment_;
  // Items added to the package ("config/offline.html", say) with their bytes.
  std::vector<std::pair<std::string, std::string>> extraItems_;
  HttpTestServer site_;
  std::string packagePath_;
  std::string home_ = dir_.File("home");
  std::unique_ptr<XvfbSession> session_;
  std::unique_ptr<BackgroundProcess> launcher_;
  size_t firstRequest_ = 0;
};
