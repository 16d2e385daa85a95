#pragma once

#include <windows.h>

// A window that is never shown, of a class registered once per name, whose
// messages go to `procedure`. A top-level one also hears what the desktop
// broadcasts (TaskbarCreated); a message-only one hears only what is sent
// to it, and another process finds it by class and title among message-only
// windows. Null when it cannot be made.
enum class HiddenKind { kTopLevel, kMessageOnly };
HWND CreateHiddenWindow(const wchar_t* className, WNDPROC procedure, void* owner,
                        HiddenKind kind = HiddenKind::kTopLevel, const wchar_t* title = L"");
// The `owner` given to CreateHiddenWindow, or null once `ForgetOwner` ran.
template <typename T>
T* OwnerOf(HWND window) {
  return reinterpret_cast<T*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}
// Messages that arrive after this find no owner.
inline void ForgetOwner(HWND window) { SetWindowLongPtrW(window, GWLP_USERDATA, 0); }
