// The run time's COM automation commands: late-bound calls through IDispatch, with typed
// arguments. An object variable holds one IDispatch or nothing.
#pragma once

#include <oaidl.h>

#include <cstdint>
#include <vector>

#include "base/handles.h"
#include "runtime/text.h"

class RtComObject {
 public:
  RtComObject() = default;
  explicit RtComObject(IDispatch* owned) : dispatch_(owned) {}
  RtComObject(RtComObject&&) noexcept = default;
  RtComObject& operator=(RtComObject&&) noexcept = default;
  IDispatch* Get() const { return dispatch_.Get(); }
  bool Empty() const { return !dispatch_; }
  void Clear() { dispatch_.Reset(); }

 private:
  ComPtr<IDispatch> dispatch_;
};

// A typed argument: text, integer, bytes or object; NotGiven marks an omitted optional argument.
class RtComArg {
 public:
  enum class Kind { kNotGiven, kText, kInt, kBytes, kObject };
  static RtComArg NotGiven() { return RtComArg(Kind::kNotGiven); }
  static RtComArg FromText(Text t) { RtComArg a(Kind::kText); a.text_ = std::move(t); return a; }
  static RtComArg FromInt(std::int32_t v) { RtComArg a(Kind::kInt); a.int_ = v; return a; }
  static RtComArg FromBytes(Bytes b) { RtComArg a(Kind::kBytes); a.bytes_ = std::move(b); return a; }
  static RtComArg FromObject(IDispatch* borrowed) { RtComArg a(Kind::kObject); a.object_ = borrowed; return a; }

  Kind kind() const { return kind_; }
  const Text& text() const { return text_; }
  std::int32_t integer() const { return int_; }
  const Bytes& bytes() const { return bytes_; }
  IDispatch* object() const { return object_; }

 private:
  explicit RtComArg(Kind k) : kind_(k) {}
  Kind kind_;
  Text text_;
  std::int32_t int_ = 0;
  Bytes bytes_;
  IDispatch* object_ = nullptr;
};

// With a type-library file, creates the coclass of that name found in the library; otherwise,
// or when that fails, takes the name as a ProgID or as a CLSID in braces. On success the object
// is stored in the variable and the result is 1; on failure 0, with the variable unchanged.
int RtComCreate(RtComObject& variable, const Text& name, const Text* typeLibFile = nullptr);
// Calls a method; failures are silent. The value it gives back is released unread.
void RtComCallMethod(const RtComObject& object, const Text& method, const std::vector<RtComArg>& args = {});
// Calls a method that gives back an object; an empty variable on failure.
RtComObject RtComCallObjectMethod(const RtComObject& object, const Text& method, const std::vector<RtComArg>& args = {});
// Sets a property; 1 on success, 0 on failure.
int RtComWriteProperty(const RtComObject& object, const Text& property, const RtComArg& value);
int RtComIsEmpty(const RtComObject& object);
void RtComClear(RtComObject& object);
