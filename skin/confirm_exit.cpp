/*
 * Converts the message and the executable's base name to display text and takes any answer but OK
 * as a refusal to quit.
 */
#include "skin/confirm_exit.h"

#include "package/self_path.h"
#include "package/text_encoding.h"

bool ConfirmExit(Desktop& desktop, const std::string& closeMsg, const std::string& executablePath,
                 void* owner) {
  return desktop.ShowMessage(ToDisplayText(closeMsg), ToDisplayText(BaseNameOf(executablePath)),
                             MessageButtons::kOkCancel, owner) == MessageAnswer::kOk;
}
