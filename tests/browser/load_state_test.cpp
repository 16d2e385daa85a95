/*
 * Plays scripted page events into a fresh LoadState and compares what it reports with hand-written
 * tables. The first test looks after each event at two answers: whether a finished load counts as
 * complete for the owner, and which address the current document has. The second looks once, at
 * the end of a sequence, at the address to load again when the page is lost. The order of the
 * events is what is being tested, since the same commit or finish gives a different answer
 * depending on the requests, starts and failures before it.
 */
#include "browser/load_state.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// One value for each LoadState call that the loops below can make; a new value needs a branch in
// both switches.
enum class Event { kRequested, kStarted, kCommitted, kFailed, kFinished, kAddressChanged, kReset };

// One event and the answers expected right after it. The address is passed on for requests,
// commits, finishes and address changes; kStarted, kFailed and kReset take none, so their rows
// leave it empty.
struct Step {
  Event event;
  std::string address;
  bool completes = false;  // for kFinished: whether the owner hears of it
  std::string location;    // the current document's address afterwards
};

// A finish counts when it belongs to what was last asked for and did not fail. With the blank page
// requested and then page.html, Finished(blank) gives false although Location() is already the
// blank page; the later Finished(page) gives true. Address changes move Location() only within a
// committed document with no load started, so next.html is ignored between kStarted and
// kCommitted.
TEST(LoadState, EventsDecideTheDocumentAndWhichLoadsComplete) {
  using enum Event;
  const std::string blank = "about:blank", page = "http://h/page.html", next = "http://h/next.html";
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"nothing committed: no address, and moves within nothing are ignored",
       {{kAddressChanged, page, false, ""}}},
      {"owners' blank page completes while it is all they asked for",
       {{kRequested, blank, false, ""},
        {kStarted, "", false, ""},
        {kCommitted, blank, false, blank},
        {kFinished, blank, true, blank},
        {kRequested, page, false, blank},
        {kStarted, "", false, blank},
        {kCommitted, page, false, page},
        {kFinished, page, true, page}}},
      {"the blank page is left behind once the real address is asked for",
       {{kRequested, blank, false, ""},
        {kRequested, page, false, ""},
        {kStarted, "", false, ""},
        {kCommitted, blank, false, blank},
        {kFinished, blank, false, blank},
        {kStarted, "", false, blank},
        {kCommitted, page, false, page},
        {kFinished, page, true, page}}},
      {"asking for the blank page again makes it count",
       {{kRequested, page, false, ""},
        {kRequested, blank, false, ""},
        {kCommitted, blank, false, blank},
        {kFinished, blank, true, blank}}},
      {"a failed load does not complete; the error page after it does",
       {{kRequested, page, false, ""},
        {kStarted, "", false, ""},
        {kFailed, "", false, ""},
        {kFinished, page, false, ""},
        {kStarted, "", false, ""},
        {kCommitted, page, false, page},
        {kFinished, page, true, page}}},
      {"moves within the document change its address, but not during a load",
       {{kRequested, page, false, ""},
        {kCommitted, page, false, page},
        {kFinished, page, true, page},
        {kAddressChanged, page + "#part", false, page + "#part"},
        {kStarted, "", false, page + "#part"},
        {kAddressChanged, next, false, page + "#part"},
        {kCommitted, next, false, next},
        {kAddressChanged, next + "?pushed", false, next + "?pushed"}}},
      {"a reset forgets everything, a pending failure included",
       {{kRequested, page, false, ""},
        {kCommitted, page, false, page},
        {kStarted, "", false, page},
        {kFailed, "", false, page},
        {kReset, "", false, ""},
        {kAddressChanged, next, false, ""},
        {kRequested, next, false, ""},
        {kCommitted, next, false, next},
        {kFinished, next, true, next}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoadState state;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE(i);
      const Step& step = c.steps[i];
      // Stays false for events other than kFinished, so their rows must expect false.
      bool completes = false;
      switch (step.event) {
        case kRequested: state.Requested(step.address); break;
        case kStarted: state.Started(); break;
        case kCommitted: state.Committed(step.address); break;
        case kFailed: state.Failed(); break;
        case kFinished: completes = state.Finished(step.address); break;
        case kAddressChanged: state.AddressChanged(step.address); break;
        case kReset: state.Reset(); break;
      }
      EXPECT_EQ(completes, step.completes);
      EXPECT_EQ(state.Location(), step.location);
    }
  }
}

// The latest request wins until its document commits; from then on the document's own address
// does, later moves included. A request for page.html that commits as next.html restores
// next.html, while a blank page committing ahead of the requested page.html does not displace it.
TEST(LoadState, ALostPageIsLoadedAgainFromWhatWasAskedForOrWhatShowed) {
  using enum Event;
  const std::string blank = "about:blank", page = "http://h/page.html", next = "http://h/next.html";
  const struct {
    const char* name;
    std::vector<std::pair<Event, std::string>> steps;
    std::string restore;
  } cases[] = {
      {"nothing asked for: nothing to restore", {}, ""},
      {"the real address asked for, only the blank page committed",
       {{kRequested, blank}, {kRequested, page}, {kStarted, ""}, {kCommitted, blank},
        {kFinished, blank}, {kStarted, ""}},
       page},
      {"the blank page alone was asked for", {{kRequested, blank}, {kCommitted, blank}}, blank},
      {"the page showed, then moved on by itself",
       {{kRequested, page}, {kCommitted, page}, {kFinished, page}, {kStarted, ""},
        {kCommitted, next}, {kAddressChanged, next + "#part"}},
       next + "#part"},
      {"the page showed, and the owner asked for another one",
       {{kRequested, page}, {kCommitted, page}, {kRequested, next}, {kStarted, ""}},
       next},
      {"a redirect's target committed", {{kRequested, page}, {kCommitted, next}}, next},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoadState state;
    for (const auto& [event, address] : c.steps) {
      switch (event) {
        case kRequested: state.Requested(address); break;
        case kStarted: state.Started(); break;
        case kCommitted: state.Committed(address); break;
        case kFailed: state.Failed(); break;
        // The completion result is dropped here because the first test covers it.
        case kFinished: state.Finished(address); break;
        case kAddressChanged: state.AddressChanged(address); break;
        case kReset: state.Reset(); break;
      }
    }
    // Checked once after the last step, so a case that needs an intermediate answer must end
    // there.
    EXPECT_EQ(state.AddressToRestore(), c.restore);
  }
}

}  // namespace
