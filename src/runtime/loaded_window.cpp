#include "runtime/loaded_window.h"

#include "runtime/exit.h"

RunTime& Rt() {
  static RunTime* runTime = new RunTime();  // lives as long as the process; never torn down
  return *runTime;
}

bool EventsStopped() { return RtExitStarted(); }

void WakeUiThread() {
  if (Rt().uiThread != 0) ::PostThreadMessageW(Rt().uiThread, WM_NULL, 0, 0);
}

int LoadedWindow::IndexOf(RtControlId control) const {
  for (std::size_t i = 0; i < controls.size(); ++i)
    if (controls[i].id == control) return static_cast<int>(i);
  return -1;
}

void LoadedWindow::ControlEvent(int control, int event, std::int32_t arg1, std::int32_t arg2) {
  if (EventsStopped() || control < 0 || control >= static_cast<int>(controls.size())) return;
  const auto& routines = controls[static_cast<std::size_t>(control)].routines;
  auto found = routines.find(event);
  if (found == routines.end()) return;
  // The label's release names the control the button went down on, by its id.
  if (event == skin::kEventLeftButtonReleased)
    arg2 = (arg2 >= 0 && arg2 < static_cast<int>(controls.size()))
               ? static_cast<std::int32_t>(controls[static_cast<std::size_t>(arg2)].id)
               : 0;
  found->second(arg1, arg2);
}

bool LoadedWindow::CloseRequested() {
  if (EventsStopped()) return false;  // the process is ending: the window stays as it is
  std::lock_guard<std::mutex> guard(Rt().lock);
  if (deferClose) {
    closePending = true;
    return false;
  }
  return true;
}

void LoadedWindow::Destroying() {
  {
    // Waits for a worker's step that has begun; no step begins after this.
    std::lock_guard<std::mutex> guard(work);
    goingAway = true;
  }
  if (destroying && !EventsStopped()) destroying(0, 0);
}

void LoadedWindow::Destroyed() {
  alive = false;
  Rt().liveWindows--;
  WakeUiThread();
}

LoadedWindow* FindWindowRecord(RtWindowId window) {
  std::lock_guard<std::mutex> guard(Rt().lock);
  auto found = Rt().windows.find(window);
  return found == Rt().windows.end() ? nullptr : found->second.get();
}
