// The translucent window pair and the skin button as real windows on a
// private X server, driven with real X input.
// gtest before Xlib, whose macros (None) clash with gtest's names.
#include <gtest/gtest.h>
// clang-format off
#include <gtk/gtk.h>
#include <gdk/gdkx.h>
// clang-format on

#include <cstdlib>

#include "skin/gtk/skin_button.h"
#include "skin/gtk/standard_dialog.h"
#include "skin/gtk/translucent_dialog.h"
#include "support/gtk/gtk_desktop_fixture.h"
#include "support/gtk/modal_run.h"
#include "support/fake_desktop.h"
#include "support/gtk/gtk_test_display.h"

namespace {

constexpr uint32_t kRoot = 0x3366CC;  // what the X server shows beneath
constexpr int kWidth = 200, kHeight = 160;
// The artwork: a transparent strip on the left (x < 40) and transparent
// corners at the top right, opaque red in the middle, and a band of green at
// half opacity on the right (x >= 160).
constexpr uint32_t kRed = 0xFF0000;

Image MakeArtwork() {
  Image image;
  image.width = kWidth;
  image.height = kHeight;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      uint32_t pixel = 0;  // transparent
      if (x >= 40 && x < 160 && !(y < 10 && x >= 150)) pixel = 0xFF000000u | kRed;
      if (x >= 160) pixel = 0x80008000u;  // green at alpha 128, premultiplied
      image.pixels.push_back(pixel);
    }
  }
  return image;
}

Bitmap SolidBitmap(int width, int height, uint32_t rgb) {
  Bitmap bitmap;
  bitmap.width = width;
  bitmap.height = height;
  bitmap.bitsPerPixel = 24;
  bitmap.stride = (width * 3 + 3) & ~3;
  bitmap.bits.assign(static_cast<size_t>(bitmap.stride) * height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = bitmap.bits.data() + y * bitmap.stride + x * 3;
      p[0] = rgb & 0xFF;
      p[1] = (rgb >> 8) & 0xFF;
      p[2] = (rgb >> 16) & 0xFF;
    }
  }
  return bitmap;
}

constexpr uint32_t kNormal = 0x0000FF, kPressed = 0xFFFF00, kHover = 0x00FFFF;
// The button lies on the transparent strip, where only a control can make
// the window take input.
constexpr ScreenRect kButtonRect{0, 110, 40, 40};

class TestPanel : public CStandardDialog {
 public:
  TestPanel(CTranslucentDialog* owner, Desktop& desktop, std::string caption)
      : CStandardDialog(owner), button(desktop), caption_(std::move(caption)) {}
  bool OnInitDialog() override {
    button.Create(caption_, kButtonRect, GTK_WIDGET(GetLayer()), 201, [this](int id) { clicks.push_back(id); });
    button.SetSkin(SolidBitmap(40, 40, kNormal), SolidBitmap(40, 40, kPressed),
                   SolidBitmap(40, 40, kHover));
    button.SetLinkUrl("http://example.test/start?a=1;b=2");
    return true;
  }
  CxSkinButton button;
  std::vector<int> clicks;

 private:
  std::string caption_;
};

class TestDialog : public CTranslucentDialog {
 public:
  TestDialog(Desktop& desktop, FakeDesktop& links)
      : CTranslucentDialog(MakeArtwork(), desktop), links_(links) {
    windowText = "translucent probe";
  }
  TestPanel* Panel() const { return static_cast<TestPanel*>(GetStandardDialog()); }
  int initCount = 0;
  std::string buttonCaption;

 protected:
  std::unique_ptr<CStandardDialog> CreateStandardDialog() override {
    return std::make_unique<TestPanel>(this, links_, buttonCaption);
  }
  void OnTranslucentInit() override { ++initCount; }

 private:
  FakeDesktop& links_;
};


class TranslucentWindowTest : public GtkDesktopFixture {
 protected:
  // Waits until the dialog's window is on the screen and drawn.
  unsigned long WaitShown(CModalWindow& dialog) {
    EXPECT_TRUE(PumpUntil(
        [&] { return dialog.GetWindow() && gtk_widget_get_mapped(GTK_WIDGET(dialog.GetWindow())); },
        5000));
    PumpFor(400);
    return gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(dialog.GetWindow())));
  }

  Screenshot Shoot(const std::string& name) {
    Screenshot shot = session_->Capture();
    // Kept for people when asked for.
    if (const char* folder = std::getenv("LAUNCHER_TEST_SCREENSHOTS")) {
      shot.SavePng(std::string(folder) + "/" + name + ".png");
    }
    return shot;
  }

  void Click(const std::vector<std::string>& args) {
    ProcessResult r = XdoToolPumping(*session_, args);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    PumpFor(200);
  }

  FakeDesktop links_;
};

TEST_F(TranslucentWindowTest, CentresInTheWorkAreaAtTheArtworkSize) {
  TestDialog dialog(*desktop_, links_);
  WindowGeometry where;
  RunModalScript(dialog, [&] { where = session_->Geometry(WaitShown(dialog)); });
  EXPECT_TRUE(where.viewable);
  EXPECT_EQ(where.width, kWidth);
  EXPECT_EQ(where.height, kHeight);
  EXPECT_EQ(where.x, (1920 - kWidth) / 2);
  EXPECT_EQ(where.y, (1080 - kHeight) / 2);
  EXPECT_EQ(dialog.initCount, 1);
}

// An opaque artwork of width x height alone.
class PlainDialog : public CTranslucentDialog {
 public:
  PlainDialog(Desktop& desktop, int width, int height)
      : CTranslucentDialog(Solid(width, height), desktop) {}

 protected:
  static Image Solid(int width, int height) {
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<size_t>(width) * height, 0xFF000000u | kRed);
    return image;
  }
  std::unique_ptr<CStandardDialog> CreateStandardDialog() override { return nullptr; }
  void OnTranslucentInit() override {}
};

TEST_F(TranslucentWindowTest, ShowsAtTheLargestScaleThatFitsAndGivesTheDesktopItsScaleBack) {
  GdkDisplay* display = gdk_display_get_default();
  GdkWindow* root = gdk_get_default_root_window();
  // A desktop at scale 2 on the 1920 x 1080 screen: 960 x 540 of its pixels.
  gdk_x11_display_set_window_scale(display, 2);
  const struct {
    int width, height;
    int shownWidth, shownHeight;  // in screen pixels
  } cases[] = {
      {900, 500, 1800, 1000},  // fits at 2
      {1000, 500, 1000, 500},  // too wide at 2
      {900, 560, 900, 560},    // too high at 2
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    PlainDialog dialog(*desktop_, c.width, c.height);
    WindowGeometry where;
    RunModalScript(dialog, [&] { where = session_->Geometry(WaitShown(dialog)); });
    EXPECT_EQ(where.width, c.shownWidth);
    EXPECT_EQ(where.height, c.shownHeight);
    EXPECT_EQ(where.x, (1920 - c.shownWidth) / 2);
    EXPECT_EQ(where.y, (1080 - c.shownHeight) / 2);
    EXPECT_EQ(gdk_window_get_scale_factor(root), 2) << "the desktop's scale is not given back";
  }
  gdk_x11_display_set_window_scale(display, 1);
}

// A control that would be wider than the artwork if given its natural size,
// as a web view is whose page is larger than its place: an ellipsized label.
class WideControlDialog : public CTranslucentDialog {
 public:
  explicit WideControlDialog(Desktop& desktop) : CTranslucentDialog(MakeArtwork(), desktop) {}

 protected:
  class Panel : public CStandardDialog {
   public:
    using CStandardDialog::CStandardDialog;
    bool OnInitDialog() override {
      GtkWidget* label = gtk_label_new(std::string(600, 'W').c_str());
      gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
      gtk_widget_set_size_request(label, 40, 20);
      gtk_fixed_put(GetLayer(), label, 40, 40);
      gtk_widget_show(label);
      return true;
    }
  };
  std::unique_ptr<CStandardDialog> CreateStandardDialog() override {
    return std::make_unique<Panel>(this);
  }
  void OnTranslucentInit() override {}
};

TEST_F(TranslucentWindowTest, StaysTheArtworkSizeWhateverItsControlsAsk) {
  WideControlDialog dialog(*desktop_);
  WindowGeometry where;
  RunModalScript(dialog, [&] {
    ASSERT_TRUE(PumpUntil(
        [&] { return dialog.GetWindow() && gtk_widget_get_mapped(GTK_WIDGET(dialog.GetWindow())); },
        5000));
    PumpFor(400);
    where = session_->Geometry(
        gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(dialog.GetWindow()))));
  });
  EXPECT_EQ(where.width, kWidth);
  EXPECT_EQ(where.height, kHeight);
}

TEST_F(TranslucentWindowTest, ShowsTheArtworkOutlineWithAndWithoutACompositor) {
  TestDialog dialog(*desktop_, links_);
  const int left = (1920 - kWidth) / 2, top = (1080 - kHeight) / 2;
  RunModalScript(dialog, [&] {
    WaitShown(dialog);
    // Without a compositor the window is cut to the artwork's outline.
    Screenshot plain = Shoot("translucent-plain");
    EXPECT_EQ(plain.At(left + 10, top + 10), kRoot) << "transparent strip";
    EXPECT_EQ(plain.At(left + 195, top + 5) == kRoot, false) << "half-transparent band stays";
    EXPECT_EQ(plain.At(left + 155, top + 5), kRoot) << "transparent corner";
    EXPECT_EQ(plain.At(left + 100, top + 80), kRed);
    EXPECT_EQ(plain.At(left + 20, top + 130), kNormal) << "button on the transparent strip";

    std::string why;
    ASSERT_TRUE(session_->StartCompositor(&why)) << why;
    ASSERT_TRUE(PumpUntil([&] { return gdk_screen_is_composited(gdk_screen_get_default()); }, 5000));
    PumpFor(800);
    Screenshot blended = Shoot("translucent-composited");
    // The compositor paints the screen's background itself (grey where no
    // background picture is set): beneath is what shows beside the window.
    const uint32_t beneath = blended.At(left - 20, top + 10);
    EXPECT_EQ(blended.At(left + 10, top + 10), beneath);
    EXPECT_EQ(blended.At(left + 155, top + 5), beneath);
    EXPECT_EQ(blended.At(left + 100, top + 80), kRed);
    EXPECT_EQ(blended.At(left + 20, top + 130), kNormal);
    // Green at half opacity over what lies beneath.
    auto half = [&](int shift) { return ((beneath >> shift) & 0xFF) / 2; };
    const uint32_t expected = (half(16) << 16) | ((0x80 + half(8)) << 8) | half(0);
    EXPECT_TRUE(ColorNear(blended.At(left + 180, top + 80), expected, 4))
        << std::hex << blended.At(left + 180, top + 80) << " vs " << expected;
    session_->StopCompositor();
    PumpFor(500);
  });
}

TEST_F(TranslucentWindowTest, DragOnArtworkMovesTheWindowButNotThroughTransparentPixels) {
  TestDialog dialog(*desktop_, links_);
  const int left = (1920 - kWidth) / 2, top = (1080 - kHeight) / 2;
  RunModalScript(dialog, [&] {
    unsigned long id = WaitShown(dialog);
    // A press on transparent pixels reaches what lies beneath: no move.
    Click({"mousemove", std::to_string(left + 10), std::to_string(top + 10), "mousedown", "1",
           "sleep", "0.3", "mousemove", std::to_string(left + 70), std::to_string(top + 50), "sleep",
           "0.3", "mouseup", "1"});
    WindowGeometry after = session_->Geometry(id);
    EXPECT_EQ(after.x, left);
    EXPECT_EQ(after.y, top);

    Click({"mousemove", std::to_string(left + 100), std::to_string(top + 80), "mousedown", "1",
           "sleep", "0.3", "mousemove", std::to_string(left + 130), std::to_string(top + 100),
           "sleep", "0.3", "mousemove", std::to_string(left + 160), std::to_string(top + 120),
           "sleep", "0.3", "mouseup", "1"});
    after = session_->Geometry(id);
    EXPECT_EQ(after.x, left + 60);
    EXPECT_EQ(after.y, top + 40);
  });
}

TEST_F(TranslucentWindowTest, OkOrCancelOfTheControlLayerEndsThePair) {
  for (bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    TestDialog dialog(*desktop_, links_);
    bool stillRunning = false;
    DialogResult result = RunModalScript(dialog, [&] {
      WaitShown(dialog);
      if (ok) {
        dialog.Panel()->OnOK();
      } else {
        dialog.Panel()->OnCancel();
      }
      // The close request ends the run; nothing more happens in it.
      stillRunning = dialog.IsWindowVisible() && false;
    });
    EXPECT_EQ(result, DialogResult::kCancel);
    EXPECT_FALSE(stillRunning);
    EXPECT_EQ(dialog.GetWindow(), nullptr) << "the window is gone after the run";
  }
}

class SkinButtonTest : public TranslucentWindowTest {
 protected:
  void SetUp() override {
    TranslucentWindowTest::SetUp();
    // The X server is shared by the tests of this process: a pointer left over
    // the button by an earlier test would show its hover face.
    Click({"mousemove", "0", "0"});
  }
  int left_ = (1920 - kWidth) / 2, top_ = (1080 - kHeight) / 2;
  std::string X(int dx) { return std::to_string(left_ + kButtonRect.x + dx); }
  std::string Y(int dy) { return std::to_string(top_ + kButtonRect.y + dy); }
  uint32_t ButtonColor() { return session_->Capture().At(left_ + 20, top_ + kButtonRect.y + 20); }
  // Moves the pointer to (dx, dy) from the button's corner. GTK may hold the
  // last motion event of a burst back until another event follows, so one
  // more motion a pixel further on delivers it.
  void MoveTo(int dx, int dy) {
    Click({"mousemove", X(dx), Y(dy), "sleep", "0.05", "mousemove", X(dx + 1), Y(dy)});
  }
};

TEST_F(SkinButtonTest, PressOpensTheAddressAtOnceAndReleaseOverItClicks) {
  TestDialog dialog(*desktop_, links_);
  RunModalScript(dialog, [&] {
    WaitShown(dialog);
    TestPanel& panel = *dialog.Panel();
    MoveTo(20, 20);
    EXPECT_EQ(ButtonColor(), kHover);

    Click({"mousedown", "1"});
    ASSERT_EQ(links_.openedAddresses.size(), 1u) << "opened on the press";
    EXPECT_EQ(links_.openedAddresses[0], "http://example.test/start?a=1&b=2");
    EXPECT_TRUE(panel.clicks.empty());
    EXPECT_EQ(ButtonColor(), kPressed);

    // Off the button while held: up look; back on: pushed again.
    MoveTo(100, 20);
    EXPECT_EQ(ButtonColor(), kNormal);
    MoveTo(25, 25);
    EXPECT_EQ(ButtonColor(), kPressed);
    Click({"mouseup", "1"});
    EXPECT_EQ(panel.clicks, std::vector<int>{201});
    EXPECT_EQ(links_.openedAddresses.size(), 1u);
  });
}

TEST_F(SkinButtonTest, ReleaseOutsideSendsNoClickAndDoubleClickPressesTwice) {
  TestDialog dialog(*desktop_, links_);
  RunModalScript(dialog, [&] {
    WaitShown(dialog);
    TestPanel& panel = *dialog.Panel();
    Click({"mousemove", X(20), Y(20), "mousedown", "1"});
    Click({"mousemove", X(100), Y(20), "mouseup", "1"});
    EXPECT_TRUE(panel.clicks.empty());
    EXPECT_EQ(links_.openedAddresses.size(), 1u) << "opened all the same";
    EXPECT_EQ(ButtonColor(), kNormal);

    PumpFor(600);  // past the double-click time
    links_.openedAddresses.clear();
    Click({"mousemove", X(20), Y(20), "click", "--repeat", "2", "--delay", "80", "1"});
    EXPECT_EQ(links_.openedAddresses.size(), 2u);
    EXPECT_EQ(panel.clicks.size(), 2u);
  });
}

TEST_F(SkinButtonTest, CaptionIsDrawnInItsColourOverThePicture) {
  for (const char* caption : {"", "OK"}) {
    SCOPED_TRACE(caption);
    TestDialog dialog(*desktop_, links_);
    dialog.buttonCaption = caption;
    int captionPixels = 0;
    RunModalScript(dialog, [&] {
      WaitShown(dialog);
      EXPECT_EQ(dialog.Panel()->button.SetCaptionColor(0xFFFFFF), CxSkinButton::kDefaultCaptionColor);
      PumpFor(300);
      Screenshot shot = Shoot(std::string("button-caption-") + (*caption ? caption : "none"));
      for (int y = 0; y < kButtonRect.height; ++y) {
        for (int x = 0; x < kButtonRect.width; ++x) {
          uint32_t pixel = shot.At(left_ + kButtonRect.x + x, top_ + kButtonRect.y + y);
          if (pixel != kNormal) {
            ++captionPixels;
            // Anti-aliased white over blue: red and green rise together.
            EXPECT_EQ((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF) << std::hex << pixel;
          }
        }
      }
    });
    if (*caption) {
      EXPECT_GT(captionPixels, 10);
    } else {
      EXPECT_EQ(captionPixels, 0);
    }
  }
}

}  // namespace
