#include "browser/page_full_screen_gate.h"

PageFullScreenGate::Step PageFullScreenGate::OnReport(
    const Report& report, const RegistrableDomainOf& registrableDomain) {
  Step step;
  const bool top = report.document == CallingDocument::kTopDocument;
  if (!report.fullScreen) {
    // Only the top document's exit means the page is out altogether; a
    // frame leaves while the top document may stay.
    if (top) OnNewDocument();
    return step;
  }
  if (!MayCallExternalObject(report.document, report.origin, report.topOrigin,
                             registrableDomain)) {
    // Once is enough: the page is already on its way out.
    step.refuse = !refused_;
    refused_ = true;
    return step;
  }
  if (top) {
    waiting_ = true;
    step.roundTrip = true;
    step.round = ++round_;
  }
  return step;
}

PageFullScreenGate::Step PageFullScreenGate::OnRoundTrip(unsigned round) {
  Step step;
  if (round != round_ || !waiting_) return step;
  waiting_ = false;
  step.allow = !refused_;
  return step;
}

void PageFullScreenGate::OnNewDocument() {
  ++round_;
  waiting_ = false;
  refused_ = false;
}
