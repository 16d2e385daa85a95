#pragma once

#include <oaidl.h>

#include <string>
#include <vector>

#include "browser/web_browser_events.h"

// Calls the global function `name` of a document's script object (what
// IHTMLDocument::get_Script gives) through IDispatch: the name is looked up
// with GetIDsOfNames and invoked as a method with each argument a string
// variant, in call order. The values never become script text, so nothing
// in them can run. The result holds the function's return value; a missing
// function or a failed call answers `ok` false with the reason.
PageCallResult CallScriptObjectFunction(IDispatch* script, const std::string& name,
                                        const std::vector<std::string>& arguments);
