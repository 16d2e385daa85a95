// Drives the Win32 desktop for win32_desktop_tests, which runs it under
// Wine on a private X server and gives real X input to what it shows. Each
// command prints, in UTF-8 and one flushed line at a time, what it saw:
//   message ok|okcancel CAPTION TEXT   answer <TAB> ok|cancel
//       (the box is owned by a visible window titled "Probe owner")
//   menu X Y ITEM...                   item <TAB> text <TAB> left top width height
//                                      chosen <TAB> index
//   tray PNG TIP                       added <TAB> embedded 0|1 <TAB> area 0|1
//                                      event <TAB> leftup|doubleclick|rightup|unavailable <TAB> x y
//                                      (ends after the first left-up)
//   tasks THREADS EACH                 tasks <TAB> ran <TAB> on the UI thread <TAB> in order
//   screen                             workarea|screen|nearest|middle <TAB> x y width height
//   start ARGS-FILE                    started <TAB> 1|0 <TAB> why
//                                      echoed <TAB> argument   (each, as the started copy got it)
//       ARGS-FILE (UTF-8): a folder name to make under %TEMP%, then the arguments
//   open ADDRESS                       opened <TAB> 1|0
//   echo OUT-FILE ARGUMENT...          writes its arguments to OUT-FILE, one a line
//   forget-icon                        forgotten <TAB> 1|0
//       (takes the icon of another probe out of the notification area, as a
//       restarting Explorer loses it)
//   taskbar-created                    broadcast <TAB> 1|0
//       (tells every window that the taskbar is back, as Explorer does)
//   listen KEY                         listening | taken, then reached (and ends)
//   reach KEY                          reached <TAB> 1|0
#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "package/win32/wide_text.h"
#include "platform/desktop.h"
#include "platform/win32/message_loop.h"

namespace {

// Bounded waits for what another process or the shell does.
constexpr int kWaitMs = 60000;

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::string RectText(const RECT& r) {
  return std::to_string(r.left) + " " + std::to_string(r.top) + " " +
         std::to_string(r.right - r.left) + " " + std::to_string(r.bottom - r.top);
}

std::string RectText(const ScreenRect& r) {
  return RectText(RECT{r.x, r.y, r.x + r.width, r.y + r.height});
}

// Lists the items of the popup menu this process shows, once it is on the
// screen, with their places, from a thread beside the one in the menu's
// loop: menus are readable from any thread of their process.
void ReportMenuWhenShown() {
  for (int waited = 0; waited < kWaitMs; waited += 50) {
    HWND window = FindWindowW(L"#32768", nullptr);
    DWORD process = 0;
    if (window && IsWindowVisible(window) && GetWindowThreadProcessId(window, &process) &&
        process == GetCurrentProcessId()) {
      HMENU menu = reinterpret_cast<HMENU>(SendMessageW(window, MN_GETHMENU, 0, 0));
      const int count = GetMenuItemCount(menu);
      for (int i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
        RECT r{};
        GetMenuItemRect(nullptr, menu, static_cast<UINT>(i), &r);
        Say("item\t" + Utf8FromWide(text) + "\t" + RectText(r));
      }
      return;
    }
    Sleep(50);
  }
  Say("item\tnone shown");
}

const char* EventName(TrayEvent event) {
  switch (event) {
    case TrayEvent::kLeftUp:
      return "leftup";
    case TrayEvent::kLeftDoubleClick:
      return "doubleclick";
    case TrayEvent::kRightUp:
      return "rightup";
    case TrayEvent::kUnavailable:
      return "unavailable";
  }
  return "?";
}

std::vector<uint8_t> ReadBytes(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> ReadLines(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

int Message(Desktop& desktop, const std::vector<std::string>& args) {
  if (args.size() != 3) return 2;
  HWND owner = CreateWindowExW(0, L"Static", L"Probe owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               10, 10, 200, 100, nullptr, nullptr, nullptr, nullptr);
  const MessageAnswer answer = desktop.ShowMessage(
      args[2], args[1], args[0] == "ok" ? MessageButtons::kOk : MessageButtons::kOkCancel, owner);
  Say(std::string("answer\t") + (answer == MessageAnswer::kOk ? "ok" : "cancel"));
  DestroyWindow(owner);
  return 0;
}

int Menu(Desktop& desktop, const std::vector<std::string>& args) {
  if (args.size() < 2) return 2;
  std::thread reader(ReportMenuWhenShown);
  const int chosen = desktop.ShowPopupMenu({args.begin() + 2, args.end()},
                                           {std::stoi(args[0]), std::stoi(args[1])});
  reader.join();
  Say("chosen\t" + std::to_string(chosen));
  return 0;
}

int Tray(Desktop& desktop, const std::vector<std::string>& args) {
  if (args.size() != 2) return 2;
  std::unique_ptr<TrayIcon> icon = desktop.AddTrayIcon(
      ReadBytes(WideFromUtf8(args[0])), args[1], [](TrayEvent event, ScreenPoint at) {
        Say(std::string("event\t") + EventName(event) + "\t" + std::to_string(at.x) + " " +
            std::to_string(at.y));
        if (event == TrayEvent::kLeftUp) PostQuitMessage(0);
      });
  if (!icon) return 1;
  Say(std::string("added\tembedded ") + (icon->IsEmbedded() ? "1" : "0") + "\tarea " +
      (desktop.HasNotificationArea() ? "1" : "0"));
  return RunMessageLoop();
}

int Tasks(Desktop& desktop, const std::vector<std::string>& args) {
  if (args.size() != 2) return 2;
  const int threads = std::stoi(args[0]), each = std::stoi(args[1]);
  const DWORD uiThread = GetCurrentThreadId();
  int ran = 0, onUiThread = 0, inOrder = 0;
  std::vector<int> lastOf(static_cast<size_t>(threads), -1);
  std::vector<std::thread> posters;
  for (int t = 0; t < threads; ++t) {
    posters.emplace_back([&, t] {
      for (int i = 0; i < each; ++i) {
        desktop.PostTask([&, t, i] {
          ++ran;
          if (GetCurrentThreadId() == uiThread) ++onUiThread;
          if (lastOf[t] == i - 1) ++inOrder;
          lastOf[t] = i;
          if (ran == threads * each) PostQuitMessage(0);
        });
      }
    });
  }
  RunMessageLoop();
  for (std::thread& poster : posters) poster.join();
  Say("tasks\t" + std::to_string(ran) + "\t" + std::to_string(onUiThread) + "\t" +
      std::to_string(inOrder));
  return 0;
}

int Screen(Desktop& desktop) {
  const ScreenRect bounds = desktop.ScreenBounds();
  Say("workarea\t" + RectText(desktop.WorkArea()));
  Say("screen\t" + RectText(bounds));
  Say("nearest\t" + RectText(desktop.MonitorAt({bounds.width + 5000, bounds.height + 5000, 10, 10})));
  Say("middle\t" + RectText(desktop.MonitorAt({bounds.width / 2, bounds.height / 2, 10, 10})));
  return 0;
}

int Start(Desktop& desktop, const std::vector<std::string>& args) {
  if (args.size() != 1) return 2;
  std::vector<std::string> lines = ReadLines(WideFromUtf8(args[0]));
  if (lines.empty()) return 2;
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + WideFromUtf8(lines[0]);
  CreateDirectoryW(folder.c_str(), nullptr);
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::wstring copy = folder + L"\\" + WideFromUtf8(lines[0]) + L".exe";
  const std::wstring out = folder + L"\\echoed.txt";
  DeleteFileW(out.c_str());
  if (!CopyFileW(self, copy.c_str(), FALSE)) {
    Say("started\t0\tcannot copy the probe: " + SystemErrorText(GetLastError()));
    return 1;
  }
  std::vector<std::string> argv = {Utf8FromWide(copy), "echo", Utf8FromWide(out)};
  argv.insert(argv.end(), lines.begin() + 1, lines.end());
  std::string why;
  const bool started = desktop.StartProcess(argv, &why);
  Say(std::string("started\t") + (started ? "1" : "0") + "\t" + why);
  if (!started) return 1;
  for (int waited = 0; waited < kWaitMs; waited += 50) {
    if (GetFileAttributesW(out.c_str()) != INVALID_FILE_ATTRIBUTES) break;
    Sleep(50);
  }
  for (const std::string& line : ReadLines(out)) Say("echoed\t" + line);
  return 0;
}

int Echo(const std::vector<std::string>& args) {
  if (args.empty()) return 2;
  // Written aside and renamed, so that the file appears whole.
  const std::wstring out = WideFromUtf8(args[0]);
  const std::wstring part = out + L".part";
  {
    std::ofstream file(std::filesystem::path(part), std::ios::binary);
    for (size_t i = 1; i < args.size(); ++i) file << args[i] << "\n";
  }
  return MoveFileW(part.c_str(), out.c_str()) ? 0 : 1;
}

int Listen(Desktop& desktop, const std::vector<std::string>& args) {
  if (args.size() != 1) return 2;
  std::unique_ptr<StartListener> listener = desktop.ListenForStarts(args[0], [] {
    Say("reached");
    PostQuitMessage(0);
  });
  Say(listener ? "listening" : "taken");
  return listener ? RunMessageLoop() : 0;
}

int ForgetIcon() {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = FindWindowW(L"LauncherNotifyIcon", nullptr);
  data.uID = 128;
  Say(std::string("forgotten\t") + (data.hWnd && Shell_NotifyIconW(NIM_DELETE, &data) ? "1" : "0"));
  return 0;
}

int TaskbarCreated() {
  const BOOL sent =
      SendNotifyMessageW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  Say(std::string("broadcast\t") + (sent ? "1" : "0"));
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 2; i < argc; ++i) args.push_back(Utf8FromWide(argv[i]));
  const std::string command = argc > 1 ? Utf8FromWide(argv[1]) : "";
  if (command == "echo") return Echo(args);
  if (command == "forget-icon") return ForgetIcon();
  if (command == "taskbar-created") return TaskbarCreated();
  std::string why;
  std::unique_ptr<Desktop> desktop = StartWin32Desktop(&why);
  if (!desktop) {
    std::fprintf(stderr, "desktop_probe: %s\n", why.c_str());
    return 1;
  }
  if (command == "message") return Message(*desktop, args);
  if (command == "menu") return Menu(*desktop, args);
  if (command == "tray") return Tray(*desktop, args);
  if (command == "tasks") return Tasks(*desktop, args);
  if (command == "screen") return Screen(*desktop);
  if (command == "start") return Start(*desktop, args);
  if (command == "listen") return Listen(*desktop, args);
  if (command == "open") {
    Say(std::string("opened\t") + (desktop->OpenAddress(args.empty() ? "" : args[0]) ? "1" : "0"));
    return 0;
  }
  if (command == "reach") {
    Say(std::string("reached\t") + (desktop->ReachRunningInstance(args.at(0)) ? "1" : "0"));
    return 0;
  }
  std::fprintf(stderr, "desktop_probe: unknown command \"%s\"\n", command.c_str());
  return 2;
}
