#pragma once

#include <string>
#include <utility>
#include <vector>

#include "package/launcher_config.h"

// The pictures of the configuration folder that `launcher-pack new` writes:
// the launcher artwork main1.png (an irregular outline with transparent
// corners), the faces N_n.png and N_d.png of its buttons, the game window's
// sprite sheet style.png and its logo.png.

// The size of main1.png.
inline constexpr int kTemplateArtworkWidth = 960;
inline constexpr int kTemplateArtworkHeight = 600;

// Draws the pictures for `config`: page areas, buttons and the sheet's
// pictures go where it puts them, so pictures and configuration always
// agree. `title` (UTF-8) is lettered on the artwork. Answers the pictures as
// file names with PNG bytes, or false with `why`.
bool DrawTemplateArtwork(const LauncherConfig& config, const std::string& title,
                         std::vector<std::pair<std::string, std::string>>* pictures,
                         std::string* why);
