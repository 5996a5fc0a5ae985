// The window run time: the layouts become SkinKit windows, events reach the program's routines
// by name, and control properties are read and written by window, control and index.
#include "runtime/window.h"

#include <windows.h>
#include <ole2.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "base/call_text.h"
#include "base/handles.h"
#include "base/wide_text.h"
#include "runtime/exit.h"
#include "runtime/window_layout.h"
#include "skinkit/skin_image.h"
#include "skinkit/skin_window.h"

namespace {

constexpr UINT kRunRoutineMessage = WM_APP + 0x52;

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

RunTime& Rt() {
  static RunTime* runTime = new RunTime();  // lives as long as the process; never torn down
  return *runTime;
}

bool EventsStopped() { return RtExitStarted(); }

void WakeUiThread() {
  if (Rt().uiThread != 0) ::PostThreadMessageW(Rt().uiThread, WM_NULL, 0, 0);
}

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

  int IndexOf(RtControlId control) const {
    for (std::size_t i = 0; i < controls.size(); ++i)
      if (controls[i].id == control) return static_cast<int>(i);
    return -1;
  }

  void ControlEvent(int control, int event, std::int32_t arg1, std::int32_t arg2) override {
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

  bool CloseRequested() override {
    if (EventsStopped()) return false;  // the process is ending: the window stays as it is
    std::lock_guard<std::mutex> guard(Rt().lock);
    if (deferClose) {
      closePending = true;
      return false;
    }
    return true;
  }

  void Destroying() override {
    {
      // Waits for a worker's step that has begun; no step begins after this.
      std::lock_guard<std::mutex> guard(work);
      goingAway = true;
    }
    if (destroying && !EventsStopped()) destroying(0, 0);
  }

  void Destroyed() override {
    alive = false;
    Rt().liveWindows--;
    WakeUiThread();
  }
};

LoadedWindow* FindWindowRecord(RtWindowId window) {
  std::lock_guard<std::mutex> guard(Rt().lock);
  auto found = Rt().windows.find(window);
  return found == Rt().windows.end() ? nullptr : found->second.get();
}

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
  Text resource = TextReplaceAll(TextToUpper(name), ".", "_");
  auto picture = skin::Image::FromResource(::GetModuleHandleW(nullptr), resource);
  if (picture) Rt().pictures[name] = picture;
  return picture;
}

// The pictures of a look group; false when one that is named cannot be loaded.
bool Looks(const LayoutEntry& entry, const Text& group, skin::Looks& looks) {
  TextList names = entry.Skin(group);
  for (int i = 1; i <= names.Count(); ++i) {
    const Text& name = names.At(i);
    auto picture = Picture(name);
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

// Builds the window of a layout; null (nothing shown) when any part of it cannot be made.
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
  if (!Looks(entry, "background", background) || background.empty() || !background[0]) return false;
  if (!Looks(entry, "extra", extra) || !Looks(entry, "minimize", frame.minimise) ||
      !Looks(entry, "close", frame.close))
    return false;
  frame.background = background[0];
  if (!extra.empty()) frame.extra = extra[0];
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
    if (event.first == kWindowEventCreated) loaded.created = routine;
    if (event.first == kWindowEventDestroying) loaded.destroying = routine;
  }
  return true;
}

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
    if (entry.kind == "frame" && !FrameOf(entry, frame)) return nullptr;
    LoadedControl control;
    control.id = entry.id;
    control.kind = entry.kind;
    if (!BindControlRoutines(entry, control)) return nullptr;
    loaded->controls.push_back(control);
    descs.push_back(desc);
  }
  if (!BindWindowRoutines(layout.window, *loaded) || !frame.background) return nullptr;

  loaded->kit = skin::Window::Create(frame, descs, loaded.get());
  if (!loaded->kit) return nullptr;
  return loaded;
}

// ---- Properties

enum class Slot { Left, Top, Width, Height, Tag, Visible, Disabled, Pointer, Text, Ticked, Position, Minimum, Maximum };

// Which state an index names for a kind of control; false when the kind has no such property.
bool SlotOf(const Text& kind, int index, Slot& slot) {
  static const Slot kCommon[] = {Slot::Left, Slot::Top, Slot::Width, Slot::Height,
                                 Slot::Tag, Slot::Visible, Slot::Disabled, Slot::Pointer};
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

// ---- Routines raised from other threads run on the UI thread.

struct PendingRoutine {
  RtEventRoutine routine;
  std::int32_t arg1, arg2;
};

LRESULT CALLBACK MessageWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kRunRoutineMessage) {
    std::unique_ptr<PendingRoutine> pending(reinterpret_cast<PendingRoutine*>(lParam));
    if (!EventsStopped()) pending->routine(pending->arg1, pending->arg2);
    return 0;
  }
  return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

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

  WNDCLASSEXW cls{};
  cls.cbSize = sizeof(cls);
  cls.lpfnWndProc = &MessageWindowProc;
  cls.hInstance = ::GetModuleHandleW(nullptr);
  cls.lpszClassName = L"RtEventWindow";
  ::RegisterClassExW(&cls);
  rt.messageWindow.Reset(::CreateWindowExW(0, cls.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                           cls.hInstance, nullptr));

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
  if (const Text* given = std::get_if<Text>(&value)) {
    text = *given;
    number = TextToInt(*given);
  } else {
    number = std::get<std::int32_t>(value);
    text = IntToText(number);
  }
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
  if (const Text* text = std::get_if<Text>(&value)) return TextToInt(*text);
  return std::get<std::int32_t>(value);
}

Text RtReadTextProperty(RtWindowId window, RtControlId control, int index) {
  RtValue value = RtReadProperty(window, control, index);
  if (const Text* text = std::get_if<Text>(&value)) return *text;
  return IntToText(std::get<std::int32_t>(value));
}

int RtMessageBox(const Text& text, int flags, const Text* caption, void* ownerWindow) {
  UINT style = static_cast<UINT>(flags);
  if (!(style & MB_SYSTEMMODAL)) style |= MB_TASKMODAL;
  const Text shownCaption = caption ? *caption : Text("信息：");
  return ::MessageBoxW(static_cast<HWND>(ownerWindow), AnsiToWide(text).c_str(),
                       AnsiToWide(shownCaption).c_str(), style);
}

void RtRaiseEvent(RtControlRef control, int event, std::int32_t arg1, std::int32_t arg2) {
  LoadedWindow* loaded = FindWindowRecord(control.window);
  if (!loaded || EventsStopped()) return;
  int at = loaded->IndexOf(control.control);
  if (at < 0) return;
  const auto& routines = loaded->controls[static_cast<std::size_t>(at)].routines;
  auto found = routines.find(event);
  if (found == routines.end()) return;
  if (::GetCurrentThreadId() == Rt().uiThread) {
    found->second(arg1, arg2);
    return;
  }
  // Posted, never sent: the UI thread may be waiting for the thread that raises the event.
  auto pending = std::make_unique<PendingRoutine>(PendingRoutine{found->second, arg1, arg2});
  if (::PostMessageW(Rt().messageWindow.Get(), kRunRoutineMessage, 0, reinterpret_cast<LPARAM>(pending.get())))
    pending.release();
}

namespace {
constexpr std::uint64_t kBusyDispatchInterval = 50;  // ms: a window that repaints this often looks alive
}  // namespace

RtBusyWork::RtBusyWork()
    : uiThread_(Rt().uiThread != 0 && ::GetCurrentThreadId() == Rt().uiThread),
      due_(::GetTickCount64() + kBusyDispatchInterval) {}

void RtBusyWork::Poll() {
  if (!uiThread_ || ::GetTickCount64() < due_) return;
  RtProcessEvents();
  due_ = ::GetTickCount64() + kBusyDispatchInterval;
}

bool RtWindowAlive(RtWindowId window) {
  LoadedWindow* loaded = FindWindowRecord(window);
  return loaded && loaded->alive;
}

void RtDeferClose(RtWindowId window, bool defer) {
  LoadedWindow* loaded = FindWindowRecord(window);
  if (!loaded) return;
  bool closeNow = false;
  {
    std::lock_guard<std::mutex> guard(Rt().lock);
    loaded->deferClose = defer;
    if (!defer && loaded->closePending) {
      loaded->closePending = false;
      closeNow = true;
    }
  }
  // Carried out by the UI thread when it next looks at its messages.
  if (closeNow && loaded->alive) loaded->kit->RequestClose();
}

RtWindowWork::RtWindowWork(RtWindowId window) {
  LoadedWindow* loaded = FindWindowRecord(window);
  if (!loaded) return;
  loaded->work.lock();
  if (loaded->goingAway || !loaded->alive || EventsStopped()) {
    loaded->work.unlock();
    return;
  }
  window_ = loaded;
  granted_ = true;
}

RtWindowWork::~RtWindowWork() {
  if (granted_) static_cast<LoadedWindow*>(window_)->work.unlock();
}

void* RtWindowHandle(RtWindowId window) {
  LoadedWindow* loaded = FindWindowRecord(window);
  return loaded && loaded->alive ? loaded->kit->Handle() : nullptr;
}
