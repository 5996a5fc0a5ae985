// The window run time's start and its message loop: the layouts are loaded once, the start
// window is built from its layout and shown, and messages are dispatched while it lives.
#include "runtime/window.h"

#include <windows.h>
#include <ole2.h>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "base/call_text.h"
#include "base/wide_text.h"
#include "runtime/exit.h"
#include "runtime/loaded_window.h"
#include "runtime/window_building.h"
#include "runtime/window_layout.h"
#include "skinkit/skin_image.h"

namespace {

void StopEventsOnExit() {
  // RtExitStarted() is already true when the hook runs; every event path checks it, so no
  // window event runs from here on and nothing is destroyed under the exit routines.
  WakeUiThread();
}

void SetProgramFolderCurrent() {
  std::wstring path = WideCallText([](wchar_t* buffer, DWORD size) {
    return ::GetModuleFileNameW(nullptr, buffer, size);
  });
  std::size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return;
  path.resize(slash == 2 && path[1] == L':' ? slash + 1 : slash);  // a drive's root keeps its "\"
  ::SetCurrentDirectoryW(path.c_str());
}

void InitialiseRunTime() {
  RunTime& rt = Rt();
  if (rt.initialised) return;
  rt.initialised = true;
  rt.uiThread = ::GetCurrentThreadId();
  ::OleInitialize(nullptr);
  rt.gdiplus = std::make_unique<skin::GdiplusSession>();
  SetProgramFolderCurrent();
  RtSetExitHook(&StopEventsOnExit);

  CreateRaisedEventWindow();

  std::vector<WindowLayout> layouts;
  if (!rt.gdiplus->Started() || !LoadWindowLayouts(layouts))
    RtReportError(kRtErrorLayouts);
  std::lock_guard<std::mutex> guard(rt.lock);
  rt.layouts = std::move(layouts);
}

}  // namespace

void RtSetEventRoutines(const RtRoutineBinding* bindings, int count) {
  std::lock_guard<std::mutex> guard(Rt().lock);
  Rt().routines.assign(bindings, bindings + (count > 0 ? count : 0));
}

void RtOtherHelp(RtOtherHelpService service, void (*routine)()) {
  if (service == kRtServiceReady) InitialiseRunTime();
  if (service == kRtServiceExitRoutine && routine) RtRegisterExitRoutine(routine);
}

void RtLoadStartWindow(RtWindowId window) {
  RunTime& rt = Rt();
  const WindowLayout* layout = nullptr;
  for (const WindowLayout& l : rt.layouts)
    if (l.window.id == window) layout = &l;
  std::unique_ptr<LoadedWindow> built;
  if (rt.initialised && layout && !FindWindowRecord(window)) built = BuildWindow(*layout);
  if (!built) RtReportError(kRtErrorStartWindow);

  LoadedWindow* loaded = built.get();
  loaded->alive = true;
  rt.liveWindows++;
  {
    std::lock_guard<std::mutex> guard(rt.lock);
    rt.windows[window] = std::move(built);
  }
  if (loaded->created && !EventsStopped()) loaded->created(0, 0);
  if (loaded->alive && !EventsStopped()) loaded->kit->ShowCentred();
}

void RtMessageLoop() {
  MSG msg;
  while (Rt().liveWindows > 0) {
    BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) break;  // WM_QUIT, or a broken queue
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

int RtMessageBox(const Text& text, int flags, const Text* caption, void* ownerWindow) {
  UINT style = static_cast<UINT>(flags);
  if (!(style & MB_SYSTEMMODAL)) style |= MB_TASKMODAL;
  const Text shownCaption = caption ? *caption : Text("信息：");
  return ::MessageBoxW(static_cast<HWND>(ownerWindow), AnsiToWide(text).c_str(),
                       AnsiToWide(shownCaption).c_str(), style);
}

bool RtWindowAlive(RtWindowId window) {
  LoadedWindow* loaded = FindWindowRecord(window);
  return loaded && loaded->alive;
}

void* RtWindowHandle(RtWindowId window) {
  LoadedWindow* loaded = FindWindowRecord(window);
  return loaded && loaded->alive ? loaded->kit->Handle() : nullptr;
}
