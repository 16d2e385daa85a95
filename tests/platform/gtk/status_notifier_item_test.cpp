// The tray icon on a desktop whose panel shows StatusNotifierItems: a bus of
// the test's own with a watcher (and its host) of the test's own, and no X11
// notification area.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "platform/desktop.h"
#include "support/gtk/fake_status_notifier_watcher.h"
#include "support/gtk/gtk_desktop_fixture.h"
#include "support/test_package.h"
#include "support/gtk/test_session_bus.h"

namespace {

// Runs `call` on another thread while this thread's main loop, where the
// item lives, answers it.
template <typename Call>
auto Pumping(Call call) {
  auto done = std::async(std::launch::async, call);
  PumpUntil([&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            20000);
  return done.get();
}

std::string StringOf(GVariant* value) {
  std::string text = value && g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)
                         ? g_variant_get_string(value, nullptr)
                         : "(none)";
  if (value) g_variant_unref(value);
  return text;
}

struct TrayLog {
  std::vector<TrayEvent> events;
  ScreenPoint last;
  TrayHandler Handler() {
    return [this](TrayEvent e, ScreenPoint at) {
      events.push_back(e);
      last = at;
    };
  }
};

class StatusNotifierTest : public GtkDesktopFixture {
 protected:
  void SetUp() override {
    std::string why;
    bus_ = TestSessionBus::Start(&why);
    ASSERT_NE(bus_, nullptr) << why;
    setenv("DBUS_SESSION_BUS_ADDRESS", bus_->Address().c_str(), 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    GtkDesktopFixture::SetUp();
    ASSERT_FALSE(session_->SelectionOwned("_NET_SYSTEM_TRAY_S0"));
  }
  void TearDown() override { unsetenv("DBUS_SESSION_BUS_ADDRESS"); }

  std::unique_ptr<FakeStatusNotifierWatcher> StartWatcher() {
    std::string why;
    std::unique_ptr<FakeStatusNotifierWatcher> watcher =
        FakeStatusNotifierWatcher::Start(bus_->Address(), &why);
    EXPECT_NE(watcher, nullptr) << why;
    return watcher;
  }

  std::unique_ptr<TestSessionBus> bus_;
};

TEST_F(StatusNotifierTest, ItemShowsTheTipAndIconAndTakesTheHostsClicks) {
  EXPECT_FALSE(desktop_->HasNotificationArea()) << "neither a tray nor a watcher";
  std::unique_ptr<FakeStatusNotifierWatcher> watcher = StartWatcher();
  ASSERT_NE(watcher, nullptr);
  EXPECT_TRUE(desktop_->HasNotificationArea());

  TrayLog log;
  const std::string png = MakeTestPng(48, 48, true);
  std::unique_ptr<TrayIcon> icon =
      desktop_->AddTrayIcon({png.begin(), png.end()}, "probe tip", log.Handler());
  std::vector<std::string> items = Pumping([&] { return watcher->WaitForItems(1, 10000); });
  ASSERT_EQ(items.size(), 1u);
  const std::string item = items[0];
  EXPECT_EQ(item.rfind("org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-", 0), 0u)
      << item;
  ASSERT_TRUE(PumpUntil([&] { return icon->IsEmbedded(); }, 10000));

  // What a host reads to draw the item.
  const std::pair<const char*, const char*> texts[] = {
      {"Title", "probe tip"}, {"Category", "ApplicationStatus"}, {"Status", "Active"}};
  for (const auto& [name, text] : texts) {
    SCOPED_TRACE(name);
    EXPECT_EQ(StringOf(Pumping([&] { return watcher->ItemProperty(item, name); })), text);
  }
  GVariant* tip = Pumping([&] { return watcher->ItemProperty(item, "ToolTip"); });
  ASSERT_NE(tip, nullptr);
  const gchar *tipIcon = nullptr, *tipTitle = nullptr, *tipText = nullptr;
  GVariant* tipPixmaps = nullptr;
  g_variant_get(tip, "(&s@a(iiay)&s&s)", &tipIcon, &tipPixmaps, &tipTitle, &tipText);
  EXPECT_STREQ(tipTitle, "probe tip");
  g_variant_unref(tipPixmaps);
  g_variant_unref(tip);

  // The 48-pixel pixmap is the PNG itself, each pixel A, R, G, B in that
  // order; the test PNG's pixel (x, y) has red x + y, green y, blue x and
  // alpha 255 - x.
  GVariant* pixmaps = Pumping([&] { return watcher->ItemProperty(item, "IconPixmap"); });
  ASSERT_NE(pixmaps, nullptr);
  EXPECT_GE(g_variant_n_children(pixmaps), 2u) << "a couple of sizes";
  bool found = false;
  for (gsize i = 0; i < g_variant_n_children(pixmaps); ++i) {
    gint32 width = 0, height = 0;
    GVariant* bytes = nullptr;
    g_variant_get_child(pixmaps, i, "(ii@ay)", &width, &height, &bytes);
    gsize size = 0;
    const auto* argb = static_cast<const guint8*>(g_variant_get_fixed_array(bytes, &size, 1));
    EXPECT_EQ(size, static_cast<gsize>(width) * height * 4);
    if (width == 48 && height == 48 && size == 48 * 48 * 4) {
      found = true;
      const guint8* p = argb + (20 * 48 + 10) * 4;
      EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{255 - 10, 30, 20, 10}));
    }
    g_variant_unref(bytes);
  }
  g_variant_unref(pixmaps);
  EXPECT_TRUE(found) << "no 48 x 48 pixmap";

  // The primary click and the menu request, at the points the host names.
  ASSERT_TRUE(Pumping([&] { return watcher->ClickItem(item, "Activate", 5, 6); }));
  ASSERT_TRUE(PumpUntil([&] { return log.events.size() == 1; }, 5000));
  EXPECT_EQ(log.events[0], TrayEvent::kLeftUp);
  EXPECT_EQ(log.last.x, 5);
  EXPECT_EQ(log.last.y, 6);
  ASSERT_TRUE(Pumping([&] { return watcher->ClickItem(item, "ContextMenu", 700, 8); }));
  ASSERT_TRUE(PumpUntil([&] { return log.events.size() == 2; }, 5000));
  EXPECT_EQ(log.events[1], TrayEvent::kRightUp);
  EXPECT_EQ(log.last.x, 700);
  EXPECT_EQ(log.last.y, 8);

  // The menu a host draws itself; its clicks reach the window's chooser.
  std::vector<int> chosen;
  icon->SetMenu({"Quit_now", "Other"}, [&](int item) { chosen.push_back(item); });
  EXPECT_EQ(Pumping([&] { return watcher->MenuLabels(item); }),
            (std::vector<std::string>{"Quit__now", "Other"}));
  ASSERT_TRUE(Pumping([&] { return watcher->ChooseMenuItem(item, 1); }));
  ASSERT_TRUE(PumpUntil([&] { return !chosen.empty(); }, 5000));
  EXPECT_EQ(chosen, std::vector<int>{1});
  EXPECT_EQ(log.events.size(), 2u);

  icon->SetTip("second tip");
  EXPECT_EQ(StringOf(Pumping([&] { return watcher->ItemProperty(item, "Title"); })), "second tip");

  // A second icon of the process is an item of its own.
  std::unique_ptr<TrayIcon> other = desktop_->AddTrayIcon({}, "other tip", nullptr);
  items = Pumping([&] { return watcher->WaitForItems(2, 10000); });
  ASSERT_EQ(items.size(), 2u);
  EXPECT_NE(items[1], item);
  EXPECT_EQ(StringOf(Pumping([&] { return watcher->ItemProperty(items[1], "Title"); })),
            "other tip");
  // Hosts read every property at once; an icon without a picture names a
  // stock one, and one without a menu has no menu path.
  GVariant* all = Pumping([&] {
    return watcher->CallItem(items[1], "/StatusNotifierItem", "org.freedesktop.DBus.Properties",
                             "GetAll", g_variant_new("(s)", "org.kde.StatusNotifierItem"));
  });
  ASSERT_NE(all, nullptr);
  GVariant* properties = g_variant_get_child_value(all, 0);
  EXPECT_EQ(StringOf(g_variant_lookup_value(properties, "IconName", nullptr)),
            "application-x-executable");
  EXPECT_EQ(StringOf(g_variant_lookup_value(properties, "Title", nullptr)), "other tip");
  EXPECT_FALSE(g_variant_lookup(properties, "Menu", "o", nullptr));
  g_variant_unref(properties);
  g_variant_unref(all);

  // Removing an icon takes its item off the bus.
  icon.reset();
  EXPECT_EQ(Pumping([&] { return watcher->WaitForItems(1, 10000); }),
            std::vector<std::string>{items[1]});
}

TEST_F(StatusNotifierTest, IconIsUnavailableWhileNoWatcherRunsAndRegistersWithTheNext) {
  std::unique_ptr<FakeStatusNotifierWatcher> watcher = StartWatcher();
  ASSERT_NE(watcher, nullptr);
  TrayLog log;
  std::unique_ptr<TrayIcon> icon = desktop_->AddTrayIcon({}, "probe tip", log.Handler());
  ASSERT_TRUE(PumpUntil([&] { return icon->IsEmbedded(); }, 10000));

  watcher.reset();
  ASSERT_TRUE(PumpUntil([&] { return !log.events.empty(); }, 10000));
  EXPECT_EQ(log.events, std::vector<TrayEvent>{TrayEvent::kUnavailable});
  EXPECT_FALSE(icon->IsEmbedded());
  EXPECT_FALSE(desktop_->HasNotificationArea());

  // A panel that starts again takes the item back.
  watcher = StartWatcher();
  ASSERT_NE(watcher, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return icon->IsEmbedded(); }, 10000));
  EXPECT_EQ(Pumping([&] { return watcher->WaitForItems(1, 0); }).size(), 1u);
  EXPECT_EQ(log.events.size(), 1u);
}

}  // namespace
