#include "launcher/gtk/launcher_standard_dlg.h"

#include <glib.h>

#include <cstdio>

#include "browser/gtk/browser_session.h"
#include "browser/offline_page_item.h"
#include "launcher/gtk/launcher_translucent_dlg.h"
#include "package/local_state_file.h"
#include "package/messages.h"
#include "package/text_encoding.h"
#include "update/update_worker.h"

namespace {

// How long handing over to the game, or closing, waits for the page areas'
// cookies to reach the store file, so that a login made a moment ago is
// there for the next run. A save takes milliseconds; a stuck network process
// must delay the game, or the end, by little more than a moment.
constexpr int kCookieSaveWaitMs = 2000;

}  // namespace

CLauncherStandardDlg::CLauncherStandardDlg(CLauncherTranslucentDlg& frame,
                                           LauncherPanelContext context)
    : CStandardDialog(&frame), context_(std::move(context)) {
  pageAreaEvents_.panel = this;
}

CLauncherStandardDlg::~CLauncherStandardDlg() {
  // Buttons first, then page areas, each window destroyed with its object.
  linkButtons_.clear();
  pageAreas_.clear();
}

CLauncherTranslucentDlg* CLauncherStandardDlg::Frame() const {
  return dynamic_cast<CLauncherTranslucentDlg*>(GetTranslucentWindow());
}

bool CLauncherStandardDlg::OnInitDialog() {
  documentCompleteCount_ = 0;
  const LauncherConfig& config = context_.package->GetConfig();
  // The check runs before any control exists, and goes on after the
  // launcher has closed.
  if (!config.versionUrl.empty()) StartUpdateCheck();
  CLauncherTranslucentDlg* frame = Frame();
  if (!frame) return true;

  frame->SetWindowText(ToDisplayText(config.title));
  std::string why;
  offlinePage_ = ReadOfflinePage(*context_.package, &why);
  if (!why.empty()) std::fprintf(stderr, "launcher: %s\n", why.c_str());

  LocalStateFile state(context_.executablePath);
  const std::vector<PanelControl> controls =
      PlanPanelControls(config, [&state] { return state.CheckFirstRun(); });
  for (const PanelControl& control : controls) {
    // Page areas come after the first frame: a web view and its processes
    // would keep the artwork off the screen meanwhile.
    if (control.kind == LinkKind::kPageArea) {
      pendingPageAreas_.push_back(control);
      continue;
    }
    // A missing picture or a control that cannot be made stops here; what
    // was made so far stays and the launcher keeps running.
    if (!CreateLinkButton(control)) break;
  }
  return true;
}

void CLauncherStandardDlg::OnFirstFrameShown() {
  std::vector<PanelControl> pending;
  pending.swap(pendingPageAreas_);
  for (const PanelControl& control : pending) {
    if (!CreatePageArea(control)) break;
  }
}

void CLauncherStandardDlg::StartUpdateCheck() {
  UpdateTask task = MakeUpdateTask(context_.package->GetConfig(), context_.executablePath);
  // The outcome reaches the UI thread, where nothing acts on it (the worker
  // has said why on stderr). Nothing of the panel is captured: the worker
  // may outlive it.
  StartUpdateThread(std::move(task), [](int outcome) {
    g_idle_add([](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, GINT_TO_POINTER(outcome));
  });
}

bool CLauncherStandardDlg::LoadPicture(const std::string& name, Bitmap* bitmap) {
  Failure why;
  if (context_.package->LoadBitmapItem(name, bitmap, &why)) return true;
  if (!why.detail.empty()) std::fprintf(stderr, "launcher: %s\n", why.detail.c_str());
  if (!why.message.empty()) {
    Frame()->GetDesktop().ShowMessage(why.message, messages::kStartupCaption,
                                      MessageButtons::kOk, nullptr);
  }
  return false;
}

bool CLauncherStandardDlg::CreateLinkButton(const PanelControl& control) {
  Bitmap normal, pressed;
  if (!LoadPicture(control.normalImage, &normal)) return false;
  auto button = std::make_unique<CxSkinButton>(Frame()->GetDesktop());
  const ScreenRect rect{control.x, control.y, normal.width, normal.height};
  if (!button->Create("", rect, GTK_WIDGET(GetLayer()), control.controlId,
                      [this](int id) { OnCommand(id); })) {
    return false;
  }
  CxSkinButton* made = button.get();
  linkButtons_.push_back(std::move(button));
  // Without its pressed picture the button stays, drawn plainly.
  if (!LoadPicture(control.pressedImage, &pressed)) return false;
  made->SetSkin(std::move(normal), std::move(pressed));
  if (control.kind == LinkKind::kUrlButton) made->SetLinkUrl(control.url);
  made->SetButtonType(static_cast<uint8_t>(control.kind));
  return true;
}

bool CLauncherStandardDlg::CreatePageArea(const PanelControl& control) {
  auto area = std::make_unique<CWebBrowserEx>();
  const BrowserRect rect{control.x, control.y, control.x + control.width,
                         control.y + control.height};
  // All page areas share the first one's web process: one process for the
  // launcher's pages instead of one each.
  const CWebBrowser* first = pageAreas_.empty() ? nullptr : pageAreas_.front().get();
  if (!area->Create("", false, rect, GTK_WIDGET(GetLayer()), control.controlId, first)) {
    return false;
  }
  CWebBrowserEx* made = area.get();
  pageAreas_.push_back(std::move(area));
  if (control.pageIndex == 0) made->Advise(this);
  made->Advise(&pageAreaEvents_);
  OfflinePageSettings offline;
  offline.timeLimitSeconds = context_.package->GetConfig().pageTimeout;
  // The first page area's first load decides when the page areas show: it
  // must not wait on a slow picture beyond the limit.
  if (control.pageIndex == 0) offline.firstLoad = PageRecovery::FirstLoad::kSettlesAtLimit;
  offline.page = offlinePage_;
  made->EnableOfflinePage(offline);
  made->Navigate("about:blank");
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
  // Whatever the pages stored up to now (a login, say) is kept for the game
  // page and the next run.
  SaveAllPageCookies();
  // Runs the main loop meanwhile: this navigation's own handlers may run
  // again inside, and find the hand-over done.
  BrowserSession::Get().WaitForCookieSaves(kCookieSaveWaitMs);
  // The player may have closed the launcher meanwhile: then no game starts.
  CLauncherTranslucentDlg* frame = Frame();
  if (!frame || frame->IsEnding()) return;
  if (context_.setSelectedGameAddress) context_.setSelectedGameAddress(*gameAddress);
  OnOK();
}

void CLauncherStandardDlg::OnDestroy() {
  if (pageAreas_.empty()) return;
  if (handedOver_) {
    // Cookies were saved and waited for at the hand-over. The game window
    // comes next: the launcher's pages, and the navigation that handed
    // over, end with their web process now rather than go on beside the
    // game page while it loads. The other areas share the first one's
    // process and go before it, so that none of them sees it end.
    for (size_t i = pageAreas_.size(); i-- > 1;) pageAreas_[i]->DestroyWindow();
    pageAreas_.front()->DestroyWindowAndProcess();
    return;
  }
  SaveAllPageCookies();
  BrowserSession::Get().WaitForCookieSaves(kCookieSaveWaitMs);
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

void CLauncherStandardDlg::OnCommand(int id) {
  CLauncherTranslucentDlg* frame = Frame();
  if (!frame) return;
  switch (id) {
    case kMinimiseButtonId:
      // Started hidden, the launcher goes back to the tray instead.
      if (startHidden_) {
        frame->HideWindow();
      } else {
        frame->MinimizeWindow();
      }
      break;
    case kCloseButtonId:
      if (frame->ConfirmExit(frame->GetWindow())) OnOK();
      break;
    default:
      break;
  }
}
