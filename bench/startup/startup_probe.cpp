// Times a program's start-up as a person sees it: from its exec to its
// window being mapped, and to the first frame of its picture on the screen.
//
//   startup_probe PNG -- PROGRAM [ARGUMENTS...]
//   startup_probe --first-map -- PROGRAM [ARGUMENTS...]
//
// PNG is the picture the program shows in a window of the picture's size
// centred on the screen (DISPLAY, no window manager). The first frame is
// there when the screen shows the picture's opaque pixels at most of a set of
// probe points where the screen showed something else before. Prints
// "map_ms frame_ms" (map_ms -1 when no window of the picture's size was
// mapped) and ends the program (its whole process group).
//
// With --first-map it waits only for the program's first top-level window
// to be mapped, whatever its size (a message box), and prints "map_ms".
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct ProbePoint {
  int x, y;           // on the screen
  uint32_t expected;  // 0xRRGGBB
};

bool Near(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) >
        8) {
      return false;
    }
  }
  return true;
}

uint32_t ScreenPixel(Display* display, Window root, int x, int y) {
  XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0;
  const uint32_t pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
  XDestroyImage(image);
  return pixel;
}

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void StopGroup(pid_t pid) {
  kill(-pid, SIGTERM);
  for (int i = 0; i < 300; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    usleep(10000);
  }
  kill(-pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// Starts `program` in a process group of its own with its output discarded.
pid_t StartProgram(char** program) {
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    // Only the probe's figures go to its output.
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    dup2(quiet, 2);
    execvp(program[0], program);
    _exit(127);
  }
  return pid;
}

int TimeFirstMap(char** program) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "startup_probe: no display\n");
    return 1;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  const Clock::time_point start = Clock::now();
  const pid_t pid = StartProgram(program);
  if (pid < 0) return 1;
  double mapMs = -1;
  while (mapMs < 0 && MsSince(start) < 30000) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify) mapMs = MsSince(start);
    }
    if (mapMs < 0 && waitpid(pid, nullptr, WNOHANG) == pid) {
      std::fprintf(stderr, "startup_probe: %s ended before it showed a window\n", program[0]);
      return 1;
    }
    usleep(1000);
  }
  StopGroup(pid);
  XCloseDisplay(display);
  if (mapMs < 0) {
    std::fprintf(stderr, "startup_probe: no window within 30 s\n");
    return 1;
  }
  std::printf("%.1f\n", mapMs);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || std::strcmp(argv[2], "--") != 0) {
    std::fprintf(stderr, "usage: startup_probe PNG|--first-map -- PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  if (std::strcmp(argv[1], "--first-map") == 0) return TimeFirstMap(argv + 3);
  png_image picture;
  std::memset(&picture, 0, sizeof picture);
  picture.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&picture, argv[1])) {
    std::fprintf(stderr, "startup_probe: cannot read %s\n", argv[1]);
    return 1;
  }
  picture.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(picture));
  if (!png_image_finish_read(&picture, nullptr, rgba.data(), 0, nullptr)) {
    std::fprintf(stderr, "startup_probe: cannot decode %s\n", argv[1]);
    return 1;
  }
  const int width = static_cast<int>(picture.width), height = static_cast<int>(picture.height);

  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "startup_probe: no display\n");
    return 1;
  }
  const Window root = DefaultRootWindow(display);
  const int left = (DisplayWidth(display, 0) - width) / 2;
  const int top = (DisplayHeight(display, 0) - height) / 2;

  // Opaque pixels on a coarse grid whose colour the screen does not show yet.
  std::vector<ProbePoint> points;
  for (int y = 7; y < height; y += 53) {
    for (int x = 11; x < width; x += 61) {
      const uint8_t* p = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
      if (p[3] != 0xFF) continue;
      const uint32_t expected = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
      if (Near(ScreenPixel(display, root, left + x, top + y), expected)) continue;
      points.push_back({left + x, top + y, expected});
    }
  }
  if (points.size() < 20) {
    std::fprintf(stderr, "startup_probe: too few probe points (%zu)\n", points.size());
    return 1;
  }
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  const Clock::time_point start = Clock::now();
  const pid_t pid = StartProgram(argv + 3);
  if (pid < 0) return 1;

  double mapMs = -1, frameMs = -1;
  while (frameMs < 0 && MsSince(start) < 30000) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != MapNotify || mapMs >= 0) continue;
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display, event.xmap.window, &attributes) &&
          attributes.width == width && attributes.height == height) {
        mapMs = MsSince(start);
      }
    }
    size_t shown = 0;
    for (const ProbePoint& p : points)
      shown += Near(ScreenPixel(display, root, p.x, p.y), p.expected);
    // Controls may cover a few points.
    if (shown * 10 >= points.size() * 9) frameMs = MsSince(start);
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      std::fprintf(stderr, "startup_probe: %s ended before its first frame\n", argv[3]);
      return 1;
    }
    usleep(1000);
  }
  StopGroup(pid);
  XCloseDisplay(display);
  if (frameMs < 0) {
    std::fprintf(stderr, "startup_probe: no frame within 30 s\n");
    return 1;
  }
  std::printf("%.1f %.1f\n", mapMs, frameMs);
  return 0;
}
