#include "panel_plan.h"

std::vector<PanelControl> PlanPanelControls(const LauncherConfig& config,
                                            const std::function<bool()>& isFirstRun) {
  std::vector<PanelControl> controls;
  int pageAreas = 0;
  for (size_t i = 0; i < config.links.size(); ++i) {
    const LinkItem& link = config.links[i];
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
        control.url = link.url;
        // The first run is used up when the first page area is created,
        // whether a first-run page is configured or not.
        if (pageAreas == 0 && isFirstRun() && !config.first_run_url.empty()) {
          control.url = config.first_run_url;
        }
        ++pageAreas;
        break;
      default:
        continue;
    }
    controls.push_back(std::move(control));
  }
  return controls;
}

std::optional<std::string> GameAddressFromNavigation(const std::string& address,
                                                     const std::string& marker) {
  if (marker.empty()) return std::nullopt;
  const size_t at = address.find(marker);
  if (at == std::string::npos) return std::nullopt;
  if (at == 0) return address.substr(marker.size());
  return address;
}
