#pragma once

// What the launcher window shows and does on either system, as the GTK and
// the Windows end-to-end tests both check it: the artwork they package, the
// points of its outline, the keys that never close it and the tray icon's
// clicks.

#include <cstdint>
#include <string>
#include <vector>

namespace launcher_window {

// Red artwork whose top corners (kCorner x kCorner) are fully transparent.
inline constexpr int kWidth = 240, kHeight = 160, kCorner = 20;
inline constexpr uint32_t kArtColor = 0xCC2222;

// The artwork's pixels, RGBA from the top-left, as a PNG item holds them.
inline std::vector<uint8_t> ArtworkRgba() {
  std::vector<uint8_t> pixels;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const bool corner = y < kCorner && (x < kCorner || x >= kWidth - kCorner);
      pixels.insert(pixels.end(), {0xCC, 0x22, 0x22, static_cast<uint8_t>(corner ? 0 : 255)});
    }
  }
  return pixels;
}

// Points of the window, in the artwork's coordinates, and whether the
// desktop beneath shows there (else the artwork's colour does).
struct OutlinePoint {
  const char* what;
  int x, y;
  bool showsBeneath;
};
inline constexpr OutlinePoint kOutline[] = {
    {"transparent top-left corner", 5, 5, true},
    {"transparent top-right corner", kWidth - 5, 5, true},
    {"artwork under the left corner", 5, kCorner + 5, false},
    {"artwork between the corners", kWidth / 2, 5, false},
};

// Keys pressed in the launcher (xdotool names), none of which closes it.
inline const std::vector<std::string> kKeysThatNeverClose = {
    "Return", "Escape", "ctrl+Return", "shift+Escape", "F5", "ctrl+n", "alt+F4"};

// Left clicks on the tray icon one after another, from a shown launcher,
// and whether the launcher shows after each, at its first place.
struct TrayClick {
  const char* what;
  bool shownAfter;
};
inline constexpr TrayClick kTrayToggle[] = {
    {"the first click hides it", false},
    {"the next click shows it", true},
};

}  // namespace launcher_window
