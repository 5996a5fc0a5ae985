/*
 * Carries out the run time's COM commands by late binding: a member name is turned into a dispatch
 * id, the typed arguments become VARIANTs in reverse order, and IDispatch::Invoke makes the call.
 * Small owner classes free VARIANTs, type attributes and exception strings on every return path.
 * An object is made from a type library's coclass when a library file is given, else from a ProgID
 * or a braced CLSID. An object variable only ever receives an IDispatch.
 */
#include "runtime/com.h"

#include <windows.h>
#include <oleauto.h>

#include <cstring>
#include <string>

#include "base/wide_text.h"

namespace {

// Owners of the automation types: each frees what it holds on every path.
class UniqueVariant {
 public:
  UniqueVariant() { ::VariantInit(&v_); }
  // VariantInit leaves the VARIANT as VT_EMPTY, so this clear does nothing when Invoke filled in
  // no result.
  ~UniqueVariant() { ::VariantClear(&v_); }
  UniqueVariant(const UniqueVariant&) = delete;
  UniqueVariant& operator=(const UniqueVariant&) = delete;
  VARIANT* Get() { return &v_; }

 private:
  VARIANT v_;
};

// Arguments in the order IDispatch::Invoke takes them: the last argument first.
class VariantArgs {
 public:
  VariantArgs() = default;
  ~VariantArgs() {
    for (VARIANT& v : items_) ::VariantClear(&v);
  }
  VariantArgs(const VariantArgs&) = delete;
  VariantArgs& operator=(const VariantArgs&) = delete;
  // Makes room for all arguments at once, so no VARIANT moves after it is filled.
  void Resize(std::size_t count) {
    items_.resize(count);
    // Every slot is marked VT_EMPTY, so when ToVariant fails midway the destructor clears the
    // filled slots and passes over the rest.
    for (VARIANT& v : items_) ::VariantInit(&v);
  }
  VARIANT* At(std::size_t i) { return &items_[i]; }
  VARIANT* Data() { return items_.empty() ? nullptr : items_.data(); }
  UINT Count() const { return static_cast<UINT>(items_.size()); }

 private:
  std::vector<VARIANT> items_;
};

class UniqueTypeAttr {
 public:
  UniqueTypeAttr(ITypeInfo* info, TYPEATTR* attr) : info_(info), attr_(attr) {}
  ~UniqueTypeAttr() { if (attr_) info_->ReleaseTypeAttr(attr_); }
  UniqueTypeAttr(const UniqueTypeAttr&) = delete;
  UniqueTypeAttr& operator=(const UniqueTypeAttr&) = delete;
  const TYPEATTR* Get() const { return attr_; }

 private:
  ITypeInfo* info_;
  TYPEATTR* attr_;
};

// The strings an automation exception may bring back.
class ExcepInfoOwner {
 public:
  ExcepInfoOwner() { std::memset(&info_, 0, sizeof info_); }
  // The structure was zeroed, and SysFreeString ignores null, so this is harmless when Invoke
  // raised no exception.
  ~ExcepInfoOwner() {
    ::SysFreeString(info_.bstrSource);
    ::SysFreeString(info_.bstrDescription);
    ::SysFreeString(info_.bstrHelpFile);
  }
  ExcepInfoOwner(const ExcepInfoOwner&) = delete;
  ExcepInfoOwner& operator=(const ExcepInfoOwner&) = delete;
  EXCEPINFO* Get() { return &info_; }

 private:
  EXCEPINFO info_;
};

// Fills an initialised VARIANT from a typed argument; false when memory runs out.
bool ToVariant(const RtComArg& arg, VARIANT* v) {
  switch (arg.kind()) {
    case RtComArg::Kind::kNotGiven:
      // VT_ERROR holding DISP_E_PARAMNOTFOUND is how automation marks an optional argument as left
      // out.
      V_VT(v) = VT_ERROR;
      V_ERROR(v) = DISP_E_PARAMNOTFOUND;
      return true;
    case RtComArg::Kind::kText: {
      std::wstring wide = AnsiToWide(arg.text());
      // The BSTR takes the wide string's full length instead of stopping at its first zero.
      BSTR bstr = ::SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
      if (!bstr) return false;
      V_VT(v) = VT_BSTR;
      V_BSTR(v) = bstr;
      return true;
    }
    case RtComArg::Kind::kInt:
      V_VT(v) = VT_I4;
      V_I4(v) = arg.integer();
      return true;
    case RtComArg::Kind::kBytes: {
      const Bytes& bytes = arg.bytes();
      SAFEARRAY* array = ::SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
      if (!array) return false;
      void* data = nullptr;
      if (FAILED(::SafeArrayAccessData(array, &data))) {
        ::SafeArrayDestroy(array);
        return false;
      }
      // An empty Bytes gives a zero-length array; the copy is skipped then.
      if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
      ::SafeArrayUnaccessData(array);
      V_VT(v) = VT_ARRAY | VT_UI1;
      V_ARRAY(v) = array;
      return true;
    }
    case RtComArg::Kind::kObject:
      V_VT(v) = VT_DISPATCH;
      V_DISPATCH(v) = arg.object();
      if (arg.object()) arg.object()->AddRef();  // the VARIANT's owner releases it
      return true;
  }
  return false;
}

// One late-bound call: the member's id by name, then Invoke. A property write passes its value
// as the named argument DISPID_PROPERTYPUT.
HRESULT InvokeByName(IDispatch* object, const Text& name, WORD flags, const std::vector<RtComArg>& args,
                     VARIANT* result) {
  if (!object) return E_POINTER;
  std::wstring wideName = AnsiToWide(name);
  // GetIDsOfNames takes a non-const array of names; wideName outlives the call.
  LPOLESTR names[] = {&wideName[0]};
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) return hr;

  VariantArgs variants;
  variants.Resize(args.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    // Argument i goes to slot count-1-i, so the arguments a, b, c are stored as c, b, a. A failed
    // conversion returns at once, and VariantArgs frees whatever was already filled.
    if (!ToVariant(args[i], variants.At(args.size() - 1 - i))) return E_OUTOFMEMORY;
  }
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS params{};
  params.rgvarg = variants.Data();
  params.cArgs = variants.Count();
  // A property put must name its single value DISPID_PROPERTYPUT, or Invoke does not take it as
  // the new value.
  if (flags & DISPATCH_PROPERTYPUT) {
    params.rgdispidNamedArgs = &putId;
    params.cNamedArgs = 1;
  }
  ExcepInfoOwner exception;
  UINT argError = 0;
  // Any exception strings are freed by ExcepInfoOwner when this returns, and argError is never
  // read.
  return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, exception.Get(), &argError);
}

// The class of the coclass named `name` in a type library file.
bool FindCoclass(const Text& typeLibFile, const Text& name, CLSID* clsid) {
  std::wstring widePath = AnsiToWide(typeLibFile);
  ComPtr<ITypeLib> library;
  if (FAILED(::LoadTypeLib(widePath.c_str(), library.Put()))) return false;

  std::wstring wideName = AnsiToWide(name);  // FindName may rewrite the case of its buffer
  if (wideName.empty()) return false;
  const USHORT kMaxFound = 16;
  ITypeInfo* infos[kMaxFound] = {};
  MEMBERID ids[kMaxFound] = {};
  // found goes in as the size of the arrays and comes back as the number of matches.
  USHORT found = kMaxFound;
  if (FAILED(library->FindName(&wideName[0], 0, infos, ids, &found))) return false;

  bool matched = false;
  for (USHORT i = 0; i < found; ++i) {
    // Each returned ITypeInfo is adopted before any check, so every one is released once, whether
    // it matched or not.
    ComPtr<ITypeInfo> info(infos[i]);
    if (matched) continue;  // the rest are only released
    TYPEATTR* raw = nullptr;
    if (FAILED(info->GetTypeAttr(&raw))) continue;
    UniqueTypeAttr attr(info.Get(), raw);
    // The first coclass among the matches wins; an interface or other kind that has the same name
    // is passed over.
    if (attr.Get()->typekind == TKIND_COCLASS) {
      *clsid = attr.Get()->guid;
      matched = true;
    }
  }
  return matched;
}

bool CreateDispatch(const CLSID& clsid, ComPtr<IDispatch>& dispatch) {
  ComPtr<IUnknown> unknown;
  // The object is created as IUnknown and then asked for IDispatch, so a class without automation
  // fails here rather than at its first call.
  if (FAILED(::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IUnknown,
                                unknown.PutVoid()))) {
    return false;
  }
  return SUCCEEDED(unknown->QueryInterface(IID_IDispatch, dispatch.PutVoid()));
}

bool ClassFromName(const Text& name, CLSID* clsid) {
  if (name.empty()) return false;
  std::wstring wide = AnsiToWide(name);
  // A leading brace is read as a CLSID string; any other name is looked up as a ProgID.
  if (wide[0] == L'{') return SUCCEEDED(::CLSIDFromString(&wide[0], clsid));
  return SUCCEEDED(::CLSIDFromProgID(wide.c_str(), clsid));
}

}  // namespace

int RtComCreate(RtComObject& variable, const Text& name, const Text* typeLibFile) {
  ComPtr<IDispatch> dispatch;
  CLSID clsid;
  // The type library is tried only when a non-empty file name is given; any failure there falls
  // through to the name lookup below.
  bool made = typeLibFile && !typeLibFile->empty() && FindCoclass(*typeLibFile, name, &clsid) &&
              CreateDispatch(clsid, dispatch);
  if (!made) made = ClassFromName(name, &clsid) && CreateDispatch(clsid, dispatch);
  if (!made) return 0;
  // The variable is assigned only after success, so a failed create leaves it as it was.
  variable = RtComObject(dispatch.Detach());
  return 1;
}

void RtComCallMethod(const RtComObject& object, const Text& method, const std::vector<RtComArg>& args) {
  UniqueVariant result;
  InvokeByName(object.Get(), method, DISPATCH_METHOD, args, result.Get());
}

RtComObject RtComCallObjectMethod(const RtComObject& object, const Text& method, const std::vector<RtComArg>& args) {
  UniqueVariant result;
  if (FAILED(InvokeByName(object.Get(), method, DISPATCH_METHOD, args, result.Get()))) return RtComObject();
  VARIANT* v = result.Get();
  IUnknown* unknown = nullptr;
  // A result is taken whether it comes back as a dispatch or an unknown pointer, and then queried
  // for IDispatch. The result's own reference is released by UniqueVariant, so the returned object
  // holds only the one from QueryInterface.
  if (V_VT(v) == VT_DISPATCH) unknown = V_DISPATCH(v);
  else if (V_VT(v) == VT_UNKNOWN) unknown = V_UNKNOWN(v);
  if (!unknown) return RtComObject();
  ComPtr<IDispatch> dispatch;
  if (FAILED(unknown->QueryInterface(IID_IDispatch, dispatch.PutVoid()))) return RtComObject();
  return RtComObject(dispatch.Detach());
}

int RtComWriteProperty(const RtComObject& object, const Text& property, const RtComArg& value) {
  // There is no result pointer, because a property put gives nothing back.
  return SUCCEEDED(InvokeByName(object.Get(), property, DISPATCH_PROPERTYPUT, {value}, nullptr)) ? 1 : 0;
}

int RtComIsEmpty(const RtComObject& object) { return object.Empty() ? 1 : 0; }

void RtComClear(RtComObject& object) { object.Clear(); }
