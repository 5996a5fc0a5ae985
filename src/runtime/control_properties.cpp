/*
 * Reads and writes control properties by number. Resolve finds the loaded window and the control,
 * and maps the number to a slot of the control's state. The read and write functions then copy
 * that slot out of the state held by the window's kit, or into it. Numbers 0 to 7 mean the same on
 * every control; higher numbers depend on the control's kind. Each failed lookup is reported as a
 * run-time error.
 */
#include "runtime/control_properties.h"

#include "runtime/exit.h"
#include "runtime/loaded_window.h"

namespace {

enum class Slot { Left, Top, Width, Height, Tag, Visible, Disabled, Pointer, Text, Ticked, Position, Minimum, Maximum };

// Which state an index names for a kind of control; false when the kind has no such property.
bool SlotOf(const Text& kind, int index, Slot& slot) {
  static const Slot kCommon[] = {Slot::Left, Slot::Top, Slot::Width, Slot::Height,
                                 Slot::Tag, Slot::Visible, Slot::Disabled, Slot::Pointer};
  // Numbers 0 to 7 are checked before the kind table, so they hold for every kind, including one
  // the table does not list.
  if (index >= 0 && index <= 7) {
    slot = kCommon[index];
    return true;
  }
  struct KindIndex {
    const char* kind;
    int index;
    Slot slot;
  };
  static const KindIndex kKindIndexes[] = {
      {"edit", kPropEditContent, Slot::Text},
      {"label", kPropLabelTitle, Slot::Text},
      {"check", kPropCheckTicked, Slot::Ticked},
      {"progress", kPropProgressPosition, Slot::Position},
      {"progress", kPropProgressMinimum, Slot::Minimum},
      {"progress", kPropProgressMaximum, Slot::Maximum},
      {"button", kPropButtonVisible, Slot::Visible},
      {"button", kPropButtonDisabled, Slot::Disabled},
  };
  // Both the kind and the number must match one row, so the same number can name different slots
  // on different kinds.
  for (const KindIndex& k : kKindIndexes)
    if (kind == k.kind && index == k.index) {
      slot = k.slot;
      return true;
    }
  return false;
}

std::int32_t* IntField(skin::ControlState& s, Slot slot) {
  switch (slot) {
    case Slot::Left: return &s.left;
    case Slot::Top: return &s.top;
    case Slot::Width: return &s.width;
    case Slot::Height: return &s.height;
    case Slot::Pointer: return &s.pointer;
    case Slot::Position: return &s.position;
    case Slot::Minimum: return &s.minimum;
    case Slot::Maximum: return &s.maximum;
    // Tag, Text, Visible, Disabled and Ticked have no integer field; the read and write switches
    // handle them before this is reached.
    default: return nullptr;
  }
}

// The window and control a property call names; a fatal error for a window that is not there.
struct Target {
  LoadedWindow* window;
  int control;
  Slot slot;
};
Target Resolve(RtWindowId window, RtControlId control, int index, bool write) {
  LoadedWindow* loaded = FindWindowRecord(window);
  if (!loaded) RtReportError(kRtErrorWindowNotLoaded);
  // For a window that is recorded but no longer alive, a kind-specific number reports the read- or
  // write-specific error, and a common one reports the window as not loaded.
  if (!loaded->alive) {
    if (index >= kPropFirstKindSpecific)
      RtReportError(write ? kRtErrorWriteDestroyed : kRtErrorReadDestroyed);
    RtReportError(kRtErrorWindowNotLoaded);
  }
  int at = loaded->IndexOf(control);
  if (at < 0) RtReportError(kRtErrorNoSuchControl);
  Slot slot;
  if (!SlotOf(loaded->controls[static_cast<std::size_t>(at)].kind, index, slot))
    RtReportError(kRtErrorNoSuchProperty);
  return Target{loaded, at, slot};
}

}  // namespace

RtValue RtReadProperty(RtWindowId window, RtControlId control, int index) {
  Target t = Resolve(window, control, index, false);
  skin::ControlState s = t.window->kit->Read(t.control);
  switch (t.slot) {
    case Slot::Tag: return s.tag;
    case Slot::Text: return s.text;
    case Slot::Visible: return static_cast<std::int32_t>(s.visible ? 1 : 0);
    case Slot::Disabled: return static_cast<std::int32_t>(s.disabled ? 1 : 0);
    case Slot::Ticked: return static_cast<std::int32_t>(s.ticked ? 1 : 0);
    default: return *IntField(s, t.slot);
  }
}

void RtWriteProperty(RtWindowId window, RtControlId control, int index, const RtValue& value) {
  Target t = Resolve(window, control, index, true);
  const Slot slot = t.slot;
  Text text;
  std::int32_t number = 0;
  // Both a text and a number are derived from the value, so either kind of value can go to any
  // slot. Writing the integer 5 to a Text slot stores "5", and writing the text "1" to Visible
  // makes the control visible.
  if (const Text* given = std::get_if<Text>(&value)) {
    text = *given;
    number = TextToInt(*given);
  } else {
    number = std::get<std::int32_t>(value);
    text = IntToText(number);
  }
  // The change goes through the kit's Update, which is handed the control's state to change in
  // place.
  t.window->kit->Update(t.control, [&](skin::ControlState& s) {
    switch (slot) {
      case Slot::Tag: s.tag = text; break;
      case Slot::Text: s.text = text; break;
      case Slot::Visible: s.visible = number != 0; break;
      case Slot::Disabled: s.disabled = number != 0; break;
      case Slot::Ticked: s.ticked = number != 0; break;
      default: *IntField(s, slot) = number; break;
    }
  });
}

std::int32_t RtReadIntProperty(RtWindowId window, RtControlId control, int index) {
  RtValue value = RtReadProperty(window, control, index);
  // A Text slot is converted with TextToInt.
  if (const Text* text = std::get_if<Text>(&value)) return TextToInt(*text);
  return std::get<std::int32_t>(value);
}

Text RtReadTextProperty(RtWindowId window, RtControlId control, int index) {
  RtValue value = RtReadProperty(window, control, index);
  // An integer slot is turned into text with IntToText, so reading 42 gives "42".
  if (const Text* text = std::get_if<Text>(&value)) return *text;
  return IntToText(std::get<std::int32_t>(value));
}
