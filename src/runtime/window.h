// The window run time: start-up, the start window, the message loop, control properties,
// message boxes and event processing. Everything the installer does to a control goes
// through RtReadProperty / RtWriteProperty by window id, control id and property index.
#pragma once

#include <cstdint>
#include <variant>

#include "runtime/other_help_service.h"
#include "runtime/process_events.h"
#include "runtime/text.h"

using RtWindowId = std::uint32_t;
using RtControlId = std::uint32_t;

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

// A control of a loaded window, as passed to components such as the ZIP extractor.
struct RtControlRef {
  RtWindowId window;
  RtControlId control;
};

// An event routine bound by name in the window layout. Event arguments, where an event passes
// any (the label's mouse release passes the pointer position and the pressed control), arrive
// as integers; a routine that reads none ignores them.
using RtEventRoutine = void (*)(std::int32_t arg1, std::int32_t arg2);
struct RtRoutineBinding {
  const char* name;
  RtEventRoutine routine;
};
// The program hands the run time its routines once, before kRtServiceReady loads the layouts.
void RtSetEventRoutines(const RtRoutineBinding* bindings, int count);

// kRtServiceReady: the run time is ready (OLE on the UI thread, the program's folder the
// current directory, the layouts loaded). kRtServiceExitRoutine: record `routine` as an exit
// routine.
void RtOtherHelp(RtOtherHelpService service, void (*routine)() = nullptr);

// Creates the window and its controls from the layout, binds their events, runs the creation
// event during the load and shows the window centred on the primary screen.
void RtLoadStartWindow(RtWindowId window);

// Dispatches messages and events until no window of the program is left.
void RtMessageLoop();

// Safe from any thread: the value changes at once; the redraw happens on the UI thread.
RtValue RtReadProperty(RtWindowId window, RtControlId control, int index);
void RtWriteProperty(RtWindowId window, RtControlId control, int index, const RtValue& value);

// Convenience readers for the two value kinds (a text read as integer gives its number, an
// integer read as text gives its digits).
std::int32_t RtReadIntProperty(RtWindowId window, RtControlId control, int index);
Text RtReadTextProperty(RtWindowId window, RtControlId control, int index);

// Task-modal unless MB_SYSTEMMODAL is given; caption "信息：" when none is given. Returns the
// button the user chose.
int RtMessageBox(const Text& text, int flags, const Text* caption = nullptr, void* ownerWindow = nullptr);

// Keeps the program's window painting and movable through long work on the UI thread (a large
// archive written or extracted there): Poll() between two pieces of the work dispatches the
// waiting messages (RtProcessEvents) once the last dispatch lies about 50 ms back. Work that
// ends sooner dispatches nothing; on any other thread Poll() does nothing.
class RtBusyWork {
 public:
  RtBusyWork();
  void Poll();

 private:
  bool uiThread_;
  std::uint64_t due_;
};

// Raises a component's event (for example the ZIP extractor's progress). Runs the bound
// routine, if any, on the UI thread; a component without a bound routine ignores it.
void RtRaiseEvent(RtControlRef control, int event, std::int32_t arg1 = 0, std::int32_t arg2 = 0);

// True while the given window exists (loaded and not yet destroyed).
bool RtWindowAlive(RtWindowId window);

// While a window's close is deferred, a close request (its frame's close button, Alt+F4, a
// WM_CLOSE) is remembered instead of destroying the window; ending the deferral carries out a
// remembered close on the UI thread. Safe from any thread.
void RtDeferClose(RtWindowId window, bool defer);

// Lets a worker thread use a window and what its destruction releases without racing that
// destruction: while a worker holds an RtWindowWork, the window's destruction (its destruction
// event included) waits for it; once the window has begun to go away, an RtWindowWork is
// refused (false), as it is once the process has begun to end, and the worker must leave the
// window alone. Hold one only for short steps that never wait for the UI thread.
class RtWindowWork {
 public:
  explicit RtWindowWork(RtWindowId window);
  ~RtWindowWork();
  RtWindowWork(const RtWindowWork&) = delete;
  RtWindowWork& operator=(const RtWindowWork&) = delete;
  explicit operator bool() const { return granted_; }

 private:
  void* window_ = nullptr;
  bool granted_ = false;
};

// The window's system handle (an HWND) while it exists, else null: for tests and for dialogs
// that want an owner.
void* RtWindowHandle(RtWindowId window);
