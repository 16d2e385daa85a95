#pragma once

// The counts of one cleaning of the system's URL cache.
struct CacheCleaning {
  int deleted = 0;  // entries removed
  int kept = 0;     // cookies, and entries the system refused to delete (in use, say)
};

// Deletes every entry of the system's URL cache, the one the browser
// control fetches through, except cookies: the player stays logged in. The
// page is not reloaded; what it asks for next is fetched again. Blocks the
// calling thread until the whole cache has been walked. The Win32 shape of
// the GTK session's `ClearCaches`.
CacheCleaning CleanBrowserCache();
