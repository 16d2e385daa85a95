#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/desktop.h"

// A desktop for tests: it records what the windows asked for and answers
// from scripted replies; nothing is shown.
class FakeDesktop final : public Desktop {
 public:
  struct Message {
    std::string text, caption;
    MessageButtons buttons;
    void* owner;
  };
  struct Menu {
    std::vector<std::string> items;
    ScreenPoint at;
  };
  class FakeTrayIcon;

  // Replies used in order; when none is left, message boxes answer Cancel
  // and menus close without a choice.
  std::deque<MessageAnswer> messageAnswers;
  std::deque<int> menuChoices;
  ScreenRect workArea{0, 0, 1920, 1040};
  ScreenRect screen{0, 0, 1920, 1080};
  bool notificationArea = true;
  // Runs while a message box is open, before it answers (what a page does
  // meanwhile, say).
  std::function<void()> whileMessageOpen;

  std::vector<Message> messages;
  std::vector<Menu> menus;
  std::vector<std::string> openedAddresses;
  std::vector<std::vector<std::string>> startedProcesses;

  // The tray icon shown now, or null.
  FakeTrayIcon* Tray() const { return tray_; }
  // Delivers `event` as the notification area would.
  void ClickTray(TrayEvent event, ScreenPoint at = {});
  // Runs what was posted, in order.
  void RunPostedTasks();
  // The key a window listens for later starts with, empty when none does.
  const std::string& ListeningKey() const { return listeningKey_; }
  // A later start of the program, as another instance makes it: answers
  // whether a window listened.
  bool StartAgain();

  MessageAnswer ShowMessage(const std::string& text, const std::string& caption,
                            MessageButtons buttons, void* owner) override;
  int ShowPopupMenu(const std::vector<std::string>& items, ScreenPoint at) override;
  std::unique_ptr<TrayIcon> AddTrayIcon(const std::vector<uint8_t>& iconPng,
                                        const std::string& tip, TrayHandler handler) override;
  bool HasNotificationArea() override { return notificationArea; }
  bool OpenAddress(const std::string& address) override;
  bool StartProcess(const std::vector<std::string>& argv, std::string* why) override;
  ScreenRect WorkArea() override { return workArea; }
  ScreenRect ScreenBounds() override { return screen; }
  ScreenRect MonitorAt(const ScreenRect&) override { return screen; }
  std::unique_ptr<StartListener> ListenForStarts(const std::string& key,
                                                 std::function<void()> handler) override;
  bool ReachRunningInstance(const std::string& key) override;
  void PostTask(std::function<void()> task) override { posted_.push_back(std::move(task)); }

 private:
  friend class FakeTrayIcon;
  class FakeStartListener;
  FakeTrayIcon* tray_ = nullptr;
  std::string listeningKey_;
  std::function<void()> startHandler_;
  std::vector<std::function<void()>> posted_;
};

class FakeDesktop::FakeTrayIcon final : public TrayIcon {
 public:
  FakeTrayIcon(FakeDesktop& desktop, std::vector<uint8_t> iconPng, std::string tip,
               TrayHandler handler);
  ~FakeTrayIcon() override;
  void SetTip(const std::string& tip) override { this->tip = tip; }
  bool IsEmbedded() const override { return embedded; }

  std::vector<uint8_t> iconPng;
  std::string tip;
  bool embedded = true;
  TrayHandler handler;

 private:
  FakeDesktop& desktop_;
};
