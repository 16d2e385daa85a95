#pragma once

#include <string>

// The file a self-update leaves beside the executable: the previous
// executable, moved aside while the new one took its name. The next start
// removes it.
inline constexpr const char* kUpdateBackupName = "Launcher_back_up";

// Removes the update's leftovers from `folder` (the executable's own folder).
// A leftover that cannot be removed stays; answers how many were removed.
int RemoveUpdateLeftovers(const std::string& folder);
