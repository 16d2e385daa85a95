#pragma once

#include <string>

#include "browser/frame_site.h"

// Judges a page's full-screen requests by the documents that take part:
// the window may follow the page into full screen only when every document
// in full screen is the page's top document or a frame of its site, the
// same documents that may call the external object. A frame of another
// site (an advertisement) that its embedder let go full screen is refused:
// the page is made to leave, and the window never moves for it.
//
// Each document of the page reports its own state whenever it changes. When
// an element enters full screen, its document and every document above it
// report in the same turn of the page's event loop, in an order of the
// engine's choosing (WebKit reports the top document first). The top
// document's report starts a round trip to the page; once it is back, every
// report of that turn has arrived, and the verdict is final.
class PageFullScreenGate {
 public:
  struct Report {
    CallingDocument document = CallingDocument::kFrame;
    std::string origin;     // the reporting document's
    std::string topOrigin;  // the top document's, as the reporting one sees it
    bool fullScreen = false;  // the document holds a full-screen element now
  };

  struct Step {
    bool roundTrip = false;  // ask the page for one, then `OnRoundTrip(round)`
    unsigned round = 0;
    bool allow = false;      // the window may follow the page
    bool refuse = false;     // take the page out of full screen
  };

  Step OnReport(const Report& report, const RegistrableDomainOf& registrableDomain);
  Step OnRoundTrip(unsigned round);
  // The page's navigation committed: what the old document asked for and
  // was refused no longer counts.
  void OnNewDocument();

 private:
  unsigned round_ = 0;
  bool waiting_ = false;  // for the round trip of `round_`
  bool refused_ = false;  // until the page is out of full screen
};
