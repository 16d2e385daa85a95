#pragma once

#include <string>

// A plain message box of the start-up: no owner window, the caption, the
// text and an OK button, no icon. Returns when the player has closed it.
// `text` and `caption` are configured or built-in texts, UTF-8 or GB18030.
void ShowStartupMessage(const std::string& text, const std::string& caption);
