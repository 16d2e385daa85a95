/*
 * Turns the probe's tab-separated lines into a list of dialogs. A "dialog" line opens a new entry
 * and the lines after it fill in that latest entry, so their order matters. Lines with an unknown
 * keyword are passed over.
 */
#include "support/wine/shown_dialogs.h"

#include <sstream>

namespace {

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, '\t')) fields.push_back(field);
  return fields;
}

}  // namespace

std::vector<ShownDialog> ParseShownDialogs(const std::string& probeOutput) {
  std::vector<ShownDialog> dialogs;
  std::stringstream lines(probeOutput);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::vector<std::string> fields = SplitTabs(line);
    if (fields.empty()) continue;
    if (fields[0] == "dialog") {
      dialogs.emplace_back();
      if (fields.size() == 2) dialogs.back().caption = fields[1];
      continue;
    }
    // Details ahead of the first "dialog" line have no entry to go to, and back() on an empty
    // vector is undefined.
    if (dialogs.empty()) continue;
    ShownDialog& dialog = dialogs.back();
    if (fields[0] == "owner" && fields.size() == 2) {
      dialog.owner = fields[1];
    } else if (fields[0] == "text" && fields.size() == 2) {
      dialog.texts.push_back(fields[1]);
    } else if (fields[0] == "icon") {
      ++dialog.icons;
    } else if (fields[0] == "default" && fields.size() == 2) {
      dialog.defaultButton = fields[1];
    } else if (fields[0] == "button" && fields.size() == 3) {
      int left = 0, top = 0, width = 0, height = 0;
      // The field holds four numbers: "10 20 80 25" gives the middle (50, 32), as halves round
      // down.
      std::stringstream(fields[2]) >> left >> top >> width >> height;
      dialog.buttons.push_back({fields[1], left + width / 2, top + height / 2});
    }
  }
  return dialogs;
}
