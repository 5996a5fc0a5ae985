#include "skinkit/skin_window.h"

#include <windowsx.h>

#include <algorithm>

#include "base/wide_text.h"

namespace skin {
namespace {

constexpr wchar_t kFaceClass[] = L"SkinKitFace";
constexpr wchar_t kShadowClass[] = L"SkinKitShadow";
constexpr UINT kSyncMessage = WM_APP + 0x51;  // another thread changed a control
constexpr int kFirstChildId = 1000;
constexpr BYTE kOpaqueEnough = 128;  // background pixels at least this opaque belong to the face

HINSTANCE Instance() { return ::GetModuleHandleW(nullptr); }

RECT Union(const RECT& a, const RECT& b) {
  if (::IsRectEmpty(&a)) return b;
  if (::IsRectEmpty(&b)) return a;
  RECT r;
  ::UnionRect(&r, &a, &b);
  return r;
}

RECT StateRect(const ControlState& s) { return RECT{s.left, s.top, s.left + s.width, s.top + s.height}; }

// How much of a progress bar's width its picture fills.
int FilledWidth(const ControlState& s) {
  const long long range = static_cast<long long>(s.maximum) - s.minimum;
  long long filled = range <= 0 ? 0 : (static_cast<long long>(s.position) - s.minimum) * s.width / range;
  return static_cast<int>(std::max<long long>(0, std::min<long long>(filled, s.width)));
}

// The part of the window a change of a control's state touches. A progress bar whose position
// alone moved changes only between its old and its new filled width: its picture is drawn
// from the left, cut at the filled width.
RECT TouchedRect(Kind kind, const ControlState& before, const ControlState& after) {
  if (kind == Kind::Progress) {
    ControlState moved = before;
    moved.position = after.position;
    if (moved.left == after.left && moved.top == after.top && moved.width == after.width &&
        moved.height == after.height && moved.visible == after.visible && moved.minimum == after.minimum &&
        moved.maximum == after.maximum && moved.opacity == after.opacity) {
      if (!after.visible) return RECT{0, 0, 0, 0};
      const int from = FilledWidth(before), to = FilledWidth(after);
      return RECT{after.left + std::min(from, to), after.top, after.left + std::max(from, to), after.top + after.height};
    }
  }
  return Union(StateRect(before), StateRect(after));
}

bool Meets(const RECT& a, const RECT& b) {
  RECT common;
  return ::IntersectRect(&common, &a, &b) != FALSE;
}

// The face's shape: every background pixel opaque enough, as one region of row runs.
HRGN FaceRegion(const Image& background) {
  std::vector<RECT> runs;
  for (int y = 0; y < background.Height(); ++y) {
    int x = 0;
    while (x < background.Width()) {
      while (x < background.Width() && background.AlphaAt(x, y) < kOpaqueEnough) ++x;
      int start = x;
      while (x < background.Width() && background.AlphaAt(x, y) >= kOpaqueEnough) ++x;
      if (x > start) runs.push_back(RECT{start, y, x, y + 1});
    }
  }
  std::vector<BYTE> data(sizeof(RGNDATAHEADER) + runs.size() * sizeof(RECT));
  auto* header = reinterpret_cast<RGNDATAHEADER*>(data.data());
  header->dwSize = sizeof(RGNDATAHEADER);
  header->iType = RDH_RECTANGLES;
  header->nCount = static_cast<DWORD>(runs.size());
  header->nRgnSize = static_cast<DWORD>(runs.size() * sizeof(RECT));
  header->rcBound = RECT{0, 0, background.Width(), background.Height()};
  std::copy(runs.begin(), runs.end(), reinterpret_cast<RECT*>(data.data() + sizeof(RGNDATAHEADER)));
  return ::ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), reinterpret_cast<RGNDATA*>(data.data()));
}

// The system pointers a control's pointer property can name, by number (0 keeps the usual one).
HCURSOR SystemPointer(int number) {
  static const WORD kPointers[] = {32512, 32515, 32513, 32514, 32516, 32642, 32643, 32644,
                                   32645, 32646, 32648, 32649, 32650, 32651};
  if (number <= 0 || number > static_cast<int>(sizeof(kPointers) / sizeof(kPointers[0]))) return nullptr;
  return ::LoadCursorW(nullptr, MAKEINTRESOURCEW(kPointers[number - 1]));
}

// The system's EDIT control, with Ctrl+A selecting the whole text as people expect of a path box.
WNDPROC g_systemEditProc = nullptr;
LRESULT CALLBACK EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CHAR && wParam == 1) {  // Ctrl+A
    ::SendMessageW(hwnd, EM_SETSEL, 0, -1);
    return 0;
  }
  return ::CallWindowProcW(g_systemEditProc, hwnd, message, wParam, lParam);
}

}  // namespace

bool Window::RegisterClasses() {
  static const bool registered = [] {
    WNDCLASSEXW face{};
    face.cbSize = sizeof(face);
    face.lpfnWndProc = &Window::FaceProc;
    face.hInstance = Instance();
    face.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    face.hIcon = ::LoadIconW(Instance(), L"DEFAULT_ICON");
    face.lpszClassName = kFaceClass;
    WNDCLASSEXW shadow{};
    shadow.cbSize = sizeof(shadow);
    shadow.lpfnWndProc = &Window::ShadowProc;
    shadow.hInstance = Instance();
    shadow.lpszClassName = kShadowClass;
    return ::RegisterClassExW(&face) != 0 && ::RegisterClassExW(&shadow) != 0;
  }();
  return registered;
}

std::unique_ptr<Window> Window::Create(const FrameSpec& frame, const std::vector<ControlSpec>& controls,
                                       WindowEvents* events) {
  if (!RegisterClasses() || !frame.background || frame.width <= 0 || frame.height <= 0) return nullptr;

  std::unique_ptr<Window> window(new Window());
  window->frame_ = frame;
  window->events_ = events;
  window->uiThread_ = ::GetCurrentThreadId();

  void* bits = nullptr;
  window->backBuffer_.Reset(CreateDib(frame.width, frame.height, &bits));
  if (!window->backBuffer_) return nullptr;
  if (!window->CreateShadow() || !window->CreateFace()) return nullptr;
  window->CreateControls(controls);
  if (!window->CreateEditBoxes()) return nullptr;
  return window;
}

// The shadow: the whole picture, with its alpha, in a layered window that takes no input.
bool Window::CreateShadow() {
  shadow_.Reset(::CreateWindowExW(WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE,
                                  kShadowClass, L"", WS_POPUP, 0, 0, frame_.width, frame_.height, nullptr,
                                  nullptr, Instance(), nullptr));
  if (!shadow_) return false;
  UniqueWindowDc screen(nullptr);
  UniqueMemoryDc source(::CreateCompatibleDC(screen.Get()));
  {
    ScopedSelect select(source.Get(), frame_.background->Bitmap());
    POINT origin{0, 0};
    SIZE size{frame_.width, frame_.height};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ::UpdateLayeredWindow(shadow_.Get(), screen.Get(), nullptr, &size, source.Get(), &origin, 0, &blend, ULW_ALPHA);
  }
  return true;
}

// The face, clipped to the opaque part of the picture.
bool Window::CreateFace() {
  // The face's procedure takes the handle into face_ at its first message.
  HWND face = ::CreateWindowExW(WS_EX_APPWINDOW, kFaceClass, AnsiToWide(frame_.title).c_str(),
                                WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, frame_.width,
                                frame_.height, nullptr, nullptr, Instance(), this);
  if (!face || face_.Get() != face) return false;
  liveFace_ = face;
  ::SetWindowRgn(face_.Get(), FaceRegion(*frame_.background), FALSE);  // the window owns it
  return true;
}

// The controls' records, with one font per face and size for the kinds that write text.
void Window::CreateControls(const std::vector<ControlSpec>& controls) {
  struct FontKey {
    std::string face;
    int size;
    HFONT font;
  };
  std::vector<FontKey> madeFonts;
  auto fontFor = [&](const ControlSpec& desc) -> HFONT {
    for (const FontKey& key : madeFonts)
      if (key.face == desc.fontFace && key.size == desc.fontSize) return key.font;
    HFONT font = ::CreateFontW(-desc.fontSize, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET,
                               OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                               DEFAULT_PITCH | FF_DONTCARE, AnsiToWide(desc.fontFace).c_str());
    fonts_.emplace_back(font);
    madeFonts.push_back(FontKey{desc.fontFace, desc.fontSize, font});
    return font;
  };

  controls_.reserve(controls.size());
  for (const ControlSpec& desc : controls) {
    Control control;
    control.kind = desc.kind;
    control.state = desc.state;
    control.looks = desc.looks;
    if (desc.kind == Kind::Label || desc.kind == Kind::Edit || desc.kind == Kind::CheckBox)
      control.font = fontFor(desc);
    controls_.push_back(std::move(control));
  }
}

// The edit boxes are real EDIT controls; their background matches the picture below them.
bool Window::CreateEditBoxes() {
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    Control& control = controls_[i];
    if (control.kind != Kind::Edit) continue;
    const ControlState& s = control.state;
    std::uint32_t below = frame_.background->PixelAt(s.left + s.width / 2, s.top + s.height / 2);
    editBackground_ = RGB((below >> 16) & 0xFF, (below >> 8) & 0xFF, below & 0xFF);
    editBrush_.Reset(::CreateSolidBrush(editBackground_));
    control.child.Reset(::CreateWindowExW(0, L"EDIT", AnsiToWide(s.text).c_str(),
                                          WS_CHILD | ES_AUTOHSCROLL | ES_LEFT, 0, 0, 0, 0, face_.Get(),
                                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstChildId + i)),
                                          Instance(), nullptr));
    if (!control.child) return false;
    WNDPROC former = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(
        control.child.Get(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditProc)));
    if (!g_systemEditProc) g_systemEditProc = former;
    ::SendMessageW(control.child.Get(), WM_SETFONT, reinterpret_cast<WPARAM>(control.font), FALSE);
    ::SendMessageW(control.child.Get(), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(2, 2));
    PlaceChild(control, control.state);
  }
  return true;
}

Window::~Window() {
  // Destroying the face while this object goes away must not call back into it or its owner.
  events_ = nullptr;
  if (face_) {
    ::SetWindowLongPtrW(face_.Get(), GWLP_USERDATA, 0);
    liveFace_ = nullptr;
    face_.Reset();
  }
  for (Control& c : controls_) c.child.Release();  // gone with their parent
}

HWND Window::Handle() const { return liveFace_.load(); }

bool Window::Alive() const { return liveFace_.load() != nullptr; }

HWND Window::ChildOf(int control) const { return controls_[static_cast<std::size_t>(control)].child.Get(); }

void Window::ShowCentred() {
  if (!face_) return;
  const int x = (::GetSystemMetrics(SM_CXSCREEN) - frame_.width) / 2;
  const int y = (::GetSystemMetrics(SM_CYSCREEN) - frame_.height) / 2;
  ::SetWindowPos(face_.Get(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ::ShowWindow(shadow_.Get(), SW_SHOWNOACTIVATE);
  ::ShowWindow(face_.Get(), SW_SHOW);
  ::SetForegroundWindow(face_.Get());
  PlaceShadow();
  ::UpdateWindow(face_.Get());
}

void Window::RequestClose() {
  HWND face = liveFace_.load();
  if (face) ::PostMessageW(face, WM_CLOSE, 0, 0);
}

ControlState Window::Read(int control) const {
  std::lock_guard<std::mutex> guard(lock_);
  return controls_[static_cast<std::size_t>(control)].state;
}

void Window::Update(int control, const std::function<void(ControlState&)>& change) {
  Control& c = controls_[static_cast<std::size_t>(control)];
  RECT touched;
  bool post = false;
  {
    std::lock_guard<std::mutex> guard(lock_);
    const ControlState before = c.state;
    change(c.state);
    touched = TouchedRect(c.kind, before, c.state);
    if (c.child) {
      c.childSyncPending = true;
      if (c.state.text != before.text) c.childTextPending = true;
    }
    if (!OnUiThread()) {
      dirty_ = Union(dirty_, touched);
      post = !syncPosted_;
      syncPosted_ = true;
    }
  }
  HWND face = liveFace_.load();
  if (!face) return;
  if (post) {
    // Never a sent message: the UI thread may be waiting for this very thread.
    ::PostMessageW(face, kSyncMessage, 0, 0);
    return;
  }
  if (!OnUiThread()) return;
  SyncChildren();
  if (::IsRectEmpty(&touched)) return;
  // Painted with the thread's next messages, as a change from another thread is: the program
  // pauses with its messages flowing after what it shows, and a paint made here would only
  // lengthen the step before the pause.
  ::InvalidateRect(face, &touched, FALSE);
}

void Window::SyncChildren() {
  for (Control& c : controls_) {
    if (!c.child) continue;
    ControlState state;
    bool text = false;
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (!c.childSyncPending) continue;
      c.childSyncPending = false;
      state = c.state;
      text = c.childTextPending;
    }
    PlaceChild(c, state);
    if (text) {
      ::SetWindowTextW(c.child.Get(), AnsiToWide(state.text).c_str());
      std::lock_guard<std::mutex> guard(lock_);
      // A newer text written meanwhile by another thread stays pending for the next sync.
      if (c.state.text == state.text) c.childTextPending = false;
    }
  }
}

void Window::PlaceChild(Control& control, const ControlState& state) {
  HWND child = control.child.Get();
  // One text line, centred in the control's height.
  int line = state.height;
  {
    UniqueWindowDc dc(child);
    ScopedSelect select(dc.Get(), control.font);
    TEXTMETRICW metrics{};
    if (::GetTextMetricsW(dc.Get(), &metrics)) line = std::min<int>(state.height, metrics.tmHeight + 2);
  }
  ::SetWindowPos(child, nullptr, state.left, state.top + (state.height - line) / 2, state.width, line,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  ::EnableWindow(child, !state.disabled);
  ::ShowWindow(child, state.visible ? SW_SHOWNA : SW_HIDE);
}

void Window::PlaceShadow() {
  if (!face_ || !shadow_) return;
  RECT r;
  ::GetWindowRect(face_.Get(), &r);
  const bool shown = ::IsWindowVisible(face_.Get()) && !::IsIconic(face_.Get());
  ::SetWindowPos(shadow_.Get(), face_.Get(), r.left, r.top, 0, 0,
                 SWP_NOSIZE | SWP_NOACTIVATE | (shown ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

LRESULT CALLBACK Window::ShadowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCHITTEST) return HTTRANSPARENT;
  if (message == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK Window::FaceProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    auto* self = static_cast<Window*>(create->lpCreateParams);
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    *self->face_.Put() = hwnd;  // the procedure needs the handle before CreateWindowExW returns
  }
  auto* self = reinterpret_cast<Window*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return ::DefWindowProcW(hwnd, message, wParam, lParam);
  return self->Handle(message, wParam, lParam);
}

LRESULT Window::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND face = face_.Get();
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      Paint();
      return 0;
    case kSyncMessage: {
      RECT dirty;
      {
        std::lock_guard<std::mutex> guard(lock_);
        dirty = dirty_;
        dirty_ = RECT{0, 0, 0, 0};
        syncPosted_ = false;
      }
      SyncChildren();
      if (!::IsRectEmpty(&dirty)) ::InvalidateRect(face, &dirty, FALSE);
      return 0;
    }
    case WM_NCHITTEST: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ::ScreenToClient(face, &p);
      // The bare face moves the window; controls and the frame's buttons take the mouse.
      return HitTest(p) == kNone ? HTCAPTION : HTCLIENT;
    }
    case WM_NCRBUTTONUP:
    case WM_NCLBUTTONDBLCLK:
      return 0;  // no system menu and no maximising on the face
    case WM_SETCURSOR:
      if (reinterpret_cast<HWND>(wParam) == face && LOWORD(lParam) == HTCLIENT) {
        POINT p;
        ::GetCursorPos(&p);
        ::ScreenToClient(face, &p);
        if (HCURSOR pointer = PointerAt(p)) {
          ::SetCursor(pointer);
          return TRUE;
        }
      }
      break;
    case WM_MOUSEMOVE: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      int hot = HitTest(p);
      if (!Clickable(hot)) hot = kNone;
      if (hot != hot_) {
        InvalidatePart(hot_);
        hot_ = hot;
        InvalidatePart(hot_);
      }
      if (!tracking_) {
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, face, 0};
        tracking_ = ::TrackMouseEvent(&track) != FALSE;
      }
      return 0;
    }
    case WM_MOUSELEAVE:
      tracking_ = false;
      InvalidatePart(hot_);
      hot_ = kNone;
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      pressed_ = HitTest(p);
      if (pressed_ != kNone) {
        ::SetCapture(face);
        InvalidatePart(pressed_);
      }
      return 0;
    }
    case WM_LBUTTONUP:
      OnMouseUp(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lParam) != face && pressed_ != kNone) {
        InvalidatePart(pressed_);
        pressed_ = kNone;
      }
      return 0;
    case WM_COMMAND:
      if (HIWORD(wParam) == EN_CHANGE) {
        int control = static_cast<int>(LOWORD(wParam)) - kFirstChildId;
        if (control >= 0 && control < ControlCount()) OnEditChanged(control);
      }
      return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      COLORREF colour = RGB(0, 0, 0);
      for (std::size_t i = 0; i < controls_.size(); ++i) {
        if (controls_[i].child.Get() == reinterpret_cast<HWND>(lParam)) {
          std::lock_guard<std::mutex> guard(lock_);
          colour = controls_[i].state.textColour;
        }
      }
      ::SetTextColor(dc, colour);
      ::SetBkColor(dc, editBackground_);
      return reinterpret_cast<LRESULT>(editBrush_.Get());
    }
    case WM_WINDOWPOSCHANGED:
    case WM_SIZE:
    case WM_ACTIVATE:
      PlaceShadow();
      break;
    case WM_CLOSE:
      if (events_ && !events_->CloseRequested()) return 0;
      ::DestroyWindow(face);
      return 0;
    case WM_DESTROY:
      if (events_) events_->Destroying();
      shadow_.Reset();
      return 0;
    case WM_NCDESTROY: {
      liveFace_ = nullptr;
      face_.Release();
      for (Control& c : controls_) c.child.Release();  // destroyed with their parent
      ::SetWindowLongPtrW(face, GWLP_USERDATA, 0);
      WindowEvents* events = events_;
      LRESULT result = ::DefWindowProcW(face, message, wParam, lParam);
      if (events) events->Destroyed();
      return result;
    }
    default:
      break;
  }
  return ::DefWindowProcW(face, message, wParam, lParam);
}

void Window::OnMouseUp(POINT point) {
  const int pressed = pressed_;
  pressed_ = kNone;
  if (::GetCapture() == face_.Get()) ::ReleaseCapture();
  const int target = HitTest(point);
  InvalidatePart(pressed);
  ::UpdateWindow(face_.Get());

  if (pressed == target && pressed == kMinimise) {
    ::ShowWindow(face_.Get(), SW_MINIMIZE);
    return;
  }
  if (pressed == target && pressed == kClose) {
    ::PostMessageW(face_.Get(), WM_CLOSE, 0, 0);
    return;
  }
  if (target < 0 || !events_) return;

  // The event runs last: its routine may pump messages for a long time, and by then nothing
  // of this press is left to tidy up.
  const Kind kind = KindOf(target);
  const ControlState state = Read(target);
  if (kind == Kind::Label) {
    events_->ControlEvent(target, kEventLeftButtonReleased, MAKELONG(point.x, point.y), pressed);
    return;
  }
  if (target != pressed || state.disabled || !state.visible) return;
  if (kind == Kind::CheckBox) {
    Update(target, [](ControlState& s) { s.ticked = !s.ticked; });
    events_->ControlEvent(target, kEventClick, 0, 0);
  } else if (kind == Kind::Button || kind == Kind::ImageButton) {
    events_->ControlEvent(target, kEventClick, 0, 0);
  }
}

void Window::OnEditChanged(int control) {
  Control& c = controls_[static_cast<std::size_t>(control)];
  const int length = ::GetWindowTextLengthW(c.child.Get());
  std::wstring wide(static_cast<std::size_t>(length) + 1, L'\0');
  const int got = ::GetWindowTextW(c.child.Get(), &wide[0], length + 1);
  wide.resize(static_cast<std::size_t>(std::max(got, 0)));
  std::string text = WideToAnsi(wide);
  std::lock_guard<std::mutex> guard(lock_);
  // A text that another thread wrote and the control has not shown yet wins over the old one.
  if (!c.childTextPending) c.state.text = std::move(text);
}

int Window::HitTest(POINT point) const {
  if (!face_) return kNone;
  auto inside = [&](const RECT& r) { return ::PtInRect(&r, point) != FALSE; };
  if (inside(PartRect(kClose))) return kClose;
  if (inside(PartRect(kMinimise))) return kMinimise;
  std::lock_guard<std::mutex> guard(lock_);
  for (int i = ControlCount() - 1; i >= 0; --i) {
    const Control& c = controls_[static_cast<std::size_t>(i)];
    if (!c.state.visible) continue;
    if (c.kind != Kind::Button && c.kind != Kind::ImageButton && c.kind != Kind::CheckBox &&
        c.kind != Kind::Label)
      continue;
    if (inside(StateRect(c.state))) return i;
  }
  return kNone;
}

bool Window::Clickable(int part) const {
  if (part == kMinimise || part == kClose) return true;
  if (part < 0) return false;
  Kind kind = KindOf(part);
  return kind == Kind::Button || kind == Kind::ImageButton || kind == Kind::CheckBox;
}

RECT Window::PartRect(int part) const {
  if (part == kMinimise || part == kClose) {
    POINT at = part == kMinimise ? frame_.minimisePlace : frame_.closePlace;
    return RECT{at.x, at.y, at.x + frame_.buttonSize.cx, at.y + frame_.buttonSize.cy};
  }
  if (part < 0) return RECT{0, 0, 0, 0};
  std::lock_guard<std::mutex> guard(lock_);
  return StateRect(controls_[static_cast<std::size_t>(part)].state);
}

void Window::InvalidatePart(int part) {
  if (part == kNone || !face_) return;
  RECT r = PartRect(part);
  ::InvalidateRect(face_.Get(), &r, FALSE);
}

HCURSOR Window::PointerAt(POINT point) const {
  std::lock_guard<std::mutex> guard(lock_);
  for (int i = ControlCount() - 1; i >= 0; --i) {
    const ControlState& s = controls_[static_cast<std::size_t>(i)].state;
    RECT r = StateRect(s);
    if (s.visible && s.pointer != 0 && ::PtInRect(&r, point)) return SystemPointer(s.pointer);
  }
  return nullptr;
}

void Window::Paint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(face_.Get(), &ps);
  std::vector<ControlState> states;
  {
    std::lock_guard<std::mutex> guard(lock_);
    states.reserve(controls_.size());
    for (const Control& c : controls_) states.push_back(c.state);
  }
  UniqueMemoryDc buffer(::CreateCompatibleDC(dc));
  {
    ScopedSelect select(buffer.Get(), backBuffer_.Get());
    Render(buffer.Get(), ps.rcPaint, states, hot_, pressed_);
    ::BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
             ps.rcPaint.bottom - ps.rcPaint.top, buffer.Get(), ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
  }
  ::EndPaint(face_.Get(), &ps);
}

void Window::DrawLook(HDC dc, const Looks& looks, int look, int x, int y, BYTE opacity, int width,
                      int height) const {
  if (look < 0 || look >= static_cast<int>(looks.size()) || !looks[static_cast<std::size_t>(look)]) return;
  looks[static_cast<std::size_t>(look)]->Draw(dc, x, y, opacity, width, height);
}

void Window::Render(HDC dc, const RECT& area, const std::vector<ControlState>& states, int hot, int pressed) {
  // Only the area is drawn anew (the back buffer keeps the rest): a change repaints what it
  // touched, not the whole window.
  ::IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
  RECT all{0, 0, frame_.width, frame_.height};
  ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  frame_.background->Draw(dc, 0, 0);
  ::SetBkMode(dc, TRANSPARENT);

  auto lookOf = [&](int part, bool disabled) {
    if (disabled) return kLookDisabled;
    if (pressed == part && hot == part) return kLookPressed;
    if (hot == part && pressed == kNone) return kLookHover;
    if (pressed == part) return kLookHover;
    return kLookNormal;
  };

  for (std::size_t i = 0; i < controls_.size(); ++i) {
    const Control& c = controls_[i];
    const ControlState& s = states[i];
    // A label's text may run past its rectangle (it is drawn unclipped), so labels are always
    // drawn; the clip keeps them to the area.
    if (!s.visible || (c.kind != Kind::Label && !Meets(StateRect(s), area))) continue;
    const int part = static_cast<int>(i);
    switch (c.kind) {
      case Kind::Label: {
        if (s.text.empty()) break;
        ScopedSelect font(dc, c.font);
        ::SetTextColor(dc, s.textColour);
        RECT r = StateRect(s);
        std::wstring text = AnsiToWide(s.text);
        ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
                    DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
        break;
      }
      case Kind::Button:
      case Kind::ImageButton: {
        int look = lookOf(part, s.disabled);
        // An image button without a disabled look keeps its normal one.
        if (look == kLookDisabled && (c.looks.size() <= kLookDisabled || !c.looks[kLookDisabled]))
          look = c.kind == Kind::ImageButton ? kLookNormal : kLookDisabled;
        DrawLook(dc, c.looks, look, s.left, s.top, s.opacity, s.width, s.height);
        break;
      }
      case Kind::CheckBox:
        DrawLook(dc, c.looks, (s.ticked ? 4 : 0) + lookOf(part, s.disabled), s.left, s.top, s.opacity, s.width,
                 s.height);
        break;
      case Kind::Progress: {
        const int filled = FilledWidth(s);
        if (filled > 0) DrawLook(dc, c.looks, kLookNormal, s.left, s.top, s.opacity, filled, s.height);
        break;
      }
      case Kind::Edit:
      case Kind::Component:
        break;
    }
  }

  if (Meets(PartRect(kMinimise), area))
    DrawLook(dc, frame_.minimise, lookOf(kMinimise, false), frame_.minimisePlace.x, frame_.minimisePlace.y, 255);
  if (Meets(PartRect(kClose), area))
    DrawLook(dc, frame_.close, lookOf(kClose, false), frame_.closePlace.x, frame_.closePlace.y, 255);
  ::SelectClipRgn(dc, nullptr);
  ::GdiFlush();
}

}  // namespace skin
