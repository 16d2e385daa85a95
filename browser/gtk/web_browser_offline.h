#pragma once

// The browser host's offline page state, shared by the host's own files
// only.

#include "browser/page_recovery.h"
#include "browser/gtk/signal_connection.h"
#include "browser/gtk/web_browser.h"
#include "platform/gtk/gobject_ptr.h"

struct CWebBrowser::OfflinePage {
  // The script message channel of the offline page's retry button, in the
  // launcher's script world.
  static constexpr char kRetryChannel[] = "launcherOfflinePage";

  OfflinePage(const OfflinePageSettings& pageSettings, WebKitUserContentManager* content);
  ~OfflinePage();
  OfflinePage(const OfflinePage&) = delete;
  OfflinePage& operator=(const OfflinePage&) = delete;

  // Where the offline page's own load is. Once it is asked for, the failed
  // load's last events (its cancellation, its end) may still arrive before
  // the offline page's load starts.
  enum class Phase { kNone, kAsked, kLoading };

  OfflinePageSettings settings;
  PageRecovery recovery;
  Phase phase = Phase::kNone;
  // The error status of the main document the host turned away, until its
  // load fails.
  int refusedStatus = 0;
  bool mainResourceFailed = false;
  guint timer = 0;
  GObjectPtr<WebKitUserContentManager> content;
  SignalConnection resourceStarted;
  SignalConnection networkChanged;
  SignalConnection retryMessage;
  SignalConnection mainFinished;
  SignalConnection mainFailed;
};
