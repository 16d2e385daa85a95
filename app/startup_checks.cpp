/*
 * Splits the start-up checks around a future: the constructor opens the package and sends the
 * artwork off to be decoded, and Finish loads the configuration, collects the image and settles
 * which failure is told. The artwork's bytes are read on the constructor's thread and captured by
 * the task, so the worker does not use the package reader while Finish does.
 */
#include "startup_checks.h"

#include <cstdio>
#include <system_error>

#include "package/messages.h"

namespace {

constexpr char kConfigItem[] = "config/cg.txt";
constexpr char kArtworkItem[] = "config/main1.png";

}  // namespace

StartupChecks::StartupChecks(PackageReader& package, const std::string& executablePath)
    : package_(package) {
  opened_ = package_.Open(executablePath, &openFailure_);
  if (!opened_) return;
  auto decode = [bytes = package_.ReadItem(kArtworkItem)]() -> ArtworkOutcome {
    ArtworkOutcome outcome;
    outcome.ok =
        PackageReader::DecodeImageItem(kArtworkItem, bytes, &outcome.image, &outcome.failure);
    return outcome;
  };
  try {
    // The policy is spelled out because the default one may postpone the decoding until get is
    // called.
    artwork_ = std::async(std::launch::async, decode);
  } catch (const std::system_error&) {
    // No thread to be had: it decodes when it is needed.
    artwork_ = std::async(std::launch::deferred, decode);
  }
}

bool StartupChecks::Finish(Image* launcherImage, Failure* why) {
  Failure failure = openFailure_;
  bool ready = opened_ && package_.LoadConfigText(kConfigItem, &failure) &&
               package_.BuildConfig(&failure);
  // The future is valid only if the package opened. get waits for the decoding even when the
  // configuration has already failed, and it empties the future, so the image can be collected
  // once.
  if (artwork_.valid()) {
    ArtworkOutcome decoded = artwork_.get();
    // Failures are reported in start-up order: the artwork's comes last.
    if (ready && !decoded.ok) failure = decoded.failure;
    ready = ready && decoded.ok;
    if (ready && decoded.image.IsEmpty()) {
      // A decoding problem is only detail beside the empty image.
      failure = {messages::kReadImageFailed, decoded.failure.detail};
      ready = false;
    }
    *launcherImage = std::move(decoded.image);
  }
  if (!ready && why) *why = failure;
  return ready;
}

FirstWindow ChooseFirstWindow(const LauncherConfig& config) {
  // A firstUrl of 2 bytes still gives the launcher; 3 bytes give the game window.
  return config.firstUrl.size() > 2 ? FirstWindow::kGame : FirstWindow::kLauncher;
}

void ReportStartupFailure(const Failure& failure, const StartupMessageBox& showMessage) {
  if (!failure.message.empty()) {
    std::fprintf(stderr, "%s: %s\n", messages::kStartupCaption, failure.message.c_str());
  }
  if (!failure.detail.empty()) std::fprintf(stderr, "launcher: %s\n", failure.detail.c_str());
  std::fflush(stderr);
  if (!failure.message.empty() && showMessage) {
    showMessage(failure.message, messages::kStartupCaption);
  }
}
