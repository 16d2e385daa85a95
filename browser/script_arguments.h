#pragma once

#include <string>
#include <vector>

// A page function gets at most this many arguments from an argument text.
constexpr size_t kMaxScriptArguments = 8;

// Splits the argument text of a page-function call at commas. Empty pieces
// are dropped: consecutive commas count as one, and a comma at either end
// gives nothing. Pieces after the first kMaxScriptArguments are dropped.
// "5,,abc" and ",5,abc," both give {"5", "abc"}; "" gives none.
std::vector<std::string> SplitScriptArguments(const std::string& text);
