// The control's site reads the control's events as the control sends them
// (parameters last first, some by reference) and answers with its cancel
// flags: new windows and file downloads are refused, the owner decides on
// navigations and errors, and a detached site passes nothing on. Wine's
// control never sends most of these events, so the test sends them itself
// with the parameter lists the control uses.
#include <windows.h>
#include <exdispid.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "browser/win32/browser_site.h"

namespace {

// Writes one line per call, in the order the calls arrive, so a test can compare the whole
// sequence at once. The two cancel fields are the answers it gives, and a test sets them before it
// sends the event. lastFrame takes no reference and serves only to compare pointers.
struct RecordingOwner : IBrowserSiteOwner {
  std::vector<std::string> lines;
  IDispatch* lastFrame = nullptr;
  bool cancelNavigation = false;
  bool cancelError = false;
  void OnBeforeNavigate2(IDispatch* frame, const std::string& address, bool* cancel) override {
    lastFrame = frame;
    lines.push_back("before " + address);
    *cancel = cancelNavigation;
  }
  void OnNavigateComplete2(IDispatch* frame, const std::string& address) override {
    lastFrame = frame;
    lines.push_back("complete " + address);
  }
  void OnDocumentComplete(IDispatch* frame, const std::string& address) override {
    lastFrame = frame;
    lines.push_back("document " + address);
  }
  void OnNavigateError(IDispatch* frame, const std::string& address, long status,
                       bool* cancel) override {
    lastFrame = frame;
    lines.push_back("error " + address + " " + std::to_string(status));
    *cancel = cancelError;
  }
};

// An event's parameters in the order the event lists them; the call gets
// them last first.
class EventCall {
 public:
  // {pDisp, URL} is stored as {URL, pDisp}. The VARIANTs are copied as plain structures, so a
  // by-reference one still points at the test's own variable, which must outlive the call.
  explicit EventCall(std::vector<VARIANT> parameters) : reversed_(parameters.rbegin(), parameters.rend()) {}
  HRESULT SendTo(CBrowserSite& site, DISPID id) {
    // All parameters are positional: no named arguments, hence the null and the 0. The array
    // belongs to this object, so the same call can be sent more than once.
    DISPPARAMS parameters = {reversed_.data(), nullptr, static_cast<UINT>(reversed_.size()), 0};
    return site.Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &parameters, nullptr, nullptr, nullptr);
  }

 private:
  std::vector<VARIANT> reversed_;
};

// Takes no reference, and the result is never cleared, so the object's count does not change.
VARIANT Dispatch(IDispatch* object) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_DISPATCH;
  V_DISPATCH(&v) = object;
  return v;
}

// A VARIANT that points to another VARIANT: the reader has to follow the pointer before it finds
// the real type, such as the VT_BSTR in url_.
VARIANT Ref(VARIANT* target) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_VARIANT | VT_BYREF;
  V_VARIANTREF(&v) = target;
  return v;
}

// What the site writes through this pointer lands in the test's own variable, which is how the
// cancel answer comes back.
VARIANT BoolRef(VARIANT_BOOL* target) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_BOOL | VT_BYREF;
  V_BOOLREF(&v) = target;
  return v;
}

VARIANT Bool(bool value) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_BOOL;
  // VARIANT_TRUE is -1, not 1, so a C++ bool cannot be stored as it is.
  V_BOOL(&v) = value ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}

// Joins the site under test to a recording owner and a UI handler. The order of the members
// matters: handler_ takes the address of look_, and both sites take that of handler_, so what is
// pointed at is built first and destroyed last.
class BrowserSiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    address_ = SysAllocString(L"http://127.0.0.1/\u6E38\u620F.html");
    VariantInit(&url_);
    V_VT(&url_) = VT_BSTR;
    // url_ only borrows the string. TearDown frees it once through address_, so url_ must not be
    // cleared as well.
    V_BSTR(&url_) = address_;
    VariantInit(&empty_);
  }
  void TearDown() override { SysFreeString(address_); }

  // The frame object an event names: any automation object will do.
  IDispatch* Frame() { return static_cast<IDispatch*>(&frameSite_); }

  DocumentLook look_;
  CDocumentUIHandler handler_{&look_, nullptr};
  RecordingOwner owner_;
  CBrowserSite site_{nullptr, &owner_, &handler_};
  // Has no owner and receives no events; it only lends its address as the frame of an event.
  CBrowserSite frameSite_{nullptr, nullptr, &handler_};
  BSTR address_ = nullptr;
  VARIANT url_;
  VARIANT empty_;
  const std::string address8_ = "http://127.0.0.1/\xE6\xB8\xB8\xE6\x88\x8F.html";
};

TEST_F(BrowserSiteTest, NavigationsAndErrorsReachTheOwnerWhoDecidesOnCancel) {
  for (bool cancel : {false, true}) {
    SCOPED_TRACE(cancel);
    // The owner lives through both rounds, so the lines of the first would otherwise show up in
    // the second.
    owner_.lines.clear();
    owner_.cancelNavigation = cancel;
    owner_.cancelError = cancel;
    // Starts as false, so the round without cancelling also shows that the site does not raise the
    // flag by itself.
    VARIANT_BOOL cancelled = VARIANT_FALSE;
    // BeforeNavigate2(pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel)
    EventCall before({Dispatch(Frame()), Ref(&url_), Ref(&empty_), Ref(&empty_), Ref(&empty_),
                      Ref(&empty_), BoolRef(&cancelled)});
    EXPECT_EQ(before.SendTo(site_, DISPID_BEFORENAVIGATE2), S_OK);
    EXPECT_EQ(cancelled, cancel ? VARIANT_TRUE : VARIANT_FALSE);
    EXPECT_EQ(owner_.lastFrame, Frame());
    // NavigateError(pDisp, URL, Frame, StatusCode, Cancel)
    VARIANT status;
    VariantInit(&status);
    // The status is a number inside a referenced VARIANT; the owner has to see it as 404.
    V_VT(&status) = VT_I4;
    V_I4(&status) = 404;
    VARIANT_BOOL errorCancelled = VARIANT_FALSE;
    EventCall error({Dispatch(Frame()), Ref(&url_), Ref(&empty_), Ref(&status),
                     BoolRef(&errorCancelled)});
    EXPECT_EQ(error.SendTo(site_, DISPID_NAVIGATEERROR), S_OK);
    EXPECT_EQ(errorCancelled, cancel ? VARIANT_TRUE : VARIANT_FALSE);
    // NavigateComplete2(pDisp, URL) and DocumentComplete(pDisp, URL)
    EventCall complete({Dispatch(Frame()), Ref(&url_)});
    // Both events take the same two parameters, so one call serves for both and the id alone picks
    // the owner's method.
    EXPECT_EQ(complete.SendTo(site_, DISPID_NAVIGATECOMPLETE2), S_OK);
    EXPECT_EQ(complete.SendTo(site_, DISPID_DOCUMENTCOMPLETE), S_OK);
    const std::vector<std::string> expected = {"before " + address8_, "error " + address8_ + " 404",
                                               "complete " + address8_, "document " + address8_};
    EXPECT_EQ(owner_.lines, expected);
  }
}

TEST_F(BrowserSiteTest, NewWindowsAndFileDownloadsAreRefused) {
  IDispatch* newWindow = nullptr;
  VARIANT newWindowRef;
  VariantInit(&newWindowRef);
  // Unlike the address, this is a direct reference to an interface pointer, with no VARIANT in
  // between.
  V_VT(&newWindowRef) = VT_DISPATCH | VT_BYREF;
  V_DISPATCHREF(&newWindowRef) = &newWindow;
  VARIANT flags;
  VariantInit(&flags);
  V_VT(&flags) = VT_UI4;
  const struct {
    const char* what;
    DISPID id;
    // A function and not a ready list, because the cancel flag it must point to is made anew in
    // each round of the loop below.
    std::function<std::vector<VARIANT>(VARIANT_BOOL*)> parameters;
    bool refused;
  } cases[] = {
      // NewWindow2(ppDisp, Cancel)
      {"NewWindow2", DISPID_NEWWINDOW2,
       [&](VARIANT_BOOL* c) { return std::vector<VARIANT>{newWindowRef, BoolRef(c)}; }, true},
      // NewWindow3(ppDisp, Cancel, dwFlags, bstrUrlContext, bstrUrl)
      {"NewWindow3", DISPID_NEWWINDOW3,
       [&](VARIANT_BOOL* c) {
         return std::vector<VARIANT>{newWindowRef, BoolRef(c), flags, url_, url_};
       },
       true},
      // FileDownload(ActiveDocument, Cancel): a file, refused; a document, not.
      {"FileDownload of a file", DISPID_FILEDOWNLOAD,
       [&](VARIANT_BOOL* c) { return std::vector<VARIANT>{Bool(false), BoolRef(c)}; }, true},
      {"FileDownload of a document", DISPID_FILEDOWNLOAD,
       [&](VARIANT_BOOL* c) { return std::vector<VARIANT>{Bool(true), BoolRef(c)}; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VARIANT_BOOL cancelled = VARIANT_FALSE;
    EventCall call(c.parameters(&cancelled));
    EXPECT_EQ(call.SendTo(site_, c.id), S_OK);
    EXPECT_EQ(cancelled, c.refused ? VARIANT_TRUE : VARIANT_FALSE);
  }
  // The site settles these events itself; the owner hears of none.
  EXPECT_TRUE(owner_.lines.empty());
}

TEST_F(BrowserSiteTest, ADetachedSitePassesNothingOn) {
  site_.Detach();
  VARIANT_BOOL cancelled = VARIANT_FALSE;
  EventCall before({Dispatch(Frame()), Ref(&url_), Ref(&empty_), Ref(&empty_), Ref(&empty_),
                    Ref(&empty_), BoolRef(&cancelled)});
  // A detached site still answers S_OK, so the sender sees no failure, only that nothing happens.
  EXPECT_EQ(before.SendTo(site_, DISPID_BEFORENAVIGATE2), S_OK);
  EXPECT_TRUE(owner_.lines.empty());
  // Missing parameters are an error even with no owner left to call.
  EXPECT_EQ(site_.Invoke(DISPID_BEFORENAVIGATE2, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr,
                         nullptr, nullptr),
            E_INVALIDARG);
}

TEST_F(BrowserSiteTest, TheTopDocumentsUIHandlerFollowsTheLook) {
  const struct {
    bool border;
    bool scrollBars;
    DWORD added;
  } cases[] = {{true, true, 0},
               {false, true, DOCHOSTUIFLAG_NO3DBORDER},
               {false, false, DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.added);
    look_.show3DBorder = c.border;
    look_.showScrollBars = c.scrollBars;
    DOCHOSTUIINFO info = {};
    info.cbSize = sizeof info;
    // A flag that is already there shows whether the site adds to the field or overwrites it:
    // without border the result must be DIALOG together with NO3DBORDER.
    info.dwFlags = DOCHOSTUIFLAG_DIALOG;
    EXPECT_EQ(site_.GetHostInfo(&info), S_OK);
    EXPECT_EQ(info.dwFlags, static_cast<DWORD>(DOCHOSTUIFLAG_DIALOG) | c.added)
        << "flags the control set stay";
  }
  POINT point = {1, 1};
  // S_OK tells the control that the host has dealt with the menu, so the control does not show its
  // own.
  EXPECT_EQ(site_.ShowContextMenu(0, &point, nullptr, nullptr), S_OK) << "shown: nothing";
  // A value that is not null and is never followed: only so can the check below show that the site
  // clears the pointer although it returns an error.
  IDispatch* external = reinterpret_cast<IDispatch*>(1);
  EXPECT_EQ(site_.GetExternal(&external), E_NOTIMPL);
  EXPECT_EQ(external, nullptr);
}

}  // namespace
