// Inside the window run time: the windows loaded from the layouts, and the one table that the
// run time's window files share (the program's routines, the layouts, the loaded windows and
// their pictures). Not for the program: it speaks to the window through runtime/window.h.
#pragma once

#include <windows.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "base/handles.h"
#include "runtime/text.h"
#include "runtime/window_layout.h"
#include "runtime/window_types.h"
#include "skinkit/skin_image.h"
#include "skinkit/skin_window.h"

struct LoadedControl {
  RtControlId id = 0;
  Text kind;
  std::map<int, RtEventRoutine> routines;
};

class LoadedWindow;

struct RunTime {
  std::mutex lock;  // guards the tables below and each window's close deferral
  std::vector<RtRoutineBinding> routines;
  std::vector<WindowLayout> layouts;
  std::map<RtWindowId, std::unique_ptr<LoadedWindow>> windows;  // never removed while running
  std::map<Text, std::shared_ptr<const skin::Image>> pictures;
  std::unique_ptr<skin::GdiplusSession> gdiplus;
  UniqueWindow messageWindow;  // runs routines that another thread raised, on the UI thread
  DWORD uiThread = 0;
  bool initialised = false;
  std::atomic<int> liveWindows{0};
};

RunTime& Rt();

// True once the process has begun to end: no window event runs from then on.
bool EventsStopped();

// Wakes the UI thread's message loop, so that it looks again at what it waits for.
void WakeUiThread();

class LoadedWindow : public skin::WindowEvents {
 public:
  RtWindowId id = 0;
  std::unique_ptr<skin::Window> kit;
  std::vector<LoadedControl> controls;  // parallel to the kit's controls
  RtEventRoutine created = nullptr;
  RtEventRoutine destroying = nullptr;
  std::atomic<bool> alive{false};
  bool deferClose = false;    // under Rt().lock
  bool closePending = false;  // under Rt().lock
  std::mutex work;            // held by a worker's RtWindowWork, and by the destruction to begin
  bool goingAway = false;     // under work

  int IndexOf(RtControlId control) const;

  void ControlEvent(int control, int event, std::int32_t arg1, std::int32_t arg2) override;
  bool CloseRequested() override;
  void Destroying() override;
  void Destroyed() override;
};

// The loaded window of the id, or null when none was loaded.
LoadedWindow* FindWindowRecord(RtWindowId window);
