#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

// How often a browser host loads again a page whose web process ended: at
// most `kMost` times within `kPeriodMs`, so that a page that ends its process
// every time it loads is not loaded forever. Apart from WebKit so that the
// rule can be tested on its own.
class RestoreBudget {
 public:
  using Millis = int64_t;  // a reading of a steady clock, in milliseconds

  static constexpr std::size_t kMost = 3;
  static constexpr Millis kPeriodMs = 5 * 60 * 1000;

  // Whether the page may be loaded again at `now`; counts it when it may.
  bool Take(Millis now);
  // The loads counted within the period before the latest `Take`.
  std::size_t Used() const { return takenAt_.size(); }
  void Reset() { takenAt_.clear(); }

 private:
  std::deque<Millis> takenAt_;
};
