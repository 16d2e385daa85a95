#pragma once

#include <functional>
#include <future>
#include <string>

#include "package/failure.h"
#include "package/images.h"
#include "package/package_reader.h"

// The start-up checks every front end runs before its first window: the
// package appended to the executable, its configuration text, the typed
// configuration and the launcher artwork, in that order. The first that
// fails ends start-up with its failure.
//
// Construction opens the package and starts decoding the artwork on a
// worker thread, the slowest step before a window; a front end starts its
// desktop meanwhile and then calls `Finish`.
class StartupChecks {
 public:
  // `package` is the caller's and lives as long as the program.
  StartupChecks(PackageReader& package, const std::string& executablePath);
  StartupChecks(const StartupChecks&) = delete;
  StartupChecks& operator=(const StartupChecks&) = delete;

  // The remaining checks. Answers true with the decoded artwork in
  // `launcherImage` when the windows may start; otherwise false with why.
  // Artwork that does not decode fails as a missing one does: a launcher
  // window cannot be shaped from it.
  bool Finish(Image* launcherImage, Failure* why);

 private:
  struct ArtworkOutcome {
    bool ok = false;
    Image image;
    Failure failure;
  };

  PackageReader& package_;
  bool opened_ = false;
  Failure openFailure_;
  std::future<ArtworkOutcome> artwork_;
};

// The window a start that passed the checks runs first: the game window
// straight away when the package configures a start page (`firstUrl` longer
// than 2 bytes; the switches then do nothing), else the launcher.
enum class FirstWindow { kLauncher, kGame };
FirstWindow ChooseFirstWindow(const LauncherConfig& config);

// Reports a failed start: its message, when it has one, goes to
// `showMessage` with the start-up caption (the front end's message box), and
// both the message and the detail go to stderr.
using StartupMessageBox = std::function<void(const std::string& text, const std::string& caption)>;
void ReportStartupFailure(const Failure& failure, const StartupMessageBox& showMessage);
