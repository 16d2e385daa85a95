/*
 * Feeds PageFullScreenGate the full-screen reports of a page's documents and checks the step it
 * answers with. A report that the top document has entered full screen asks for a round trip to
 * the page, and permission comes when that round trip returns, which leaves time for a frame's
 * report to arrive on either side of the top document's. A frame of another site is refused at
 * once, and that refusal also withholds permission from the pending round trip. The loop remembers
 * the number of the latest round trip and hands it back as the page would.
 */
#include "browser/page_full_screen_gate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr char kTop[] = "http://127.0.0.1:8080";

// The hosts here are an address and a single label, which no public suffix
// list gives a registrable domain: sites are then told apart by their hosts.
std::string NoListedDomain(const std::string&) { return ""; }

// Turns a step into words that a table can compare: set flags are joined in a fixed order and the
// trailing space is cut, and a step with no flag set reads "-".
std::string Text(const PageFullScreenGate::Step& step) {
  std::string text;
  if (step.roundTrip) text += "round-trip ";
  if (step.allow) text += "allow ";
  if (step.refuse) text += "refuse ";
  return text.empty() ? "-" : text.substr(0, text.size() - 1);
}

// One event of a case: a document's report, the page's answer to the
// round trip the gate asked for last (or to an older one, `stale`), or the
// page's next document.
struct Event {
  enum Kind { kTopReport, kFrameReport, kRoundTrip, kStaleRoundTrip, kNewDocument } kind;
  const char* origin;  // of a frame's report
  // True when the document enters full screen, false when it leaves; not used for round trips or
  // new documents.
  bool fullScreen;
  const char* expected;
};

TEST(PageFullScreenGate, OnlyTheTopDocumentAndFramesOfItsSiteTakeTheWindowAlong) {
  using E = Event;
  const struct {
    const char* name;
    std::vector<Event> events;
  } cases[] = {
      {"the top document's own element",
       {{E::kTopReport, kTop, true, "round-trip"}, {E::kRoundTrip, "", false, "allow"}}},
      {"a frame of the same site, reported before the top document",
       {{E::kFrameReport, "http://127.0.0.1:9090", true, "-"},
        {E::kTopReport, kTop, true, "round-trip"},
        {E::kRoundTrip, "", false, "allow"}}},
      {"a frame of another site, reported before the top document",
       {{E::kFrameReport, "http://localhost:8080", true, "refuse"},
        {E::kTopReport, kTop, true, "round-trip"},
        {E::kRoundTrip, "", false, "-"}}},
      {"a frame of another site, reported after the top document",
       {{E::kTopReport, kTop, true, "round-trip"},
        {E::kFrameReport, "http://localhost:8080", true, "refuse"},
        {E::kRoundTrip, "", false, "-"}}},
      {"a sandboxed frame has no site",
       {{E::kFrameReport, "null", true, "refuse"},
        {E::kTopReport, kTop, true, "round-trip"},
        {E::kRoundTrip, "", false, "-"}}},
      {"a refused page that left may ask again",
       {{E::kFrameReport, "http://localhost:8080", true, "refuse"},
        {E::kTopReport, kTop, true, "round-trip"},
        {E::kFrameReport, "http://localhost:8080", false, "-"},
        {E::kTopReport, kTop, false, "-"},
        {E::kRoundTrip, "", false, "-"},
        {E::kTopReport, kTop, true, "round-trip"},
        {E::kRoundTrip, "", false, "allow"}}},
      {"a frame leaving does not clear a refusal while the top stays",
       {{E::kFrameReport, "http://localhost:8080", true, "refuse"},
        {E::kFrameReport, "http://localhost:8080", false, "-"},
        {E::kTopReport, kTop, true, "round-trip"},
        {E::kRoundTrip, "", false, "-"}}},
      {"the page left before the round trip came back",
       {{E::kTopReport, kTop, true, "round-trip"},
        {E::kTopReport, kTop, false, "-"},
        {E::kRoundTrip, "", false, "-"}}},
      {"only the latest round trip counts, once",
       {{E::kTopReport, kTop, true, "round-trip"},
        {E::kTopReport, kTop, true, "round-trip"},
        {E::kStaleRoundTrip, "", false, "-"},
        {E::kRoundTrip, "", false, "allow"},
        {E::kRoundTrip, "", false, "-"}}},
      {"a round trip nobody asked for",
       {{E::kRoundTrip, "", false, "-"}}},
      {"the next document starts afresh, and the old round trip is void",
       {{E::kFrameReport, "http://localhost:8080", true, "refuse"},
        {E::kTopReport, kTop, true, "round-trip"},
        {E::kNewDocument, "", false, "-"},
        {E::kRoundTrip, "", false, "-"},
        {E::kTopReport, kTop, true, "round-trip"},
        {E::kRoundTrip, "", false, "allow"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PageFullScreenGate gate;
    // Number of the latest round trip asked for. It is still 0 in the case where nobody asked for
    // one, and the gate must not allow that answer.
    unsigned round = 0;
    for (size_t i = 0; i < c.events.size(); ++i) {
      SCOPED_TRACE(i);
      const Event& e = c.events[i];
      PageFullScreenGate::Step step;
      switch (e.kind) {
        case E::kTopReport:
        case E::kFrameReport: {
          PageFullScreenGate::Report report;
          report.document =
              e.kind == E::kTopReport ? CallingDocument::kTopDocument : CallingDocument::kFrame;
          report.origin = e.origin;
          // Frames report the top document's origin too, which gives the gate the site to compare
          // theirs with.
          report.topOrigin = kTop;
          report.fullScreen = e.fullScreen;
          step = gate.OnReport(report, NoListedDomain);
          // Kept when a step asks for nothing, so a frame's report in between does not lose the
          // number the next answer needs.
          if (step.roundTrip) round = step.round;
          break;
        }
        case E::kRoundTrip: step = gate.OnRoundTrip(round); break;
        // Relies on consecutive numbers: after two entering reports, round - 1 is the first
        // request, which the second has replaced.
        case E::kStaleRoundTrip: step = gate.OnRoundTrip(round - 1); break;
        // Returns no step, so the default one is compared and reads "-".
        case E::kNewDocument: gate.OnNewDocument(); break;
      }
      EXPECT_EQ(Text(step), e.expected);
    }
  }
}

}  // namespace
