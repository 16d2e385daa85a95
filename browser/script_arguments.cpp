#include "script_arguments.h"

std::vector<std::string> SplitScriptArguments(const std::string& text) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start <= text.size() && pieces.size() < kMaxScriptArguments) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    if (comma > start) pieces.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return pieces;
}
