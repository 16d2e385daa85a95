#pragma once

#include <string>

#include "platform/desktop.h"

// The quit confirmation of the launcher and the game window: the configured
// `closeMsg` with the executable's name (no folder, no extension) as caption,
// OK and Cancel with Cancel preselected, owned by `owner`. True only for OK.
bool ConfirmExit(Desktop& desktop, const std::string& closeMsg, const std::string& executablePath,
                 void* owner);
