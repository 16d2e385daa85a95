/*
 * Stands in for the real desktop by keeping requests in public lists and taking replies from
 * queues that the test fills. The tray icon and the start listener hold a reference to the desktop
 * and clear its record of them when destroyed, so the desktop must outlive both. Posted tasks wait
 * until the test runs them.
 */
#include "fake_desktop.h"

FakeDesktop::FakeTrayIcon::FakeTrayIcon(FakeDesktop& desktop, std::vector<uint8_t> png,
                                        std::string text, TrayHandler events)
    : iconPng(std::move(png)), tip(std::move(text)), handler(std::move(events)), desktop_(desktop) {
  desktop_.tray_ = this;
}

FakeDesktop::FakeTrayIcon::~FakeTrayIcon() {
  // A newer icon may already have taken the slot, and destroying the older one must leave it
  // there.
  if (desktop_.tray_ == this) desktop_.tray_ = nullptr;
}

void FakeDesktop::ClickTray(TrayEvent event, ScreenPoint at) {
  if (tray_ && tray_->handler) tray_->handler(event, at);
}

void FakeDesktop::RunPostedTasks() {
  std::vector<std::function<void()>> tasks;
  // Swapping first lets a task post another without changing the list being walked; the new task
  // waits for the next call.
  tasks.swap(posted_);
  for (auto& task : tasks) task();
}

MessageAnswer FakeDesktop::ShowMessage(const std::string& text, const std::string& caption,
                                       MessageButtons buttons, void* owner) {
  messages.push_back({text, caption, buttons, owner});
  // The hook runs before the reply is taken, so it can still queue the answer for this very
  // message.
  if (whileMessageOpen) whileMessageOpen();
  if (messageAnswers.empty()) return MessageAnswer::kCancel;
  MessageAnswer answer = messageAnswers.front();
  messageAnswers.pop_front();
  return answer;
}

int FakeDesktop::ShowPopupMenu(const std::vector<std::string>& items, ScreenPoint at) {
  menus.push_back({items, at});
  if (menuChoices.empty()) return -1;
  int choice = menuChoices.front();
  menuChoices.pop_front();
  return choice;
}

std::unique_ptr<TrayIcon> FakeDesktop::AddTrayIcon(const std::vector<uint8_t>& iconPng,
                                                   const std::string& tip, TrayHandler handler) {
  return std::make_unique<FakeTrayIcon>(*this, iconPng, tip, std::move(handler));
}

bool FakeDesktop::OpenAddress(const std::string& address) {
  openedAddresses.push_back(address);
  return true;
}

bool FakeDesktop::StartProcess(const std::vector<std::string>& argv, std::string*) {
  startedProcesses.push_back(argv);
  return true;
}

class FakeDesktop::FakeStartListener final : public StartListener {
 public:
  explicit FakeStartListener(FakeDesktop& desktop) : desktop_(desktop) {}
  ~FakeStartListener() override {
    desktop_.listeningKey_.clear();
    desktop_.startHandler_ = nullptr;
  }

 private:
  FakeDesktop& desktop_;
};

std::unique_ptr<StartListener> FakeDesktop::ListenForStarts(const std::string& key,
                                                            std::function<void()> handler) {
  // While a key is held, a second request gets null, even for another key.
  if (!listeningKey_.empty()) return nullptr;
  listeningKey_ = key;
  startHandler_ = std::move(handler);
  return std::make_unique<FakeStartListener>(*this);
}

bool FakeDesktop::ReachRunningInstance(const std::string& key) {
  return !listeningKey_.empty() && key == listeningKey_;
}

bool FakeDesktop::StartAgain() {
  if (!startHandler_) return false;
  // A copy, because the handler may destroy the listener, which clears `startHandler_` while the
  // call is still running.
  const std::function<void()> handler = startHandler_;
  handler();
  return true;
}
