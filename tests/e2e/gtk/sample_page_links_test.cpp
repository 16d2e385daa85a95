// The sample package's game window opened on a page with what such pages
// carry: a support-chat link, a game-store link, a print button and a frame
// with a mail link, clicked as a player clicks them (real X clicks). None
// of them may take the game page away, hand anything to the desktop, or open
// a window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sample_run.h"

namespace {

// Four bands of 150 pixels from the top of the page; each click is
// reported by the page's script a moment later, once whatever the click
// started has happened.
const char* const kLinksPage = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>links</title>
<style>body { margin: 0 } a, button, iframe { display: block; width: 100%; height: 150px;
  margin: 0; padding: 0; border: 0; font-size: 40px }</style></head>
<body>
<a data-name="qq" href="tencent://message/?uin=1">QQ</a>
<a data-name="steam" href="steam://run/1">Steam</a>
<button data-name="print" onclick="window.print()">Print</button>
<iframe src="/game/mail.html"></iframe>
<script>
  document.addEventListener('click', function (e) {
    var name = e.target.getAttribute('data-name');
    setTimeout(function () { new Image().src = '/report?page=links.html&after=' + name; }, 300);
  }, true);
</script></body></html>)HTML";

const char* const kMailFrame = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><style>body { margin: 0 } a { display: block;
  height: 150px; font-size: 40px }</style></head>
<body><a href="mailto:support@example.com">Mail</a><script>
  document.addEventListener('click', function () {
    setTimeout(function () { new Image().src = '/report?page=links.html&after=mail'; }, 300);
  }, true);
</script></body></html>)HTML";

HttpTestRoute Html(const std::string& body) {
  HttpTestRoute route;
  route.body = body;
  route.contentType = "text/html; charset=utf-8";
  return route;
}

class SamplePageLinksTest : public SampleRunTest {};

TEST_F(SamplePageLinksTest, LinksToOtherProgramsAndPrintingLeaveTheGamePageAsItIs) {
  site_.SetRoute("/game/links.html", Html(kLinksPage));
  site_.SetRoute("/game/mail.html", Html(kMailFrame));
  ASSERT_NO_FATAL_FAILURE(BuildPackage({{"firstUrl", site_.Url("/game/links.html")}}));
  ASSERT_NO_FATAL_FAILURE(StartSession(false));
  ASSERT_NO_FATAL_FAILURE(StartLauncher());
  ASSERT_FALSE(session_->FindWindows("^龙域传说$", true, 20000).empty()) << launcher_->Output();
  ASSERT_NE(WaitForRequest("/game/mail.html"), "") << launcher_->Output();
  SleepMs(500);

  // The page sits under the 27-pixel title bar of the maximised window.
  const struct {
    const char* name;
    int y;
  } clicks[] = {{"qq", 27 + 75}, {"steam", 27 + 225}, {"print", 27 + 375}, {"mail", 27 + 525}};
  for (const auto& click : clicks) {
    SCOPED_TRACE(click.name);
    Click(400, click.y);
    EXPECT_NE(WaitForRequest(std::string("/report?page=links.html&after=") + click.name), "")
        << "the page's script stopped running\n" << launcher_->Output();
  }
  SleepMs(1000);

  const std::string output = launcher_->Output();
  for (const char* line : {"ignored a link to a tencent: address",
                           "ignored a link to a steam: address",
                           "ignored a link to a mailto: address",
                           "a page's print request was refused"}) {
    EXPECT_NE(output.find(line), std::string::npos) << line << " in:\n" << output;
  }
  EXPECT_EQ(output.find("failed"), std::string::npos) << output;
  EXPECT_EQ(RequestsSince(firstRequest_, "/game/links.html").size(), 1u)
      << "the page was loaded again";
  EXPECT_TRUE(session_->FindWindows("^Print$", false, 0).empty()) << "a print dialog opened";
  EXPECT_EQ(session_->FindWindows("^龙域传说$", true, 0).size(), 1u);
  Shoot("game-links");
}

}  // namespace
