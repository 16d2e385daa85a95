#include "launcher/win32/launcher_standard_dlg.h"

#include <cstdio>

#include "browser/offline_page_item.h"
#include "launcher/win32/launcher_translucent_dlg.h"
#include "package/local_state_file.h"
#include "package/messages.h"
#include "package/text_encoding.h"
#include "update/update_worker.h"

namespace {

// The panel's background: pure magenta is invisible and lets the pointer
// through to the artwork. No button picture is expected to use it.
constexpr COLORREF kColorKey = RGB(255, 0, 255);
// Posted to the panel: make the page areas, once the pair runs.
constexpr UINT kMakePageAreasMessage = WM_APP + 0x30;
// Posted to the panel: the game address is chosen, close the launcher.
// Posted, so that the navigation that chose it has returned first.
constexpr UINT kHandOverMessage = WM_APP + 0x31;

}  // namespace

CLauncherStandardDlg::CLauncherStandardDlg(CLauncherTranslucentDlg& frame,
                                           LauncherPanelContext context)
    : CStandardDialog(kColorKey, &frame), frame_(frame), context_(std::move(context)) {
  pageAreaEvents_.panel = this;
}

CLauncherStandardDlg::~CLauncherStandardDlg() { DestroyControls(); }

void CLauncherStandardDlg::DestroyControls() {
  // Buttons first, then page areas, each window destroyed with its object.
  linkButtons_.clear();
  pageAreas_.clear();
}

void CLauncherStandardDlg::StartUpdateCheck() {
  // The worker says on stderr what it did; nothing here acts on its
  // outcome, and nothing of the panel is captured: the worker may outlive it.
  StartUpdateThread(MakeUpdateTask(context_.package->GetConfig(), context_.executablePath),
                    [](int) {});
}

bool CLauncherStandardDlg::OnInitDialog() {
  documentCompleteCount_ = 0;
  const LauncherConfig& config = context_.package->GetConfig();
  if (!config.versionUrl.empty()) StartUpdateCheck();
  std::string why;
  offlinePage_ = ReadOfflinePage(*context_.package, &why);
  if (!why.empty()) std::fprintf(stderr, "launcher: %s\n", why.c_str());

  LocalStateFile state(context_.executablePath);
  const std::vector<PanelControl> controls =
      PlanPanelControls(config, [&state] { return state.CheckFirstRun(); });
  for (const PanelControl& control : controls) {
    if (control.kind == LinkKind::kPageArea) {
      pendingPageAreas_.push_back(control);
      continue;
    }
    // A missing picture or a control that cannot be made stops here; what
    // was made so far stays and the launcher keeps running.
    if (!CreateLinkButton(control)) break;
  }
  // Page areas come once the pair runs: a browser control and its start
  // would keep the artwork off the screen meanwhile.
  if (!pendingPageAreas_.empty()) PostMessageW(GetSafeHwnd(), kMakePageAreasMessage, 0, 0);
  return true;
}

void CLauncherStandardDlg::CreatePendingPageAreas() {
  std::vector<PanelControl> pending;
  pending.swap(pendingPageAreas_);
  for (const PanelControl& control : pending) {
    if (!CreatePageArea(control)) break;
  }
}

bool CLauncherStandardDlg::LoadPicture(const std::string& name, Bitmap* bitmap) {
  Failure why;
  if (context_.package->LoadBitmapItem(name, bitmap, &why)) return true;
  if (!why.detail.empty()) std::fprintf(stderr, "launcher: %s\n", why.detail.c_str());
  if (!why.message.empty()) {
    frame_.GetDesktop().ShowMessage(why.message, messages::kStartupCaption, MessageButtons::kOk,
                                    nullptr);
  }
  return false;
}

bool CLauncherStandardDlg::CreateLinkButton(const PanelControl& control) {
  Bitmap normal, pressed;
  if (!LoadPicture(control.normalImage, &normal)) return false;
  auto button = std::make_unique<CxSkinButton>();
  const ScreenRect rect{control.x, control.y, normal.width, normal.height};
  if (!button->Create("", rect, GetSafeHwnd(), control.controlId)) {
    std::fprintf(stderr, "launcher: cannot make the button of link %d\n", control.linkNumber);
    return false;
  }
  CxSkinButton* made = button.get();
  linkButtons_.push_back(std::move(button));
  made->SetButtonType(static_cast<uint8_t>(control.kind));
  made->SetButtonIndex(control.linkNumber);
  // Without its pressed picture the button stays, drawn plainly.
  if (!LoadPicture(control.pressedImage, &pressed)) return false;
  made->SetSkin(normal, pressed);
  if (control.kind == LinkKind::kUrlButton) {
    made->SetLinkUrl(control.url);
    Desktop* desktop = &frame_.GetDesktop();
    made->SetLinkHandler([desktop](const std::string& address) {
      if (!desktop->OpenAddress(address)) {
        std::fprintf(stderr, "launcher: nothing opens %s\n", address.c_str());
      }
    });
  }
  return true;
}

bool CLauncherStandardDlg::CreatePageArea(const PanelControl& control) {
  if (!context_.createBrowser) return false;
  std::unique_ptr<CWebBrowser> area = context_.createBrowser();
  const BrowserRect rect{control.x, control.y, control.x + control.width,
                         control.y + control.height};
  if (!area || !area->Create("", false, rect, GetSafeHwnd(), control.controlId)) {
    std::fprintf(stderr, "launcher: cannot make the page area of link %d\n", control.linkNumber);
    return false;
  }
  CWebBrowser* made = area.get();
  pageAreas_.push_back(std::move(area));
  made->put_Silent(true);
  if (control.pageIndex == 0) made->Advise(this);
  made->Advise(&pageAreaEvents_);
  OfflinePageSettings offline;
  offline.timeLimitSeconds = context_.package->GetConfig().pageTimeout;
  // The first page area's first load decides when the page areas show: it
  // must not wait on a slow picture beyond the limit.
  if (control.pageIndex == 0) offline.firstLoad = PageRecovery::FirstLoad::kSettlesAtLimit;
  offline.page = offlinePage_;
  made->EnableOfflinePage(offline);
  made->AttachUIController(false);
  made->ImportSavedCookies(control.url);
  made->Navigate(control.url);
  return true;
}

void CLauncherStandardDlg::SaveAllPageCookies() {
  for (const auto& area : pageAreas_) area->SaveDocumentCookies();
}

void CLauncherStandardDlg::MainFrameNavigate(CWebBrowser&, const std::string& address) {
  // The page area's own document only: a frame inside it (an advertisement,
  // say) never chooses the game.
  if (handedOver_) return;
  const std::string marker = ToDisplayText(context_.package->GetConfig().gameheader);
  std::optional<std::string> gameAddress = GameAddressFromNavigation(address, marker);
  if (!gameAddress) return;
  handedOver_ = true;
  gameAddress_ = *gameAddress;
  // Whatever the pages stored up to now (a login, say) is kept for the game
  // page and the next run.
  SaveAllPageCookies();
  PostMessageW(GetSafeHwnd(), kHandOverMessage, 0, 0);
}

void CLauncherStandardDlg::FinishHandOver() {
  if (context_.setSelectedGameAddress) context_.setSelectedGameAddress(gameAddress_);
  frame_.CloseLauncher();
}

void CLauncherStandardDlg::DocumentComplete(CWebBrowser&, const std::string&) {
  FirstPageAreaCompleted();
}

void CLauncherStandardDlg::OfflinePageShown(CWebBrowser&, const std::string&) {
  FirstPageAreaCompleted();
}

void CLauncherStandardDlg::FirstLoadSettled(CWebBrowser&) { FirstPageAreaCompleted(); }

void CLauncherStandardDlg::FirstPageAreaCompleted() {
  // All page areas show together once the first one has its first document.
  if (++documentCompleteCount_ != 1) return;
  for (const auto& area : pageAreas_) {
    area->SaveDocumentCookies();
    area->Show(true);
  }
}

void CLauncherStandardDlg::PageAreaEvents::DocumentComplete(CWebBrowser& browser,
                                                            const std::string&) {
  // Cookies a page sets after its first load (a login) survive the run too.
  if (panel->documentCompleteCount_ > 0) browser.SaveDocumentCookies();
}

void CLauncherStandardDlg::OnCommand(int id, int code) {
  if (code != BN_CLICKED) return;
  switch (id) {
    case kMinimiseButtonId:
      // Started hidden, the launcher goes back to the tray instead.
      if (startHidden_) {
        frame_.ShowPair(false);
      } else {
        frame_.MinimizePair();
      }
      break;
    case kCloseButtonId:
      if (frame_.ConfirmExit(GetSafeHwnd())) frame_.CloseLauncher();
      break;
    default:
      break;
  }
}

LRESULT CLauncherStandardDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kMakePageAreasMessage:
      CreatePendingPageAreas();
      return 0;
    case kHandOverMessage:
      FinishHandOver();
      return 0;
    case WM_DESTROY:
      // The controls' windows go with their objects, before this window.
      if (!handedOver_) SaveAllPageCookies();
      DestroyControls();
      break;
    default:
      break;
  }
  return CStandardDialog::WindowProc(message, wParam, lParam);
}
