#pragma once

#include <functional>
#include <string>
#include <vector>

#include "xvfb_session.h"

// In-process GTK tests: one private X server per test process, with GTK
// started on it at first use (GTK connects to one display per process). Null,
// with the reason in `why`, when either cannot start.
XvfbSession* GtkTestDisplay(std::string* why);

// Runs the GTK main loop for `ms`, or until `done` answers true (checked
// between iterations) or `timeoutMs` passes; answers `done`'s last answer.
void PumpFor(int ms);
bool PumpUntil(const std::function<bool()>& done, int timeoutMs);

// Runs xdotool while the GTK main loop keeps running, so that this process's
// windows answer the input it makes.
ProcessResult XdoToolPumping(const XvfbSession& session, const std::vector<std::string>& args);
