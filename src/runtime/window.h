// The window run time: start-up, the start window, the message loop and message boxes. This
// header is the program's one door to the window: it brings in the control properties, the
// events, the deferred close and the busy work too, so that everything the installer does to a
// control goes through RtReadProperty / RtWriteProperty by window id, control id and property
// index.
#pragma once

#include "runtime/busy_work.h"
#include "runtime/control_properties.h"
#include "runtime/other_help_service.h"
#include "runtime/process_events.h"
#include "runtime/raised_events.h"
#include "runtime/text.h"
#include "runtime/window_close.h"
#include "runtime/window_types.h"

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

// Task-modal unless MB_SYSTEMMODAL is given; caption "信息：" when none is given. Returns the
// button the user chose.
int RtMessageBox(const Text& text, int flags, const Text* caption = nullptr, void* ownerWindow = nullptr);

// True while the given window exists (loaded and not yet destroyed).
bool RtWindowAlive(RtWindowId window);

// The window's system handle (an HWND) while it exists, else null: for tests and for dialogs
// that want an owner.
void* RtWindowHandle(RtWindowId window);
