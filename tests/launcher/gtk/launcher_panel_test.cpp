// The launcher panel in this process, over a real frame on a private X
// server, with page areas loading from a server on 127.0.0.1: what reaches
// the pages from a package whose configuration is GBK.
// gtest before Xlib, whose macros (None) clash with gtest's names.
#include <gtest/gtest.h>
// clang-format off
#include <gtk/gtk.h>
#include <gdk/gdkx.h>
// clang-format on
#include <stdlib.h>

#include <sstream>

#include "launcher/gtk/launcher_standard_dlg.h"
#include "launcher/gtk/launcher_translucent_dlg.h"
#include "package/package_reader.h"
#include "support/fake_desktop.h"
#include "support/gtk/gtk_test_display.h"
#include "support/http_test_server.h"
#include "support/gtk/modal_run.h"
#include "support/run_process.h"
#include "support/test_package.h"

namespace {

// An upper limit and not a delay: PumpUntil returns as soon as its condition holds. It is generous
// because web processes have to start and load pages.
constexpr int kPageWaitMs = 20000;

// Large enough for the page areas the tests configure: the second one ends at x = 220 + 190 = 410
// and y = 10 + 150 = 160, inside 420 by 200.
Image Artwork() {
  Image image;
  image.width = 420;
  image.height = 200;
  image.pixels.assign(420 * 200, 0xFF2244CCu);
  return image;
}

class LauncherPanelTest : public testing::Test {
 protected:
  // Runs before the first SetUp opens the display. The order matters because GLib reads the XDG
  // folders once and keeps them, so changing the variables later would have no effect. The folder
  // is static so that it outlives the tests whose environment names it.
  static void SetUpTestSuite() {
    // The browser session keeps its data in the XDG folders of the process,
    // and WebKit saves downloads under the home folder: both stay in here.
    static TempDir home;
    setenv("HOME", home.Path().c_str(), 1);
    setenv("XDG_DATA_HOME", home.File("data").c_str(), 1);
    setenv("XDG_CACHE_HOME", home.File("cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", home.File("config").c_str(), 1);
  }

  void SetUp() override {
    std::string why;
    session_ = GtkTestDisplay(&why);
    ASSERT_NE(session_, nullptr) << why;
  }

  // Opens a package of the launcher configuration `config` (GBK bytes).
  void OpenPackage(const std::string& config) {
    const std::string path = BuildTestPackage(dir_, {{"config/cg.txt", config}});
    Failure failure;
    // The three steps depend on each other and stop at the first failure, so `failure` describes
    // the step that went wrong.
    ASSERT_TRUE(package_.Open(path, &failure) && package_.LoadConfigText("config/cg.txt", &failure) &&
                package_.BuildConfig(&failure))
        << failure.message << " " << failure.detail;
    packagePath_ = path;
  }

  // Call after OpenPackage: it takes the address of the configuration built there and copies
  // packagePath_, which is empty until then.
  LauncherFrameContext FrameContext() {
    LauncherFrameContext context;
    context.desktop = &desktop_;
    context.config = &package_.GetConfig();
    context.executablePath = packagePath_;
    context.createPanel = [this](CLauncherTranslucentDlg& frame) {
      LauncherPanelContext panelContext;
      panelContext.package = &package_;
      panelContext.executablePath = packagePath_;
      // Stands in for the launcher's use of the chosen address. The tests read gameAddress_ during
      // or after the modal run to see what the panel picked.
      panelContext.setSelectedGameAddress = [this](const std::string& address) {
        gameAddress_ = address;
      };
      auto panel = std::make_unique<CLauncherStandardDlg>(frame, std::move(panelContext));
      panel_ = panel.get();
      // The conversion to the base pointer is spelled out, so the lambda returns the base type and
      // not a pointer to the derived panel.
      return std::unique_ptr<CStandardDialog>(std::move(panel));
    };
    return context;
  }

  // Calls a function of the page in `area` and waits for its answer.
  std::string CallPage(CWebBrowser& area, const std::string& name) {
    // This text is what comes back if the page has not replied within kPageWaitMs. A script
    // failure comes back with "error: " in front, so a failed comparison shows which of the two
    // happened.
    std::string answer = "(no answer)";
    bool done = false;
    area.CallPageFunction(name, {}, [&](const PageCallResult& result) {
      answer = result.ok ? result.value.text : "error: " + result.error;
      done = true;
    });
    PumpUntil([&] { return done; }, kPageWaitMs);
    return answer;
  }

  XvfbSession* session_ = nullptr;
  TempDir dir_;
  HttpTestServer server_;
  FakeDesktop desktop_;
  PackageReader package_;
  std::string packagePath_;
  CLauncherStandardDlg* panel_ = nullptr;
  // Empty means that no game has been chosen.
  std::string gameAddress_;
};

// Follows two GBK texts from the configuration: a page address, which must be requested as escaped
// UTF-8, and the game marker, which must match an address the page itself builds in UTF-8.
TEST_F(LauncherPanelTest, GbkPageAddressesAndMarkerReachThePagesAsTheyAreMeant) {
  // "一区" and "进入" as a classic GBK configuration has them.
  const std::string zone = "\xD2\xBB\xC7\xF8";
  const std::string enter = "\xBD\xF8\xC8\xEB";
  // The two characters take four bytes in GBK, D2 BB C7 F8, and six in UTF-8, E4 B8 80 E5 8C BA.
  // Escaping the configuration's bytes without converting them would therefore give a different
  // address.
  const std::string zoneEscaped = "%E4%B8%80%E5%8C%BA";
  const std::string enterEscaped = "%E8%BF%9B%E5%85%A5";
  // The page collects Ctrl combinations for typed() to report. Its enterGame() moves to an address
  // with the marker written as plain UTF-8 bytes, which the browser escapes when it makes the
  // request.
  server_.SetBody("/news.html?zone=" + zoneEscaped,
                  "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><script>"
                  "var keys = '';"
                  "document.addEventListener('keydown', function (e) {"
                  "  if (e.ctrlKey && e.key.length == 1) keys += 'ctrl+' + e.key + ' '; });"
                  "function typed() { return keys; }"
                  "function enterGame() { location.href = '/start.html?\xE8\xBF\x9B\xE5\x85\xA5=1'; }"
                  "</script></head><body>news</body></html>");
  server_.SetBody("/notice.html", "<!DOCTYPE html><html><body>notice</body></html>");
  server_.SetBody("/start.html?" + enterEscaped + "=1", "<!DOCTYPE html><html><body>start</body></html>");
  // The marker includes the equals sign, so it matches the name of a query parameter in the
  // address. Both links use type 4, which gives them page areas.
  OpenPackage("[global]\r\nlinkCount=2\r\ntitle=Probe\r\ngameheader=" + enter +
              "=\r\n"
              "[link1]\r\nurl=" + server_.Url("/news.html?zone=" + zone) +
              "\r\ntype=4\r\nx=10\r\ny=10\r\nwidth=200\r\nheight=150\r\n"
              "[link2]\r\nurl=" + server_.Url("/notice.html") +
              "\r\ntype=4\r\nx=220\r\ny=10\r\nwidth=190\r\nheight=150\r\n");

  CLauncherTranslucentDlg frame(Artwork(), FrameContext());
  DialogResult result = RunModalScript(frame, [&] {
    ASSERT_NE(panel_, nullptr);
    // The page areas are not there yet when the script starts; they are created while the main
    // loop runs, so the count has to be waited for before one is picked by index.
    ASSERT_TRUE(PumpUntil([&] { return panel_->PageAreas().size() == 2; }, kPageWaitMs));
    CWebBrowserEx& news = *panel_->PageAreas()[0];
    const bool shown = PumpUntil([&] {
      for (const auto& area : panel_->PageAreas()) {
        if (!gtk_widget_get_visible(area->Widget())) return false;
      }
      return true;
    }, kPageWaitMs);
    ASSERT_TRUE(shown) << "the first page area never completed its document";
    // Exactly one request: it shows both that the address was converted and that the area did not
    // load its page twice.
    EXPECT_EQ(server_.RequestCount("/news.html?zone=" + zoneEscaped), 1);
    EXPECT_EQ(news.get_LocationURL(), server_.Url("/news.html?zone=" + zoneEscaped));

    // Keys the launcher discards still reach a page area that has the focus.
    const std::string window = std::to_string(
        gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(frame.GetWindow()))));
    ASSERT_EQ(XdoToolPumping(*session_, {"windowfocus", "--sync", window}).exitStatus, 0);
    // The window takes the X focus before the page widget is focused, as GTK would otherwise not
    // report the widget as having the focus.
    gtk_widget_grab_focus(news.Widget());
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_has_focus(news.Widget()); }, 5000));
    ASSERT_EQ(XdoToolPumping(*session_, {"key", "ctrl+b"}).exitStatus, 0);
    std::string typed;
    // The key travels to the page through another process and may arrive after the first question,
    // so typed() is asked again until it reports something.
    PumpUntil([&] {
      typed = CallPage(news, "typed");
      return !typed.empty();
    }, kPageWaitMs);
    // The script adds a space after each combination, hence the one at the end. One ctrl+b must be
    // seen once.
    EXPECT_EQ(typed, "ctrl+b ");

    // The marker is matched in the address as the page asked for it. The
    // call never answers: the launcher closes on the navigation it starts.
    news.CallPageFunction("enterGame", {});
    EXPECT_TRUE(PumpUntil([&] { return frame.IsEnding(); }, kPageWaitMs));
  });
  EXPECT_EQ(result, DialogResult::kCancel);
  // The address is handed on in its escaped UTF-8 form, although the marker was configured in GBK.
  EXPECT_EQ(gameAddress_, server_.Url("/start.html?" + enterEscaped + "=1"));
}

// Both the embedded frame and the page go to an address that contains the marker, so the marker
// alone cannot tell them apart; what counts is which document navigates.
TEST_F(LauncherPanelTest, OnlyThePageAreasOwnDocumentChoosesTheGame) {
  // A frame of another site (the same server under its other name), an
  // advertisement say, moves itself to a marked address, with no click.
  const std::string port = std::to_string(server_.Port());
  server_.SetBody("/area.html",
                  "<!DOCTYPE html><html><head><script>"
                  "function enterGame() { location.href = '/start.html?gamestart=1'; }"
                  "</script></head><body>news<iframe src=\"http://localhost:" + port +
                      "/advert.html\"></iframe></body></html>");
  // The delay lets the frame's own document load first, so that its move is a separate navigation.
  server_.SetBody("/advert.html",
                  "<!DOCTYPE html><html><body>advert<script>setTimeout(function () {"
                  " location.href = '/won.html?gamestart=1'; }, 300);</script></body></html>");
  server_.SetBody("/won.html?gamestart=1", "<!DOCTYPE html><html><body>won</body></html>");
  server_.SetBody("/start.html?gamestart=1", "<!DOCTYPE html><html><body>start</body></html>");
  OpenPackage("[global]\r\nlinkCount=1\r\ntitle=Probe\r\ngameheader=gamestart=\r\n"
              "[link1]\r\nurl=" + server_.Url("/area.html") +
              "\r\ntype=4\r\nx=10\r\ny=10\r\nwidth=300\r\nheight=150\r\n");

  CLauncherTranslucentDlg frame(Artwork(), FrameContext());
  DialogResult result = RunModalScript(frame, [&] {
    // Also stops when the launcher is ending, so a wrongly accepted frame fails the checks below
    // at once and not after the full wait.
    ASSERT_TRUE(PumpUntil(
        [&] { return server_.RequestCount("/won.html?gamestart=1") == 1 || frame.IsEnding(); },
        kPageWaitMs))
        << "the frame never moved";
    // The condition is never true, so this simply runs the loop for 500 ms and gives a wrongly
    // started closing time to show.
    PumpUntil([] { return false; }, 500);
    EXPECT_FALSE(frame.IsEnding()) << "a frame chose the game";
    EXPECT_EQ(gameAddress_, "");

    ASSERT_EQ(panel_->PageAreas().size(), 1u);
    // The counterpart: the same marker, now reached by the area's own document, does close the
    // launcher. Without it the test would pass even if the marker were never recognised.
    panel_->PageAreas()[0]->CallPageFunction("enterGame", {});
    EXPECT_TRUE(PumpUntil([&] { return frame.IsEnding(); }, kPageWaitMs));
  });
  EXPECT_EQ(result, DialogResult::kCancel);
  EXPECT_EQ(gameAddress_, server_.Url("/start.html?gamestart=1"));
}

TEST_F(LauncherPanelTest, ArtworkComesFirstAndThePageAreasShareOneWebProcess) {
  server_.SetBody("/one.html", "<!DOCTYPE html><html><body>one</body></html>");
  server_.SetBody("/two.html", "<!DOCTYPE html><html><body>two</body></html>");
  OpenPackage("[global]\r\nlinkCount=2\r\ntitle=Probe\r\n"
              "[link1]\r\nurl=" + server_.Url("/one.html") +
              "\r\ntype=4\r\nx=10\r\ny=10\r\nwidth=200\r\nheight=150\r\n"
              "[link2]\r\nurl=" + server_.Url("/two.html") +
              "\r\ntype=4\r\nx=220\r\ny=10\r\nwidth=190\r\nheight=150\r\n");

  // How many page areas existed when the launcher's window first drew.
  struct FirstDraw {
    // A pointer to the fixture's pointer, because panel_ is still null when the hook is installed
    // and is set later by the frame's factory.
    CLauncherStandardDlg** panel;
    // Minus one means that no draw has been recorded, which also tells the end of the test that
    // the hook is still installed.
    int pageAreas = -1;
  } firstDraw{&panel_};
  const guint drawSignal = g_signal_lookup("draw", GTK_TYPE_WIDGET);
  // An emission hook sees the draw signal of all widgets, so it can be installed before the
  // frame's window exists. Connecting to the window itself could come too late for its first draw.
  const gulong hook = g_signal_add_emission_hook(
      drawSignal, 0,
      [](GSignalInvocationHint*, guint, const GValue* values, gpointer data) -> gboolean {
        auto* seen = static_cast<FirstDraw*>(data);
        // Returning TRUE keeps the hook waiting. Draws of widgets other than windows, and those
        // before the panel exists, say nothing about the order under test.
        if (!GTK_IS_WINDOW(g_value_get_object(&values[0])) || !*seen->panel) return TRUE;
        seen->pageAreas = static_cast<int>((*seen->panel)->PageAreas().size());
        return FALSE;  // the first draw is all that counts
      },
      &firstDraw, nullptr);

  CLauncherTranslucentDlg frame(Artwork(), FrameContext());
  RunModalScript(frame, [&] {
    const bool shown = PumpUntil([&] {
      return panel_->PageAreas().size() == 2 &&
             gtk_widget_get_visible(panel_->PageAreas()[1]->Widget());
    }, kPageWaitMs);
    ASSERT_TRUE(shown) << "the page areas never showed";
    // Zero areas at the first draw shows that the artwork was on its way to the screen before the
    // page areas were created.
    EXPECT_EQ(firstDraw.pageAreas, 0) << "the artwork waited for the page areas";
    EXPECT_TRUE(PumpUntil([&] {
      return server_.RequestCount("/one.html") == 1 && server_.RequestCount("/two.html") == 1;
    }, kPageWaitMs));
    // Linux keeps just 15 characters of a process name, so the 16 characters of WebKitWebProcess
    // lose their last letter. One such process for two areas shows that they share it.
    EXPECT_EQ(OwnDescendantsNamed("WebKitWebProces").size(), 1u);
  });
  // GLib drops a hook that returns FALSE, so it is removed by hand only if it never recorded a
  // draw. It must not stay behind, as its data is a local of this test.
  if (firstDraw.pageAreas < 0) g_signal_remove_emission_hook(drawSignal, hook);
}

}  // namespace
