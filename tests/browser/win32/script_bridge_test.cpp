// The script bridge's native ends, called as the control would call them:
// `window.external` is an IDispatch whose only member, JsCallClient, turns
// the script's VARIANT arguments into the shared script values in call
// order, bounded; and a page function is called through the document's
// script IDispatch with string VARIANTs, never as script text.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "browser/external_object.h"
#include "browser/win32/external_dispatch.h"
#include "browser/win32/frame_caller.h"
#include "browser/win32/page_script_call.h"

namespace {

// Keeps a copy of each call's arguments, so a test can look at them after Invoke has returned and
// its VARIANTs are gone.
struct RecordingExternal : IExternalObject {
  std::vector<std::vector<ScriptValue>> calls;
  void JsCallClient(const std::vector<ScriptValue>& arguments) override {
    calls.push_back(arguments);
  }
};

// A VARIANT owned by the test.
struct Variant {
  VARIANT value;
  Variant() { VariantInit(&value); }
  ~Variant() { VariantClear(&value); }
  Variant(const Variant&) = delete;
};

// Invokes JsCallClient with `arguments` given in call order.
HRESULT CallJsCallClient(IDispatch* dispatch, std::vector<VARIANT> arguments) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(L"JsCallClient")};
  DISPID id = 0;
  HRESULT result = dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
  // A failed lookup is handed back as the result, so a caller that expects S_OK checks the lookup
  // and the call at once.
  if (FAILED(result)) return result;
  // DISPPARAMS holds the arguments last first: {command, argument} is sent with argument in
  // rgvarg[0] and command in rgvarg[1]. The VARIANTs are copied bit by bit, so strings and arrays
  // in them still belong to the caller, who frees them.
  std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
  DISPPARAMS parameters = {reversed.empty() ? nullptr : reversed.data(), nullptr,
                           static_cast<UINT>(reversed.size()), 0};
  return dispatch->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &parameters, nullptr, nullptr,
                          nullptr);
}

TEST(ExternalDispatchTest, AnswersOnlyJsCallClient) {
  RecordingExternal external;
  CExternalDispatch dispatch(&external, {});
  // The lower-case row pins down that names match by exact case, and the ClientCallJs row that the
  // page's own function is not offered as a native member.
  const struct {
    const wchar_t* name;
    HRESULT result;
  } cases[] = {{L"JsCallClient", S_OK},
               {L"jscallclient", DISP_E_UNKNOWNNAME},
               {L"ClientCallJs", DISP_E_UNKNOWNNAME},
               {L"", DISP_E_UNKNOWNNAME}};
  for (const auto& c : cases) {
    // Narrowing character by character is enough here because the names are plain ASCII.
    SCOPED_TRACE(std::string(c.name, c.name + wcslen(c.name)));
    LPOLESTR names[] = {const_cast<LPOLESTR>(c.name)};
    DISPID id = 0;
    EXPECT_EQ(dispatch.GetIDsOfNames(IID_NULL, names, 1, 0, &id), c.result);
    if (c.result == S_OK) EXPECT_EQ(id, CExternalDispatch::kJsCallClientId);
  }
  VARIANT result;
  VariantInit(&result);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  // An id other than the member's must fail and must also leave the external object alone, which
  // the empty call list confirms.
  EXPECT_NE(dispatch.Invoke(7, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
            S_OK);
  EXPECT_TRUE(external.calls.empty());
  IUnknown* unknown = nullptr;
  EXPECT_EQ(dispatch.QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  IUnknown* other = nullptr;
  // COM requires the out pointer to be null when an interface is refused, so a caller that tests
  // the pointer instead of the result is also right.
  EXPECT_EQ(dispatch.QueryInterface(IID_IStream, reinterpret_cast<void**>(&other)),
            E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
}

TEST(ExternalDispatchTest, EveryVariantTypeBecomesItsScriptValue) {
  using Type = ScriptValue::Type;
  RecordingExternal external;
  CExternalDispatch dispatch(&external, {});
  // The semicolon and comma show that a string arrives whole and is not split like an argument
  // list; the two Chinese characters show the conversion from UTF-16 to UTF-8. The rows only
  // borrow this BSTR, which is freed once after the loop.
  const BSTR text = SysAllocString(L"\u4F60\u597D;a,b");
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, 2);
  // The by-reference rows store the addresses of these two locals, so both must live until the
  // loop has ended.
  LONG byReference = 42;
  VARIANT_BOOL trueByReference = VARIANT_TRUE;
  struct Case {
    const char* what;
    std::function<void(VARIANT&)> make;
    Type type;
    double number;
    bool boolean;
    std::string text;
  };
  // Each row builds one VARIANT and names the script value expected from it. The unsigned row uses
  // 4000000000 because it does not fit a signed 32-bit integer: read as VT_I4 it would come out as
  // -294967296. A null BSTR counts as an empty string, while a null IDispatch becomes null and not
  // an object.
  const std::vector<Case> cases = {
      {"empty", [](VARIANT& v) { V_VT(&v) = VT_EMPTY; }, Type::kUndefined, 0, false, ""},
      {"null", [](VARIANT& v) { V_VT(&v) = VT_NULL; }, Type::kNull, 0, false, ""},
      {"true", [](VARIANT& v) { V_VT(&v) = VT_BOOL; V_BOOL(&v) = VARIANT_TRUE; }, Type::kBoolean,
       0, true, ""},
      {"false", [](VARIANT& v) { V_VT(&v) = VT_BOOL; V_BOOL(&v) = VARIANT_FALSE; },
       Type::kBoolean, 0, false, ""},
      {"int", [](VARIANT& v) { V_VT(&v) = VT_I4; V_I4(&v) = -6; }, Type::kNumber, -6, false, ""},
      {"unsigned", [](VARIANT& v) { V_VT(&v) = VT_UI4; V_UI4(&v) = 4000000000u; }, Type::kNumber,
       4000000000.0, false, ""},
      {"short", [](VARIANT& v) { V_VT(&v) = VT_I2; V_I2(&v) = 10; }, Type::kNumber, 10, false, ""},
      {"byte", [](VARIANT& v) { V_VT(&v) = VT_UI1; V_UI1(&v) = 200; }, Type::kNumber, 200, false,
       ""},
      {"double", [](VARIANT& v) { V_VT(&v) = VT_R8; V_R8(&v) = 2.5; }, Type::kNumber, 2.5, false,
       ""},
      {"float", [](VARIANT& v) { V_VT(&v) = VT_R4; V_R4(&v) = 0.5f; }, Type::kNumber, 0.5, false,
       ""},
      {"string", [text](VARIANT& v) { V_VT(&v) = VT_BSTR; V_BSTR(&v) = text; }, Type::kString, 0,
       false, "\xE4\xBD\xA0\xE5\xA5\xBD;a,b"},
      {"no string", [](VARIANT& v) { V_VT(&v) = VT_BSTR; V_BSTR(&v) = nullptr; }, Type::kString,
       0, false, ""},
      {"object", [](VARIANT& v) {
         // Both objects are static because the VARIANT keeps only a pointer, which is used after
         // this lambda has returned.
         static RecordingExternal inner;
         static CExternalDispatch object(&inner, {});
         V_VT(&v) = VT_DISPATCH;
         V_DISPATCH(&v) = &object;
       }, Type::kObject, 0, false, ""},
      {"no object", [](VARIANT& v) { V_VT(&v) = VT_DISPATCH; V_DISPATCH(&v) = nullptr; },
       Type::kNull, 0, false, ""},
      {"array", [array](VARIANT& v) { V_VT(&v) = VT_ARRAY | VT_VARIANT; V_ARRAY(&v) = array; },
       Type::kArray, 0, false, ""},
      {"int by reference", [&byReference](VARIANT& v) {
         // With VT_BYREF the VARIANT holds the address of the value, so the reader has to follow
         // the pointer to get 42.
         V_VT(&v) = VT_I4 | VT_BYREF;
         V_I4REF(&v) = &byReference;
       }, Type::kNumber, 42, false, ""},
      {"bool by reference", [&trueByReference](VARIANT& v) {
         V_VT(&v) = VT_BOOL | VT_BYREF;
         V_BOOLREF(&v) = &trueByReference;
       }, Type::kBoolean, 0, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting empty makes calls[0] this row's call and not one left by an earlier row.
    external.calls.clear();
    VARIANT command;
    VariantInit(&command);
    V_VT(&command) = VT_I4;
    // A fixed first argument makes a wrong order visible: if the reversal were not undone,
    // calls[0][0] would hold the row's value instead of 6.
    V_I4(&command) = 6;
    VARIANT argument;
    VariantInit(&argument);
    c.make(argument);
    ASSERT_EQ(CallJsCallClient(&dispatch, {command, argument}), S_OK);
    ASSERT_EQ(external.calls.size(), 1u);
    ASSERT_EQ(external.calls[0].size(), 2u) << "both arguments, in call order";
    EXPECT_EQ(external.calls[0][0].type, Type::kNumber);
    EXPECT_EQ(external.calls[0][0].number, 6);
    const ScriptValue& value = external.calls[0][1];
    EXPECT_EQ(value.type, c.type);
    // Only the field that belongs to the type is compared; for undefined, null, objects and arrays
    // the type is the whole expectation.
    if (c.type == Type::kNumber) EXPECT_EQ(value.number, c.number);
    if (c.type == Type::kBoolean) EXPECT_EQ(value.boolean, c.boolean);
    if (c.type == Type::kString) EXPECT_EQ(value.text, c.text);
  }
  SysFreeString(text);
  SafeArrayDestroy(array);
}

TEST(ExternalDispatchTest, CallsAreBoundedAndGated) {
  RecordingExternal external;
  bool allowed = true;
  // The gate captures the flag by reference, so changing it later affects this same dispatch
  // object. The other tests pass an empty gate, and their calls go through.
  CExternalDispatch dispatch(&external, [&allowed] { return allowed; });
  // More arguments than reach native code, and a string longer than the
  // limit: the first ones arrive, the string cut.
  std::wstring longText(kMaxExternalTextLength + 100, L'x');
  BSTR text = SysAllocStringLen(longText.data(), static_cast<UINT>(longText.size()));
  std::vector<VARIANT> arguments(kMaxExternalArguments + 3);
  // Each argument carries its own index, so the values that arrive tell which ones were kept: with
  // a limit of N, indexes 0 to N+2 are sent and 0 to N-1 must arrive.
  for (size_t i = 0; i < arguments.size(); ++i) {
    VariantInit(&arguments[i]);
    V_VT(&arguments[i]) = VT_I4;
    V_I4(&arguments[i]) = static_cast<LONG>(i);
  }
  V_VT(&arguments[1]) = VT_BSTR;
  V_BSTR(&arguments[1]) = text;
  ASSERT_EQ(CallJsCallClient(&dispatch, arguments), S_OK);
  ASSERT_EQ(external.calls.size(), 1u);
  ASSERT_EQ(external.calls[0].size(), static_cast<size_t>(kMaxExternalArguments));
  EXPECT_EQ(external.calls[0][0].number, 0);
  // An x takes one byte in UTF-8, so the limit gives the same size whether it is counted in UTF-16
  // units or in bytes.
  EXPECT_EQ(external.calls[0][1].text.size(), static_cast<size_t>(kMaxExternalTextLength));
  // The surplus must be dropped from the end of the call order. As rgvarg starts with the last
  // argument, simply keeping its first N entries would lose argument 0 and fail here.
  EXPECT_EQ(external.calls[0][kMaxExternalArguments - 1].number, kMaxExternalArguments - 1);
  // A document that may not call is answered alike and reaches nothing.
  allowed = false;
  // Script sees the same S_OK as for an accepted call; only the call count, still 1, shows that
  // nothing was passed on.
  ASSERT_EQ(CallJsCallClient(&dispatch, {arguments[0]}), S_OK);
  EXPECT_EQ(external.calls.size(), 1u);
  SysFreeString(text);
}

TEST(ExternalDispatchTest, ReadingTheMemberGivesATrueValueWithoutACall) {
  // Pages test for the bridge with `if (window.external.JsCallClient)`.
  RecordingExternal external;
  CExternalDispatch dispatch(&external, {});
  VARIANT result;
  VariantInit(&result);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  // DISPATCH_PROPERTYGET alone is a read of the member, not a call, so it has to give a value and
  // leave the external object untouched.
  ASSERT_EQ(dispatch.Invoke(CExternalDispatch::kJsCallClientId, IID_NULL, 0, DISPATCH_PROPERTYGET,
                            &none, &result, nullptr, nullptr),
            S_OK);
  // A non-null object is true in a script condition, which is what the pages' test needs.
  EXPECT_EQ(V_VT(&result), VT_DISPATCH);
  EXPECT_NE(V_DISPATCH(&result), nullptr);
  // The result owns a reference to the returned object, and clearing the VARIANT releases it.
  VariantClear(&result);
  EXPECT_TRUE(external.calls.empty());
  // A call as script makes it (method and property get together) is a call.
  ASSERT_EQ(dispatch.Invoke(CExternalDispatch::kJsCallClientId, IID_NULL, 0,
                            DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none, nullptr, nullptr,
                            nullptr),
            S_OK);
  // The call had no arguments and still counts, so an empty list is passed on rather than ignored.
  EXPECT_EQ(external.calls.size(), 1u);
}

TEST(FrameCallerTest, OnlyFramesOfTheTopDocumentsHostMayCall) {
  // Scheme and host must both match, while the port is ignored: the frame on 8080 may call, the
  // https frame in an http page may not. An address without a host, such as about:blank, is
  // refused on either side.
  const struct {
    std::string frame;
    std::string top;
    bool allowed;
  } cases[] = {
      {"http://game.example.com/frame.html", "http://game.example.com/play.html", true},
      {"http://game.example.com:8080/frame", "http://game.example.com/play.html", true},
      {"http://ads.example.net/banner", "http://game.example.com/play.html", false},
      {"https://game.example.com/frame", "http://game.example.com/play.html", false},
      // No public suffix list here: another name of the same domain is
      // another site.
      {"http://pay.example.com/frame", "http://game.example.com/play.html", false},
      {"about:blank", "http://game.example.com/play.html", false},
      {"http://game.example.com/frame", "about:blank", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame + " in " + c.top);
    EXPECT_EQ(FrameMayCallExternalObject(c.frame, c.top), c.allowed);
  }
}

// A page's script object with the functions a test gives it.
class TestScript final : public IDispatch {
 public:
  struct Call {
    std::string name;
    std::vector<std::wstring> arguments;
    // The types are kept beside the texts because an argument that is not a BSTR is recorded as an
    // empty text; without them it would look like an empty string.
    std::vector<VARTYPE> types;
  };
  std::vector<Call> calls;
  // A function's id is its position plus one, so ClientCallJs is 1 and Throws is 2. Invoke relies
  // on these numbers, so a changed order here needs the same change there.
  std::vector<std::wstring> functions = {L"ClientCallJs", L"Throws"};

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    *object = (iid == IID_IUnknown || iid == IID_IDispatch) ? this : nullptr;
    return *object ? S_OK : E_NOINTERFACE;
  }
  // The counts are constants because the object lives on the test's stack: a Release must never
  // delete it.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID,
                                          DISPID* ids) override {
    for (size_t i = 0; i < functions.size(); ++i) {
      // The comparison is by exact case, and only the first name is looked up.
      if (functions[i] == names[0]) {
        ids[0] = static_cast<DISPID>(i + 1);
        return S_OK;
      }
    }
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* parameters,
                                   VARIANT* result, EXCEPINFO* exception, UINT*) override {
    if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
    Call call;
    call.name = id == 1 ? "ClientCallJs" : "Throws";
    // Walking from the last entry down to 0 restores call order. The index is tested and then
    // lowered before the body runs, so three arguments give 2, 1, 0 and an empty list never enters
    // the loop.
    for (UINT i = parameters->cArgs; i-- > 0;) {
      const VARIANT& v = parameters->rgvarg[i];
      call.types.push_back(V_VT(&v));
      call.arguments.push_back(V_VT(&v) == VT_BSTR ? std::wstring(V_BSTR(&v), SysStringLen(V_BSTR(&v)))
                                                   : L"");
    }
    // Recorded before the exception is raised, so a throwing function still leaves a trace of its
    // call.
    calls.push_back(call);
    if (id == 2) {
      // The caller takes ownership of this string along with DISP_E_EXCEPTION and has to free it.
      exception->bstrDescription = SysAllocString(L"boom");
      return DISP_E_EXCEPTION;
    }
    if (result) {
      // Answering with the argument count lets a test check that the return value travels back,
      // using a number that differs from row to row.
      V_VT(result) = VT_I4;
      V_I4(result) = static_cast<LONG>(parameters->cArgs);
    }
    return S_OK;
  }
};

TEST(PageScriptCallTest, CallsTheFunctionWithStringValuesInOrder) {
  TestScript script;
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::wstring> expected;
  } cases[] = {
      {{}, {}},
      {{"2", "640", "355"}, {L"2", L"640", L"355"}},
      // What would break out of script text stays a plain value.
      {{"');alert(1);('", "\xE4\xBD\xA0\xE5\xA5\xBD", ""},
       {L"');alert(1);('", L"\u4F60\u597D", L""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.size());
    script.calls.clear();
    const PageCallResult outcome = CallScriptObjectFunction(&script, "ClientCallJs", c.arguments);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.value.type, ScriptValue::Type::kNumber);
    // The script returned its argument count as a VT_I4, so the row with 2, 640 and 355 must
    // answer the number 3.
    EXPECT_EQ(outcome.value.number, static_cast<double>(c.arguments.size()));
    ASSERT_EQ(script.calls.size(), 1u);
    EXPECT_EQ(script.calls[0].arguments, c.expected);
    // Even arguments that look like numbers, such as 640, must arrive as strings; turning them
    // into numbers is left to the page.
    for (VARTYPE type : script.calls[0].types) EXPECT_EQ(type, VT_BSTR);
  }
}

TEST(PageScriptCallTest, MissingFunctionsAndExceptionsAnswerWhy) {
  TestScript script;
  PageCallResult outcome = CallScriptObjectFunction(&script, "NotThere", {"1"});
  EXPECT_FALSE(outcome.ok);
  // The error has to name the function that was looked for, and the empty call list shows that a
  // failed lookup stops before Invoke.
  EXPECT_NE(outcome.error.find("NotThere"), std::string::npos);
  EXPECT_TRUE(script.calls.empty());
  outcome = CallScriptObjectFunction(&script, "Throws", {"1"});
  EXPECT_FALSE(outcome.ok);
  // The exception's description becomes the error unchanged, with nothing put in front of it.
  EXPECT_EQ(outcome.error, "boom");
  // A missing script object has to give a failed result, not a crash.
  outcome = CallScriptObjectFunction(nullptr, "ClientCallJs", {});
  EXPECT_FALSE(outcome.ok);
}

}  // namespace
