// A translucent window pair with one skin button, for the tests that drive
// the Win32 windows under Wine with real X input (tests/skin/wine/). The
// artwork is a PNG made here and decoded by the core, as the launcher's is.
// What the windows do is reported on stdout, one line each:
//   ready          the pair is on the screen
//   link <TAB> address        the button's link callback, on the press
//   click <TAB> id            the button's click command reached the panel
//   tooltip <TAB> text        the button's tooltip became visible
//   closed <TAB> result       the pair ended
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "package/images.h"
#include "package/win32/wide_text.h"
#include "skin/win32/skin_button.h"
#include "skin/win32/standard_dialog.h"
#include "skin/win32/translucent_dialog.h"

namespace {

// The layout the driver knows: 200 x 160 pixels with a transparent strip on
// the left (x < 40), a transparent corner at the top right (x >= 150,
// y < 10), opaque red between, and green at half opacity on the right
// (x >= 160). The button lies on the transparent strip.
constexpr int kWidth = 200, kHeight = 160;
constexpr ScreenRect kButtonRect{0, 110, 40, 40};
constexpr int kButtonId = 201;
constexpr COLORREF kColorKey = RGB(255, 0, 255);
constexpr uint32_t kNormal = 0x0000FF, kPressed = 0xFFFF00, kHover = 0x00FFFF;  // 0xRRGGBB
constexpr UINT_PTR kToolTipTimer = 1;

void Report(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

Image MakeArtwork() {
  std::vector<uint8_t> pixels;  // B, G, R, A
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      uint8_t b = 0, g = 0, r = 0, a = 0;
      if (x >= 40 && x < 160 && !(y < 10 && x >= 150)) r = 0xFF, a = 0xFF;
      if (x >= 160) g = 0xFF, a = 0x80;
      pixels.insert(pixels.end(), {b, g, r, a});
    }
  }
  std::string png, why;
  Image image;
  if (!EncodePng(kWidth, kHeight, true, pixels, &png) ||
      !DecodePngImage({reinterpret_cast<const uint8_t*>(png.data()), png.size()}, &image, &why)) {
    Report("failed\tartwork: " + why);
  }
  return image;
}

Bitmap SolidBitmap(int width, int height, uint32_t rgb) {
  std::vector<uint8_t> pixels;
  for (int i = 0; i < width * height; ++i) {
    pixels.insert(pixels.end(), {static_cast<uint8_t>(rgb), static_cast<uint8_t>(rgb >> 8),
                                 static_cast<uint8_t>(rgb >> 16)});
  }
  std::string png, why;
  Bitmap bitmap;
  EncodePng(width, height, false, pixels, &png);
  DecodePngBitmap({reinterpret_cast<const uint8_t*>(png.data()), png.size()}, &bitmap, &why);
  return bitmap;
}

class ProbePanel : public CStandardDialog {
 public:
  explicit ProbePanel(CTranslucentDialog* owner) : CStandardDialog(kColorKey, owner) {}

 protected:
  bool OnInitDialog() override {
    if (!button_.Create("", kButtonRect, GetSafeHwnd(), kButtonId)) return false;
    button_.SetSkin(SolidBitmap(40, 40, kNormal), SolidBitmap(40, 40, kPressed),
                    SolidBitmap(40, 40, kHover));
    button_.SetLinkUrl("http://example.test/start?a=1;b=2");
    button_.SetLinkHandler([](const std::string& address) { Report("link\t" + address); });
    button_.SetToolTipText("Start the game");
    SetTimer(GetSafeHwnd(), kToolTipTimer, 50, nullptr);
    return true;
  }
  void OnCommand(int id, int code) override {
    if (code == BN_CLICKED) Report("click\t" + std::to_string(id));
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_TIMER && wParam == kToolTipTimer) {
      ReportToolTip();
      return 0;
    }
    return CStandardDialog::WindowProc(message, wParam, lParam);
  }

 private:
  // Reports each time a tooltip of this program comes into view.
  void ReportToolTip() {
    HWND tip = nullptr;
    bool visible = false;
    while ((tip = FindWindowExW(nullptr, tip, TOOLTIPS_CLASSW, nullptr))) {
      DWORD process = 0;
      GetWindowThreadProcessId(tip, &process);
      if (process == GetCurrentProcessId() && IsWindowVisible(tip)) {
        visible = true;
        break;
      }
    }
    if (visible && !tipShown_) {
      wchar_t text[128] = {};
      TOOLINFOW tool = {};
      tool.cbSize = TTTOOLINFOW_V2_SIZE;
      tool.lpszText = text;
      SendMessageW(tip, TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
      Report("tooltip\t" + Utf8FromWide(text));
    }
    tipShown_ = visible;
  }

  CxSkinButton button_;
  bool tipShown_ = false;
};

class ProbeDialog : public CTranslucentDialog {
 public:
  ProbeDialog() : CTranslucentDialog(MakeArtwork(), "skin probe artwork") {}

 protected:
  std::unique_ptr<CStandardDialog> CreateStandardDialog() override {
    return std::make_unique<ProbePanel>(this);
  }
  void OnTranslucentInit() override { PostMessageW(GetSafeHwnd(), WM_APP, 0, 0); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Posted during initialisation: it arrives once the pair is shown.
    if (message == WM_APP) {
      Report("ready");
      return 0;
    }
    return CTranslucentDialog::WindowProc(message, wParam, lParam);
  }
};

}  // namespace

int main() {
  ProbeDialog dialog;
  const INT_PTR result = dialog.DoModal();
  Report("closed\t" + std::to_string(result));
  return result < 0 ? 1 : 0;
}
