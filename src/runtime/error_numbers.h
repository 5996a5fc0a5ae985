// The run time's fatal errors: each number with the text its error box shows. The numbers are
// the ones the box has always shown; a number never changes meaning.
#pragma once

enum RtErrorNumber : int {
  kRtErrorIndexPastEnd = 1,          // a list read past its count
  kRtErrorIndexBelowOne = 4,         // a list read below 1
  kRtErrorNoMemory = 10,
  kRtErrorLayouts = 11,              // the window layouts did not load
  kRtErrorStartWindow = 12,          // the start window could not be made
  kRtErrorWindowNotLoaded = 13,      // a property of a window that is not there
  kRtErrorReadDestroyed = 14,        // a kind-specific property read after the window went away
  kRtErrorWriteDestroyed = 15,       // ... written after the window went away
  kRtErrorNoSuchControl = 16,        // a control id the window does not have
  kRtErrorNoSuchProperty = 17,       // an index the control's kind does not have
  kRtErrorRegistryRootNumber = 20,   // a registry root number outside 1..5
};

// The error box's text for the number; a general one for a number not listed above.
const char* RtErrorText(int errorNumber);
