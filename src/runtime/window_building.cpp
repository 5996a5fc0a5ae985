/*
 * Turns one parsed window layout into a LoadedWindow and the skin kit's window. Each layout entry
 * becomes a ControlSpec (kind, place, state, pictures) and a LoadedControl whose events are bound
 * by name to Rt().routines. The frame entry also supplies the window's pictures and button places.
 * Pictures come from the module's resources and are cached in Rt().pictures across windows. Any
 * failure, from an unknown kind to an unbound routine name, abandons the whole build with null.
 */
#include "runtime/window_building.h"

#include <utility>

namespace {

// The first binding whose name matches wins; bindings with a null name are skipped, and null means
// the name is not bound.
RtEventRoutine FindRoutine(const Text& name) {
  for (const RtRoutineBinding& binding : Rt().routines)
    if (binding.name && name == binding.name) return binding.routine;
  return nullptr;
}

// A picture named by the layout, from the resource of the same name in capitals with "." as "_".
std::shared_ptr<const skin::Image> Picture(const Text& name) {
  if (name.empty() || name == "-") return nullptr;
  auto found = Rt().pictures.find(name);
  if (found != Rt().pictures.end()) return found->second;
  // For example, "bg.png" is looked for as resource "BG_PNG".
  Text resource = TextReplaceAll(TextToUpper(name), ".", "_");
  auto picture = skin::Image::FromResource(::GetModuleHandleW(nullptr), resource);
  // A failed load is not cached, so the next request for that name searches the resources again.
  if (picture) Rt().pictures[name] = picture;
  return picture;
}

// The pictures of a look group; false when one that is named cannot be loaded.
bool Looks(const LayoutEntry& entry, const Text& group, skin::Looks& looks) {
  TextList names = entry.Skin(group);
  for (int i = 1; i <= names.Count(); ++i) {
    const Text& name = names.At(i);
    auto picture = Picture(name);
    // "-" keeps its slot as a null picture, so positions in the group stay fixed; a group the
    // entry lacks adds nothing and still succeeds.
    if (!picture && name != "-") return false;
    looks.push_back(picture);
  }
  return true;
}

bool ParsePlace(const Text& text, POINT& place) {
  TextList parts = TextSplit(text, ",");
  if (parts.Count() != 2) return false;
  place.x = TextToInt(parts.At(1));
  place.y = TextToInt(parts.At(2));
  return true;
}

bool KindOf(const Text& kind, skin::Kind& out) {
  // Names match exactly; "zip" and "frame" both become a Component control.
  static const std::pair<const char*, skin::Kind> kKinds[] = {
      {"label", skin::Kind::Label},       {"button", skin::Kind::Button},
      {"imagebutton", skin::Kind::ImageButton}, {"check", skin::Kind::CheckBox},
      {"progress", skin::Kind::Progress}, {"edit", skin::Kind::Edit},
      {"zip", skin::Kind::Component},     {"frame", skin::Kind::Component},
  };
  for (const auto& k : kKinds)
    if (kind == k.first) {
      out = k.second;
      return true;
    }
  return false;
}

// The window events a layout may bind, by their numbers in the layout file.
constexpr int kWindowEventCreated = 0;
constexpr int kWindowEventDestroying = 2;

// A control's looks and state as the layout entry gives them; false when its kind or looks are
// not known.
bool ControlSpecOf(const LayoutEntry& entry, skin::ControlSpec& desc) {
  if (!KindOf(entry.kind, desc.kind)) return false;
  skin::ControlState& s = desc.state;
  s.left = entry.left;
  s.top = entry.top;
  s.width = entry.width;
  s.height = entry.height;
  s.visible = entry.IntValue("visible", 1) != 0;
  s.disabled = entry.IntValue("disabled", 0) != 0;
  // An edit control takes its text from "content"; every other kind takes it from "title".
  s.text = entry.kind == "edit" ? entry.Value("content") : entry.Value("title");
  s.textColour = entry.ColourValue("color", 0);
  s.opacity = static_cast<BYTE>(entry.IntValue("opacity", 255));
  s.ticked = entry.IntValue("ticked", 0) != 0;
  s.position = entry.IntValue("position", 0);
  s.minimum = entry.IntValue("minimum", 0);
  s.maximum = entry.IntValue("maximum", 100);
  desc.fontFace = entry.Value("font", "宋体");
  desc.fontSize = entry.IntValue("size", 12);
  return Looks(entry, "looks", desc.looks);
}

// The window frame's pictures and button places from the frame control's entry.
bool FrameOf(const LayoutEntry& entry, skin::FrameSpec& frame) {
  skin::Looks background, extra;
  // The first background picture is required and must be a real picture, not "-"; the extra group
  // is optional, and only its first picture is used.
  if (!Looks(entry, "background", background) || background.empty() || !background[0]) return false;
  if (!Looks(entry, "extra", extra) || !Looks(entry, "minimize", frame.minimise) ||
      !Looks(entry, "close", frame.close))
    return false;
  frame.background = background[0];
  if (!extra.empty()) frame.extra = extra[0];
  // Both button places must be written as "x,y", such as "12,8", or the frame is rejected; the
  // title and size come from the window entry in BuildWindow.
  return ParsePlace(entry.Value("minimize_at"), frame.minimisePlace) &&
         ParsePlace(entry.Value("close_at"), frame.closePlace);
}

// The control's event routines by the names the layout gives; false when one is not bound.
bool BindControlRoutines(const LayoutEntry& entry, LoadedControl& control) {
  for (const auto& event : entry.events) {
    RtEventRoutine routine = FindRoutine(event.second);
    if (!routine) return false;
    control.routines[event.first] = routine;
  }
  return true;
}

bool BindWindowRoutines(const LayoutEntry& window, LoadedWindow& loaded) {
  for (const auto& event : window.events) {
    RtEventRoutine routine = FindRoutine(event.second);
    if (!routine) return false;
    // Only events 0 and 2 are kept. Any other number must still name a bound routine, but it is
    // then dropped.
    if (event.first == kWindowEventCreated) loaded.created = routine;
    if (event.first == kWindowEventDestroying) loaded.destroying = routine;
  }
  return true;
}

}  // namespace

std::unique_ptr<LoadedWindow> BuildWindow(const WindowLayout& layout) {
  auto loaded = std::make_unique<LoadedWindow>();
  loaded->id = layout.window.id;

  skin::FrameSpec frame;
  frame.title = layout.window.Value("title");
  frame.width = layout.window.width;
  frame.height = layout.window.height;

  std::vector<skin::ControlSpec> descs;
  for (const LayoutEntry& entry : layout.controls) {
    skin::ControlSpec desc;
    if (!ControlSpecOf(entry, desc)) return nullptr;
    // The frame entry is also a control of its own and is added to both lists like any other
    // entry.
    if (entry.kind == "frame" && !FrameOf(entry, frame)) return nullptr;
    LoadedControl control;
    control.id = entry.id;
    control.kind = entry.kind;
    if (!BindControlRoutines(entry, control)) return nullptr;
    // controls and descs grow in step, so index i in one matches index i in the other.
    loaded->controls.push_back(control);
    descs.push_back(desc);
  }
  // A layout without a frame entry leaves background null and is rejected here.
  if (!BindWindowRoutines(layout.window, *loaded) || !frame.background) return nullptr;

  // The record's address is passed before ownership moves to the caller; the heap object does not
  // move, so the address stays the same.
  loaded->kit = skin::Window::Create(frame, descs, loaded.get());
  if (!loaded->kit) return nullptr;
  return loaded;
}
