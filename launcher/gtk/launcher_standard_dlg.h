#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/gtk/web_browser_ex.h"
#include "launcher/panel_plan.h"
#include "package/package_reader.h"
#include "skin/gtk/skin_button.h"
#include "skin/gtk/standard_dialog.h"

class CLauncherTranslucentDlg;

// What the panel needs from start-up.
struct LauncherPanelContext {
  PackageReader* package = nullptr;  // configuration and button pictures
  std::string executablePath;        // the state file beside it; the update replaces it
  // Hands the chosen game address to the application.
  std::function<void(const std::string& address)> setSelectedGameAddress;
};

// The launcher's control layer over the frame's artwork: image buttons and
// page areas made from the configured links. It starts the update check,
// shows the first-run page once, shows every page area together when the
// first one has loaded its first document, and watches the navigations of
// the first page area's own document (not of frames inside it): one whose
// address carries the configured `gameheader` marker becomes the game
// address, and the launcher closes. A page that cannot be
// shown gives way to the offline page, which counts as the first page
// area's first document too, as does a first page whose main document is
// there when the time limit ends; so the page areas never stay hidden.
class CLauncherStandardDlg : public CStandardDialog, private IWebBrowserEvents {
 public:
  CLauncherStandardDlg(CLauncherTranslucentDlg& frame, LauncherPanelContext context);
  ~CLauncherStandardDlg() override;

  void SetStartHidden(bool value) { startHidden_ = value; }

  // The command of a link button (202 minimise, 203 close).
  void OnCommand(int id);
  // What the pages stored last is kept when the launcher closes; after a
  // hand-over the pages end with their web process.
  void OnDestroy() override;
  // Makes the page areas.
  void OnFirstFrameShown() override;

  const std::vector<std::unique_ptr<CxSkinButton>>& LinkButtons() const { return linkButtons_; }
  const std::vector<std::unique_ptr<CWebBrowserEx>>& PageAreas() const { return pageAreas_; }

 protected:
  bool OnInitDialog() override;

 private:
  // Every page area reports its completed documents here; only the first
  // one's events decide anything beyond saving cookies.
  struct PageAreaEvents : IWebBrowserEvents {
    CLauncherStandardDlg* panel = nullptr;
    void DocumentComplete(CWebBrowser& browser, const std::string& address) override;
  };

  // The frame this panel lies over, as set by `SetTranslucentWindow`; null
  // when none is set.
  CLauncherTranslucentDlg* Frame() const;
  void StartUpdateCheck();
  bool CreateLinkButton(const PanelControl& control);
  bool CreatePageArea(const PanelControl& control);
  bool LoadPicture(const std::string& name, Bitmap* bitmap);
  void SaveAllPageCookies();

  // Events of the first page area.
  void MainFrameNavigate(CWebBrowser& browser, const std::string& address) override;
  void DocumentComplete(CWebBrowser& browser, const std::string& address) override;
  void OfflinePageShown(CWebBrowser& browser, const std::string& address) override;
  void FirstLoadSettled(CWebBrowser& browser) override;
  // The first page area has a document to show: the first time, every page
  // area shows.
  void FirstPageAreaCompleted();

  LauncherPanelContext context_;
  bool startHidden_ = false;
  bool handedOver_ = false;
  // Page areas planned at start-up, made once the artwork is on the screen.
  std::vector<PanelControl> pendingPageAreas_;
  int documentCompleteCount_ = 0;
  std::string offlinePage_;  // the operator's, or empty for the built-in one
  std::vector<std::unique_ptr<CxSkinButton>> linkButtons_;
  std::vector<std::unique_ptr<CWebBrowserEx>> pageAreas_;
  PageAreaEvents pageAreaEvents_;
};
