#pragma once

#include <string>

// Why an operation failed. `message` is the text a person sees in a message
// box (empty when the failure shows none); `detail` is one line for stderr
// that says what exactly went wrong.
struct Failure {
  std::string message;
  std::string detail;
};

// Fills `failure`, when the caller asked for one, and answers false so that
// callers can write `return Fail(why, ...)`.
inline bool Fail(Failure* failure, std::string message, std::string detail) {
  if (failure) {
    failure->message = std::move(message);
    failure->detail = std::move(detail);
  }
  return false;
}
