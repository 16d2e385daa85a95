/*
 * Makes a window that is never shown, registering its class on first use, and leaves the owner in
 * the window's user data for OwnerOf to read.
 */
#include "platform/win32/hidden_window.h"

HWND CreateHiddenWindow(const wchar_t* className, WNDPROC procedure, void* owner,
                        HiddenKind kind, const wchar_t* title) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  if (!GetClassInfoExW(instance, className, &windowClass)) {
    windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = className;
    if (!RegisterClassExW(&windowClass)) return nullptr;
  }
  const bool topLevel = kind == HiddenKind::kTopLevel;
  HWND window = CreateWindowExW(topLevel ? WS_EX_TOOLWINDOW : 0, className, title,
                                topLevel ? WS_POPUP : 0, 0, 0, 0, 0,
                                topLevel ? nullptr : HWND_MESSAGE, nullptr, instance, nullptr);
  // Stored only after CreateWindowExW returns, so messages sent during creation, WM_NCCREATE among
  // them, reach the procedure while OwnerOf still answers null.
  if (window) SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
  return window;
}
