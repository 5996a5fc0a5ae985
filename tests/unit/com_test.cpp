// The run time's COM automation commands: real objects of the system (the file system object,
// the shell's shortcuts) and a recording object that shows exactly what IDispatch receives.
#include "runtime/com.h"

#include <objbase.h>
#include <ole2.h>
#include <shlobj.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/scratch_folder.h"
#include "runtime/files.h"

namespace {

// Copies exactly size bytes from data, so embedded zero bytes are kept, as in the three-byte array
// passed in ArgumentsArriveTypedAndInReverseOrder.
Bytes B(const char* data, std::size_t size) { return Bytes(data, data + size); }

// Callers of the COM commands have initialised OLE on their thread; so does every test here.
class ComTest : public ::testing::Test {
 protected:
  // SetUp asserts that OleInitialize succeeded, and TearDown pairs it with OleUninitialize, so
  // every test starts and ends with OLE initialised once on its thread.
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr))); }
  void TearDown() override { ::OleUninitialize(); }
};

// Fixture for tests that work on real files: Path joins a name onto the scratch folder, and Touch
// writes a one-byte file there, asserting that RtWriteFile reported 1.
class ComFilesTest : public ComTest {
 protected:
  Text Path(const Text& name) const { return folder_ / name; }
  void Touch(const Text& name) { ASSERT_EQ(RtWriteFile(Path(name), B("x", 1)), 1); }

  ScratchFolder folder_{"tovaro_com"};
  // Declared after folder_ because members are initialised in declaration order and this one reads
  // folder_.Path().
  const Text dir_ = folder_.Path();
};

// ---- Creation

TEST_F(ComFilesTest, FileSystemObjectByProgIdDeletesByMask) {
  RtComObject fso;
  // The ProgID is spelled here with a lower-case first letter, and creation still succeeds as it
  // does with the capitalised spelling in the next test.
  ASSERT_EQ(RtComCreate(fso, "scripting.FileSystemObject"), 1);
  ASSERT_EQ(RtComIsEmpty(fso), 0);
  Touch("a.tmp");
  Touch("中文.tmp");
  Touch("readonly.tmp");
  Touch("keep.txt");
  // A read-only file is deleted only when DeleteFile's second argument is true, so its removal
  // proves that FromInt(1) reached the object as that flag.
  ASSERT_TRUE(::SetFileAttributesA(Path("readonly.tmp").c_str(), FILE_ATTRIBUTE_READONLY));

  // The mask matches the three .tmp files, one with a non-ASCII name, and leaves keep.txt alone.
  RtComCallMethod(fso, "DeleteFile", {RtComArg::FromText(dir_ + "\\*.tmp"), RtComArg::FromInt(1)});
  EXPECT_EQ(RtFileExists(Path("a.tmp")), 0);
  EXPECT_EQ(RtFileExists(Path("中文.tmp")), 0);
  EXPECT_EQ(RtFileExists(Path("readonly.tmp")), 0);  // the force flag arrived
  EXPECT_EQ(RtFileExists(Path("keep.txt")), 1);

  // A failing call is silent.
  RtComCallMethod(fso, "DeleteFile", {RtComArg::FromText(dir_ + "\\*.none"), RtComArg::FromInt(1)});
  RtComCallMethod(fso, "NoSuchMethod");
  // RtComClear releases the object and leaves the variable empty, which RtComIsEmpty then reports
  // as 1.
  RtComClear(fso);
  EXPECT_EQ(RtComIsEmpty(fso), 1);
}

TEST_F(ComFilesTest, ObjectMethodGivesAnObjectWhosePropertyIsWritten) {
  RtComObject fso;
  ASSERT_EQ(RtComCreate(fso, "Scripting.FileSystemObject"), 1);
  Touch("文件.ini");
  // GetFile returns an object, which RtComCallObjectMethod hands back in a new RtComObject.
  RtComObject file = RtComCallObjectMethod(fso, "GetFile", {RtComArg::FromText(Path("文件.ini"))});
  ASSERT_EQ(RtComIsEmpty(file), 0);
  EXPECT_EQ(RtComWriteProperty(file, "Attributes", RtComArg::FromInt(FILE_ATTRIBUTE_HIDDEN)), 1);
  // Only the hidden bit is masked out, since the file may carry other attribute bits as well.
  EXPECT_EQ(::GetFileAttributesA(Path("文件.ini").c_str()) & FILE_ATTRIBUTE_HIDDEN, static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));

  // A method that fails and a method that does not exist both give an empty object, and writing an
  // unknown property returns 0.
  EXPECT_EQ(RtComIsEmpty(RtComCallObjectMethod(fso, "GetFile", {RtComArg::FromText(Path("missing.ini"))})), 1);
  EXPECT_EQ(RtComIsEmpty(RtComCallObjectMethod(fso, "NoSuchMethod")), 1);
  EXPECT_EQ(RtComWriteProperty(file, "NoSuchProperty", RtComArg::FromInt(1)), 0);
}

TEST_F(ComTest, ClassIdInBraces) {
  RtComObject fso;
  // A class id written in braces is accepted in place of a ProgID.
  EXPECT_EQ(RtComCreate(fso, "{0D43FE01-F093-11CF-8940-00A0C9054228}"), 1);
  EXPECT_EQ(RtComIsEmpty(fso), 0);
}

// A failed create returns 0 and keeps what the variable held: an empty variable stays empty, and a
// held object is neither replaced nor released, as the pointer compared at 94 and 97 shows.
TEST_F(ComTest, FailureLeavesTheVariableUnchanged) {
  RtComObject variable;
  EXPECT_EQ(RtComCreate(variable, "Tovaro.NoSuchObject"), 0);
  EXPECT_EQ(RtComIsEmpty(variable), 1);
  EXPECT_EQ(RtComCreate(variable, ""), 0);
  EXPECT_EQ(RtComCreate(variable, "{00000000-0000-0000-0000-00000000ABCD}"), 0);

  ASSERT_EQ(RtComCreate(variable, "Scripting.FileSystemObject"), 1);
  IDispatch* held = variable.Get();
  EXPECT_EQ(RtComCreate(variable, "Tovaro.NoSuchObject"), 0);
  EXPECT_EQ(variable.Get(), held);
  const Text library = "wshom.ocx";
  EXPECT_EQ(RtComCreate(variable, "NoSuchClass", &library), 0);
  EXPECT_EQ(variable.Get(), held);
}

// With a library argument, the name is looked up among the library's classes; when the library
// cannot be loaded or lacks the name, the ProgID lookup still runs, so both creations below
// succeed.
TEST_F(ComTest, TypeLibraryRoadFallsBackToTheProgId) {
  // "WshShell" is a coclass of the library but no ProgID.
  RtComObject shell;
  EXPECT_EQ(RtComCreate(shell, "WshShell"), 0);
  const Text missing = "tovaro_missing.tlb";
  EXPECT_EQ(RtComCreate(shell, "WshShell", &missing), 0);
  const Text library = "wshom.ocx";
  EXPECT_EQ(RtComCreate(shell, "WshShell", &library), 1);
  EXPECT_EQ(RtComIsEmpty(shell), 0);

  RtComObject fso;
  EXPECT_EQ(RtComCreate(fso, "Scripting.FileSystemObject", &library), 1);  // not in the library
  EXPECT_EQ(RtComCreate(fso, "Scripting.FileSystemObject", &missing), 1);
}

// The shell object from the type library makes a shortcut whose properties are the texts set.
TEST_F(ComFilesTest, ShortcutThroughWshShell) {
  const Text library = "wshom.ocx";
  RtComObject shell;
  // The shell object comes through the type library, as in the previous test, since its name is
  // not a ProgID.
  ASSERT_EQ(RtComCreate(shell, "WshShell", &library), 1);
  Touch("程序.exe");
  const Text link = Path("快捷方式.lnk");
  RtComObject shortcut = RtComCallObjectMethod(shell, "CreateShortcut", {RtComArg::FromText(link)});
  ASSERT_EQ(RtComIsEmpty(shortcut), 0);
  EXPECT_EQ(RtComWriteProperty(shortcut, "TargetPath", RtComArg::FromText(Path("程序.exe"))), 1);
  EXPECT_EQ(RtComWriteProperty(shortcut, "WorkingDirectory", RtComArg::FromText(dir_)), 1);
  EXPECT_EQ(RtComWriteProperty(shortcut, "Description", RtComArg::FromText("工具")), 1);
  EXPECT_EQ(RtComWriteProperty(shortcut, "WindowStyle", RtComArg::FromInt(1)), 1);
  // An unknown property name returns 0 even on a live object.
  EXPECT_EQ(RtComWriteProperty(shortcut, "NoSuchProperty", RtComArg::FromText("x")), 0);
  RtComCallMethod(shortcut, "Save");
  // Both objects are released before the file is checked and read back.
  RtComClear(shortcut);
  RtComClear(shell);
  ASSERT_EQ(RtFileExists(link), 1);

  // Read back as Windows would.
  ComPtr<IShellLinkW> reader;
  // The shortcut is read back with the shell's own IShellLinkW and IPersistFile, independently of
  // the commands under test.
  ASSERT_TRUE(SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                           reader.PutVoid())));
  ComPtr<IPersistFile> persist;
  ASSERT_TRUE(SUCCEEDED(reader->QueryInterface(IID_IPersistFile, persist.PutVoid())));
  // IPersistFile::Load takes a wide path, so the narrow link path is converted first.
  wchar_t wideLink[MAX_PATH] = {};
  ::MultiByteToWideChar(936, 0, link.c_str(), -1, wideLink, MAX_PATH);
  ASSERT_TRUE(SUCCEEDED(persist->Load(wideLink, STGM_READ)));
  wchar_t target[MAX_PATH] = {};
  // SLGP_RAWPATH returns the target as stored, so the check only looks for the file name within
  // it.
  ASSERT_TRUE(SUCCEEDED(reader->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH)));
  EXPECT_NE(std::wstring(target).find(L"程序.exe"), std::wstring::npos);
  wchar_t description[MAX_PATH] = {};
  ASSERT_TRUE(SUCCEEDED(reader->GetDescription(description, MAX_PATH)));
  EXPECT_EQ(std::wstring(description), L"工具");
}

// ---- What IDispatch receives

// Records every call; "Method" and "Prop" take anything, "Self" gives the object itself back.
class RecordingDispatch : public IDispatch {
 public:
  // The DISPIDs GetIDsOfNames hands out; any other name gives DISP_E_UNKNOWNNAME, which is what
  // the tests' "Missing" cases run into.
  enum : DISPID { kMethod = 1, kProp = 2, kSelf = 3 };
  // One Invoke as received: its DISPID, flags, the DISPIDs of its named arguments and copies of
  // its arguments.
  struct Call {
    DISPID id;
    WORD flags;
    std::vector<DISPID> named;
    std::vector<VARIANT> args;  // copies, in the order Invoke received them
  };
  ~RecordingDispatch() { ClearCalls(); }
  // Each recorded VARIANT owns its copy (a BSTR, an array or a reference on an object), so
  // VariantClear frees it; the destructor calls this too, and tests call it to watch a reference
  // count fall.
  void ClearCalls() {
    for (Call& call : calls)
      for (VARIANT& v : call.args) ::VariantClear(&v);
    calls.clear();
  }

  // Only IUnknown and IDispatch are answered, both with the same pointer and one added reference.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }  // lives on the test's stack
  // Reports no type information, so callers have to go through GetIDsOfNames.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { *count = 0; return S_OK; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // Only one name per lookup is served; a request that also names arguments gets E_INVALIDARG.
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (count != 1) return E_INVALIDARG;
    std::wstring name = names[0];
    if (name == L"Method") *ids = kMethod;
    else if (name == L"Prop") *ids = kProp;
    else if (name == L"Self") *ids = kSelf;
    else return DISP_E_UNKNOWNNAME;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO*, UINT*) override {
    // VariantCopy adds a reference for a VT_DISPATCH argument, which is why the other object's
    // count stands at 2 after the call at 220.
    Call call{id, flags, {}, {}};
    for (UINT i = 0; i < params->cNamedArgs; ++i) call.named.push_back(params->rgdispidNamedArgs[i]);
    for (UINT i = 0; i < params->cArgs; ++i) {
      VARIANT copy;
      ::VariantInit(&copy);
      ::VariantCopy(&copy, &params->rgvarg[i]);
      call.args.push_back(copy);
    }
    calls.push_back(std::move(call));
    // For "Self" with a result slot, this is returned with an added reference that the caller
    // owns; every other id leaves result untouched, and each call returns S_OK.
    if (id == kSelf && result) {
      V_VT(result) = VT_DISPATCH;
      V_DISPATCH(result) = this;
      AddRef();
    }
    return S_OK;
  }

  // Starts at 1 for the object on the test's stack, so balanced AddRef and Release calls bring it
  // back to 1.
  ULONG refs = 1;
  std::vector<Call> calls;
};

TEST_F(ComTest, ArgumentsArriveTypedAndInReverseOrder) {
  RecordingDispatch recorder;
  RecordingDispatch other;
  // The constructor adopts a reference rather than adding one; Clear at 255 releases it, and refs
  // returns to 1.
  RtComObject object(&recorder);
  recorder.AddRef();  // the variable's own reference
  // Five arguments of five kinds: text, a negative integer, a three-byte array containing a zero
  // byte, another object and an omitted argument.
  RtComCallMethod(object, "Method",
                  {RtComArg::FromText("中文"), RtComArg::FromInt(-7), RtComArg::FromBytes(B("\0\xFF\x5C", 3)),
                   RtComArg::FromObject(&other), RtComArg::NotGiven()});
  ASSERT_EQ(recorder.calls.size(), 1u);
  const RecordingDispatch::Call& call = recorder.calls[0];
  EXPECT_EQ(call.id, RecordingDispatch::kMethod);
  EXPECT_EQ(call.flags, DISPATCH_METHOD);
  EXPECT_TRUE(call.named.empty());
  ASSERT_EQ(call.args.size(), 5u);

  // Invoke takes the last argument first.
  EXPECT_EQ(V_VT(&call.args[0]), VT_ERROR);
  // An omitted argument arrives as VT_ERROR holding DISP_E_PARAMNOTFOUND, the marker IDispatch
  // uses for an optional argument left out.
  EXPECT_EQ(V_ERROR(&call.args[0]), DISP_E_PARAMNOTFOUND);
  EXPECT_EQ(V_VT(&call.args[1]), VT_DISPATCH);
  EXPECT_EQ(V_DISPATCH(&call.args[1]), &other);
  // Bytes become a one-dimensional SAFEARRAY of VT_UI1 with bounds 0 to size - 1, so 3 bytes give
  // an upper bound of 2.
  ASSERT_EQ(V_VT(&call.args[2]), VT_ARRAY | VT_UI1);
  SAFEARRAY* array = V_ARRAY(&call.args[2]);
  EXPECT_EQ(::SafeArrayGetDim(array), 1u);
  LONG lower = -1, upper = -1;
  ::SafeArrayGetLBound(array, 1, &lower);
  ::SafeArrayGetUBound(array, 1, &upper);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(upper, 2);
  const unsigned char* data = static_cast<const unsigned char*>(array->pvData);
  EXPECT_EQ(Bytes(data, data + 3), B("\0\xFF\x5C", 3));
  EXPECT_EQ(V_VT(&call.args[3]), VT_I4);
  EXPECT_EQ(V_I4(&call.args[3]), -7);
  ASSERT_EQ(V_VT(&call.args[4]), VT_BSTR);
  // Comparing by SysStringLen checks the exact BSTR contents, not just up to a first zero.
  EXPECT_EQ(std::wstring(V_BSTR(&call.args[4]), ::SysStringLen(V_BSTR(&call.args[4]))), L"中文");

  // Every reference the call took on the argument object was given back: only the recorded
  // copy still holds one.
  EXPECT_EQ(other.refs, 2u);
  // Clearing the recorded copy drops its reference, leaving only the stack's own.
  recorder.ClearCalls();
  EXPECT_EQ(other.refs, 1u);
  object.Clear();
  EXPECT_EQ(recorder.refs, 1u);
}

TEST_F(ComTest, PropertyWriteIsANamedPut) {
  RecordingDispatch recorder;
  RtComObject object(&recorder);
  recorder.AddRef();
  // Empty text arrives as a zero-length BSTR; "Missing" fails at GetIDsOfNames, so only one call
  // is recorded.
  EXPECT_EQ(RtComWriteProperty(object, "Prop", RtComArg::FromText("")), 1);
  EXPECT_EQ(RtComWriteProperty(object, "Missing", RtComArg::FromInt(1)), 0);
  ASSERT_EQ(recorder.calls.size(), 1u);
  const RecordingDispatch::Call& call = recorder.calls[0];
  EXPECT_EQ(call.id, RecordingDispatch::kProp);
  EXPECT_EQ(call.flags, DISPATCH_PROPERTYPUT);
  ASSERT_EQ(call.named.size(), 1u);
  // A property write marks its value with DISPID_PROPERTYPUT as the single named argument.
  EXPECT_EQ(call.named[0], DISPID_PROPERTYPUT);
  ASSERT_EQ(call.args.size(), 1u);
  ASSERT_EQ(V_VT(&call.args[0]), VT_BSTR);
  EXPECT_EQ(::SysStringLen(V_BSTR(&call.args[0])), 0u);
  object.Clear();
  EXPECT_EQ(recorder.refs, 1u);
}

// Count trace: 1 for the stack, 2 once object adopts it, 2 again after the unread "Self" result is
// released, 3 while self holds one, 2 after RtComClear(self), 1 when object goes out of scope.
TEST_F(ComTest, ObjectResultIsHandedOverAndEverythingElseReleased) {
  RecordingDispatch recorder;
  {
    RtComObject object(&recorder);
    recorder.AddRef();
    RtComCallMethod(object, "Self");  // the object given back is released unread
    EXPECT_EQ(recorder.refs, 2u);
    RtComObject self = RtComCallObjectMethod(object, "Self");
    EXPECT_EQ(self.Get(), &recorder);
    EXPECT_EQ(recorder.refs, 3u);
    // "Method" leaves the result empty, so no object is handed over; "Missing" fails at the name
    // lookup.
    EXPECT_EQ(RtComIsEmpty(RtComCallObjectMethod(object, "Method")), 1);  // no object given back
    EXPECT_EQ(RtComIsEmpty(RtComCallObjectMethod(object, "Missing")), 1);
    RtComClear(self);
    EXPECT_EQ(RtComIsEmpty(self), 1);
    EXPECT_EQ(recorder.refs, 2u);
  }
  EXPECT_EQ(recorder.refs, 1u);
}

// An empty variable makes every command a no-op: calls do nothing, object calls give an empty
// object, property writes return 0 and clearing again is harmless.
TEST_F(ComTest, EmptyVariableIsHandledSilently) {
  RtComObject empty;
  EXPECT_EQ(RtComIsEmpty(empty), 1);
  RtComCallMethod(empty, "Anything", {RtComArg::FromInt(1)});
  EXPECT_EQ(RtComIsEmpty(RtComCallObjectMethod(empty, "Anything")), 1);
  EXPECT_EQ(RtComWriteProperty(empty, "Anything", RtComArg::FromInt(1)), 0);
  RtComClear(empty);
  EXPECT_EQ(RtComIsEmpty(empty), 1);
}

}  // namespace
