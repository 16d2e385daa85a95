/*
 * Starts the packaged game on a private desktop, then polls the test site's request log and the X
 * server until the page or window reaches an expected state. StartGame has to come first, since it
 * sets the window the geometry wait asks about. PageSize and WaitGeometry return the last state
 * seen, so the caller's comparison shows it on a mismatch.
 */
#include "sample_game_run.h"

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

void SampleGameRunTest::StartGame(const std::string& page, const XvfbOptions& desktop,
                                  const std::vector<SectionKey>& sectionKeys) {
  // A fatal failure only leaves the current function, so callers wrap StartGame in the same macro.
  ASSERT_NO_FATAL_FAILURE(BuildPackage({{"firstUrl", site_.Url(page)}}, sectionKeys));
  ASSERT_NO_FATAL_FAILURE(StartSession(desktop));
  ASSERT_NO_FATAL_FAILURE(StartLauncher());
  std::vector<unsigned long> found = session_->FindWindows(kGameTitle, true, 20000);
  ASSERT_FALSE(found.empty()) << launcher_->Output();
  window_ = found[0];
}

std::string SampleGameRunTest::PageSize(size_t first, const std::string& expected,
                                        const std::string& page) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  std::string latest;
  for (;;) {
    std::vector<std::string> sizes = RequestsSince(first, "/report?page=" + page + "&size=");
    // A later report replaces sizes from the middle of a resize.
    if (!sizes.empty()) latest = QueryValue(sizes.back(), "size");
    if (latest == expected || Clock::now() >= deadline) return latest;
    SleepMs(100);
  }
}

std::string SampleGameRunTest::ClickInPage(int x, int y) {
  // Counted before the click, so an earlier click's report cannot answer for this one.
  const size_t first = site_.Requests().size();
  Click(x, y);
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  for (;;) {
    std::vector<std::string> clicks = RequestsSince(first, "/report?page=play.html&click=");
    if (!clicks.empty()) return QueryValue(clicks.back(), "click");
    if (Clock::now() >= deadline) return "";
    SleepMs(100);
  }
}

std::string SampleGameRunTest::WaitGeometry(int x, int y, int width, int height) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  std::string seen;
  for (;;) {
    const WindowGeometry g = session_->Geometry(window_);
    seen = Geometry(g.x, g.y, g.width, g.height);
    if (g.viewable && g.x == x && g.y == y && g.width == width && g.height == height) return seen;
    if (Clock::now() >= deadline) return seen;
    SleepMs(100);
  }
}

std::string SampleGameRunTest::Geometry(int x, int y, int width, int height) {
  // A window of 1000 x 630 centred on the 1920 x 1080 screen reads "460,225 1000x630".
  return std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) + "x" +
         std::to_string(height);
}
