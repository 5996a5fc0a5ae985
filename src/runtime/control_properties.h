// Control properties, read and written by window id, control id and property index: the one
// way the program changes what a control shows.
#pragma once

#include <cstdint>
#include <variant>

#include "runtime/text.h"
#include "runtime/window_types.h"

// A control property value: integers and truth values (1 true, 0 false) are Int, texts Text.
using RtValue = std::variant<std::int32_t, Text>;

// Property indexes shared by every control.
enum RtCommonProperty : int {
  kPropLeft = 0, kPropTop = 1, kPropWidth = 2, kPropHeight = 3,
  kPropTag = 4, kPropVisible = 5, kPropDisabled = 6, kPropMousePointer = 7,
};
// Kind-specific property indexes, from kPropFirstKindSpecific on.
enum RtKindProperty : int {
  kPropFirstKindSpecific = 8,
  kPropEditContent = 8,        // edit box: content (text)
  kPropLabelTitle = 8,         // label: title (text)
  kPropCheckTicked = 10,       // check box: ticked (truth value)
  kPropProgressPosition = 8,   // progress bar: position
  kPropProgressMinimum = 9,
  kPropProgressMaximum = 10,
  kPropButtonVisible = 12,     // skinned button: visible (truth value)
  kPropButtonDisabled = 15,    // skinned button: disabled (truth value)
};

// Safe from any thread: the value changes at once; the redraw happens on the UI thread.
RtValue RtReadProperty(RtWindowId window, RtControlId control, int index);
void RtWriteProperty(RtWindowId window, RtControlId control, int index, const RtValue& value);

// Convenience readers for the two value kinds (a text read as integer gives its number, an
// integer read as text gives its digits).
std::int32_t RtReadIntProperty(RtWindowId window, RtControlId control, int index);
Text RtReadTextProperty(RtWindowId window, RtControlId control, int index);
