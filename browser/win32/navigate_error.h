#pragma once

#include "browser/page_recovery.h"

// What a failed navigation of the browser control means for the offline
// page: `status` is the control's NavigateError status, an HTTP status
// (400 and above) or an URL moniker error code (INET_E_...).
PageFailure PageFailureFromNavigateError(long status);
