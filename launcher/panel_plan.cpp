/*
 * Turns the configured links into a plan of controls, and picks the game address out of a
 * navigation. PlanPanelControls walks the links in order and sends page addresses through
 * PageAreaAddress for escaping; GameAddressFromNavigation tries MatchAt at successive positions
 * until the marker fits. Both sides share AlwaysEscaped, so a byte the one writes as %XX is a byte
 * the other accepts in that form.
 */
#include "panel_plan.h"

#include "package/text_encoding.h"

namespace {

// Bytes that never appear bare in an address the browser reports.
bool AlwaysEscaped(unsigned char byte) { return byte <= 0x20 || byte >= 0x7F; }

int HexValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  return -1;
}

// The length of the text in `address` from `at` that `marker` matches, or
// npos.
size_t MatchAt(const std::string& address, size_t at, const std::string& marker) {
  size_t i = at;
  for (char wanted : marker) {
    if (i < address.size() && address[i] == wanted) {
      ++i;
      continue;
    }
    const auto byte = static_cast<unsigned char>(wanted);
    // Only bytes that PageAreaAddress escapes may match as %XX: a space in the marker matches %20,
    // but A does not match %41. The bound keeps both hex digits inside the address.
    if (!AlwaysEscaped(byte) || i + 2 >= address.size() || address[i] != '%') {
      return std::string::npos;
    }
    const int high = HexValue(address[i + 1]), low = HexValue(address[i + 2]);
    if (high < 0 || low < 0 || high * 16 + low != byte) return std::string::npos;
    i += 3;
  }
  // This can exceed the marker's own length: a marker of one space matched as %20 gives 3.
  return i - at;
}

}  // namespace

std::string PageAreaAddress(const std::string& configured) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string address;
  for (char c : ToDisplayText(configured)) {
    const auto byte = static_cast<unsigned char>(c);
    if (AlwaysEscaped(byte)) {
      address += '%';
      address += kHex[byte >> 4];
      address += kHex[byte & 0xF];
    } else {
      // A % is copied as it is, so a configured %20 stays %20 rather than becoming %2520.
      address += c;
    }
  }
  return address;
}

std::vector<PanelControl> PlanPanelControls(const LauncherConfig& config,
                                            const std::function<bool()>& isFirstRun) {
  std::vector<PanelControl> controls;
  int pageAreas = 0;
  for (size_t i = 0; i < config.links.size(); ++i) {
    const LinkItem& link = config.links[i];
    // Skipped links count too: if link 2 has an unknown type, a button at link 3 still uses
    // config/3_n.png.
    const int number = static_cast<int>(i) + 1;
    PanelControl control{};
    control.linkNumber = number;
    control.x = link.x;
    control.y = link.y;
    switch (link.type) {
      case 1:
      case 2:
      case 3:
        control.kind = static_cast<LinkKind>(link.type);
        control.controlId = kLinkButtonIdBase + link.type;
        control.normalImage = "config/" + std::to_string(number) + "_n.png";
        control.pressedImage = "config/" + std::to_string(number) + "_d.png";
        // Only url buttons open an address; minimise and close have none.
        if (link.type == 1) control.url = link.url;
        break;
      case 4:
        control.kind = LinkKind::kPageArea;
        control.pageIndex = pageAreas;
        control.controlId = kFirstPageAreaId + pageAreas;
        control.width = link.width;
        control.height = link.height;
        control.url = PageAreaAddress(link.url);
        // The first run is used up when the first page area is created,
        // whether a first-run page is configured or not.
        if (pageAreas == 0 && isFirstRun() && !config.first_run_url.empty()) {
          control.url = PageAreaAddress(config.first_run_url);
        }
        ++pageAreas;
        break;
      default:
        // Goes on to the next link, past the push_back below.
        continue;
    }
    controls.push_back(std::move(control));
  }
  return controls;
}

std::optional<std::string> GameAddressFromNavigation(const std::string& address,
                                                     const std::string& marker) {
  if (marker.empty()) return std::nullopt;
  for (size_t at = 0; at < address.size(); ++at) {
    const size_t length = MatchAt(address, at, marker);
    if (length == std::string::npos) continue;
    // With the marker go: the address go:abc gives abc, while x?go:abc is returned whole.
    if (at == 0) return address.substr(length);
    return address;
  }
  return std::nullopt;
}
