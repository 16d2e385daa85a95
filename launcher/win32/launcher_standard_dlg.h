#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/win32/web_browser.h"
#include "launcher/panel_plan.h"
#include "package/package_reader.h"
#include "skin/win32/skin_button.h"
#include "skin/win32/standard_dialog.h"

class CLauncherTranslucentDlg;

// What the panel needs from start-up.
struct LauncherPanelContext {
  PackageReader* package = nullptr;  // configuration and button pictures
  std::string executablePath;        // the state file beside it
  BrowserFactory createBrowser;      // the page areas' hosts
  // Hands the chosen game address to the application.
  std::function<void(const std::string& address)> setSelectedGameAddress;
};

// The launcher's control layer over the frame's artwork: image buttons and
// page areas made from the configured links. It shows the first-run page
// once, shows every page area together when the first one has its first
// document (or the offline page, or a first load settled at the time
// limit), and watches the navigations of the first page area's own
// document: one whose address carries the configured `gameheader` marker
// becomes the game address, and the launcher closes. Enter and Escape do
// nothing here; only the close button (after its confirmation), the tray
// menu and a hand-over end the launcher.
class CLauncherStandardDlg : public CStandardDialog, private IWebBrowserEvents {
 public:
  CLauncherStandardDlg(CLauncherTranslucentDlg& frame, LauncherPanelContext context);
  ~CLauncherStandardDlg() override;

  void SetStartHidden(bool value) { startHidden_ = value; }

  void OnOK() override {}
  void OnCancel() override {}

  const std::vector<std::unique_ptr<CxSkinButton>>& LinkButtons() const { return linkButtons_; }
  const std::vector<std::unique_ptr<CWebBrowser>>& PageAreas() const { return pageAreas_; }

 protected:
  bool OnInitDialog() override;
  // The command of a link button (202 minimise, 203 close).
  void OnCommand(int id, int code) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void StartUpdateCheck();
  // Every page area reports its completed documents here; only the first
  // one's events decide anything beyond saving cookies.
  struct PageAreaEvents : IWebBrowserEvents {
    CLauncherStandardDlg* panel = nullptr;
    void DocumentComplete(CWebBrowser& browser, const std::string& address) override;
  };

  bool CreateLinkButton(const PanelControl& control);
  bool CreatePageArea(const PanelControl& control);
  void CreatePendingPageAreas();
  bool LoadPicture(const std::string& name, Bitmap* bitmap);
  void SaveAllPageCookies();
  void FinishHandOver();
  void DestroyControls();

  // Events of the first page area.
  void MainFrameNavigate(CWebBrowser& browser, const std::string& address) override;
  void DocumentComplete(CWebBrowser& browser, const std::string& address) override;
  void OfflinePageShown(CWebBrowser& browser, const std::string& address) override;
  void FirstLoadSettled(CWebBrowser& browser) override;
  // The first page area has a document to show: the first time, every page
  // area shows.
  void FirstPageAreaCompleted();

  CLauncherTranslucentDlg& frame_;
  LauncherPanelContext context_;
  bool startHidden_ = false;
  bool handedOver_ = false;
  std::string gameAddress_;
  // Page areas planned at start-up, made once the pair is running.
  std::vector<PanelControl> pendingPageAreas_;
  int documentCompleteCount_ = 0;
  std::string offlinePage_;  // the operator's, or empty for the built-in one
  std::vector<std::unique_ptr<CxSkinButton>> linkButtons_;
  std::vector<std::unique_ptr<CWebBrowser>> pageAreas_;
  PageAreaEvents pageAreaEvents_;
};
