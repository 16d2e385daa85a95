#pragma once

#include <memory>
#include <string>

// What the windows need from the desktop, behind an interface so that the
// window logic can be tested without a display (tests use a fake).

enum class MessageButtons {
  kOk,
  kOkCancel,  // Cancel is preselected
};

enum class MessageAnswer { kOk, kCancel };

class Desktop {
 public:
  virtual ~Desktop() = default;

  // A modal message box; `owner` is the window it belongs to, or null.
  virtual MessageAnswer ShowMessage(const std::string& text, const std::string& caption,
                                    MessageButtons buttons, void* owner) = 0;
};

// Starts GTK on X11 (through XWayland on a Wayland session). Answers null,
// with the reason in `why`, when no display can be opened.
std::unique_ptr<Desktop> StartGtkDesktop(int* argc, char*** argv, std::string* why);
