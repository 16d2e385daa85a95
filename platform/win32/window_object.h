#pragma once

#include <windows.h>

// Registers the window class `className` with `procedure`, the arrow cursor
// and nothing else, once per process; true when it exists afterwards.
bool RegisterWindowClass(const wchar_t* className, WNDPROC procedure);

// The window procedure of a class whose objects each own one window, made
// with the object as its creation parameter. WM_NCCREATE keeps the object in
// the window's user data and gives it the window (`window_`); every message
// then goes to the object's WindowProc, and one that throws gets the
// system's default answer instead of crossing the system's frames. After
// WM_NCDESTROY the window and the object forget each other, so that nothing
// reaches an object whose window is gone. The class befriends
// WindowObject<itself>.
template <typename T>
struct WindowObject {
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    T* self = nullptr;
    if (message == WM_NCCREATE) {
      self = static_cast<T*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
      self->window_ = window;
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
      self = reinterpret_cast<T*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    }
    if (!self) return DefWindowProcW(window, message, wParam, lParam);
    LRESULT result = 0;
    try {
      result = self->WindowProc(message, wParam, lParam);
    } catch (...) {
      result = DefWindowProcW(window, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      self->window_ = nullptr;
    }
    return result;
  }
};
