/*
 * Handles the face and shadow windows' messages. FaceProc binds a face to its Window at
 * WM_NCCREATE through GWLP_USERDATA and forwards each message to Window::Handle. Handle paints,
 * applies changes posted by other threads, lets the bare face drag the window, and tracks the hot
 * and pressed parts, turning a press and release on the same part into a click. A part is a
 * control index, the negative kMinimise or kClose for the frame's buttons, or kNone. When the face
 * is destroyed, its binding to the Window is cleared, so later messages go to DefWindowProc.
 */
#include "skinkit/window_procedure.h"

#include <windowsx.h>

#include <mutex>

#include "skinkit/control_changes.h"
#include "skinkit/control_geometry.h"
#include "skinkit/path_box.h"

namespace skin {
namespace {

// The system pointers a control's pointer property can name, by number (0 keeps the usual one).
HCURSOR SystemPointer(int number) {
  static const WORD kPointers[] = {32512, 32515, 32513, 32514, 32516, 32642, 32643, 32644,
                                   32645, 32646, 32648, 32649, 32650, 32651};
  // Numbers from 1 to the table's length pick an entry; anything else yields null, and
  // WM_SETCURSOR then falls back to the default handling.
  if (number <= 0 || number > static_cast<int>(sizeof(kPointers) / sizeof(kPointers[0]))) return nullptr;
  return ::LoadCursorW(nullptr, MAKEINTRESOURCEW(kPointers[number - 1]));
}

}  // namespace

LRESULT CALLBACK Window::ShadowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The shadow lets mouse messages through to whatever lies under it, and a click never activates
  // it.
  if (message == WM_NCHITTEST) return HTTRANSPARENT;
  if (message == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK Window::FaceProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_NCCREATE carries the Window passed to CreateWindowExW; messages that come before it find no
  // pointer and go to DefWindowProc.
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
      // Claiming the erase keeps the background from being cleared before Paint, which draws over
      // the whole invalid area anyway.
      return 1;
    case WM_PAINT:
      Paint();
      return 0;
    // The dirty rectangle and the posted flag are taken and reset under the lock, so a change made
    // after this point posts a new message instead of being lost.
    case kSyncMessage: {
      RECT dirty;
      {
        std::lock_guard<std::mutex> guard(lock_);
        dirty = dirty_;
        dirty_ = RECT{0, 0, 0, 0};
        syncPosted_ = false;
      }
      SyncChildren();
      // FALSE, since Paint covers everything in the rectangle.
      if (!::IsRectEmpty(&dirty)) ::InvalidateRect(face, &dirty, FALSE);
      return 0;
    }
    case WM_NCHITTEST: {
      // GET_X_LPARAM and GET_Y_LPARAM keep the sign, since screen coordinates on multiple monitors
      // can be negative.
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ::ScreenToClient(face, &p);
      // The bare face moves the window; controls and the frame's buttons take the mouse.
      return HitTest(p) == kNone ? HTCAPTION : HTCLIENT;
    }
    case WM_NCRBUTTONUP:
    case WM_NCLBUTTONDBLCLK:
      return 0;  // no system menu and no maximising on the face
    case WM_SETCURSOR:
      // Only the face's own client area is handled; the bare face reports HTCAPTION and keeps the
      // default pointer.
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
      // Labels and the bare face never become hot. Both the old and the new hot part are
      // invalidated, so each one redraws.
      if (!Clickable(hot)) hot = kNone;
      if (hot != hot_) {
        InvalidatePart(hot_);
        hot_ = hot;
        InvalidatePart(hot_);
      }
      if (!tracking_) {
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, face, 0};
        // Leave tracking is asked for once per entry; WM_MOUSELEAVE clears tracking_, so the next
        // move asks again.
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
      // Any hit part, even a label, becomes pressed and captures the mouse, so the release comes
      // here even outside the face. A double click counts as another press.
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
      // When another window takes the capture, the press is cancelled. OnMouseUp's own
      // ReleaseCapture does nothing here, because pressed_ is already kNone by then.
      if (reinterpret_cast<HWND>(lParam) != face && pressed_ != kNone) {
        InvalidatePart(pressed_);
        pressed_ = kNone;
      }
      return 0;
    case WM_COMMAND:
      if (HIWORD(wParam) == EN_CHANGE) {
        // Ids below kFirstChildId give a negative index and are ignored.
        int control = static_cast<int>(LOWORD(wParam)) - kFirstChildId;
        if (control >= 0 && control < ControlCount()) OnEditChanged(control);
      }
      return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      COLORREF colour = RGB(0, 0, 0);
      // The text colour is read under the lock, since other threads may change it; the background
      // and brush are shared by every edit box.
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
      // Any move, resize or activation brings the shadow back behind the face and matches its
      // visibility.
      PlaceShadow();
      break;
    case WM_CLOSE:
      // Without an owner, the window always closes; an owner may veto by returning false.
      if (events_ && !events_->CloseRequested()) return 0;
      ::DestroyWindow(face);
      return 0;
    case WM_DESTROY:
      if (events_) events_->Destroying();
      // The shadow is destroyed here, while the face and its children still exist.
      shadow_.Reset();
      return 0;
    case WM_NCDESTROY: {
      // The handles are released, not destroyed, since the face and its children are already
      // going. Nothing of this object is touched after Destroyed, so the owner may delete it
      // there.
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
  // pressed_ is cleared before ReleaseCapture so that WM_CAPTURECHANGED does not invalidate again.
  // UpdateWindow shows the released look before any event runs.
  const int pressed = pressed_;
  pressed_ = kNone;
  if (::GetCapture() == face_.Get()) ::ReleaseCapture();
  const int target = HitTest(point);
  InvalidatePart(pressed);
  ::UpdateWindow(face_.Get());

  // A frame button acts only when released over the same button it was pressed on.
  if (pressed == target && pressed == kMinimise) {
    ::ShowWindow(face_.Get(), SW_MINIMIZE);
    return;
  }
  if (pressed == target && pressed == kClose) {
    ::PostMessageW(face_.Get(), WM_CLOSE, 0, 0);
    return;
  }
  // Releasing over nothing, or over a frame button other than the one pressed, does nothing.
  if (target < 0 || !events_) return;

  // The event runs last: its routine may pump messages for a long time, and by then nothing
  // of this press is left to tidy up.
  const Kind kind = KindOf(target);
  const ControlState state = Read(target);
  // A label reports every release over it, together with the part where the press began, which is
  // negative when that was not a control.
  if (kind == Kind::Label) {
    events_->ControlEvent(target, kEventLeftButtonReleased, MAKELONG(point.x, point.y), pressed);
    return;
  }
  // Other kinds need the press and the release on the same enabled, visible control. A check box
  // is toggled before its event, so the routine sees the new state.
  if (target != pressed || state.disabled || !state.visible) return;
  if (kind == Kind::CheckBox) {
    Update(target, [](ControlState& s) { s.ticked = !s.ticked; });
    events_->ControlEvent(target, kEventClick, 0, 0);
  } else if (kind == Kind::Button || kind == Kind::ImageButton) {
    events_->ControlEvent(target, kEventClick, 0, 0);
  }
}

int Window::HitTest(POINT point) const {
  if (!face_) return kNone;
  auto inside = [&](const RECT& r) { return ::PtInRect(&r, point) != FALSE; };
  // The frame's buttons win over controls. Controls are searched from the last index down, so a
  // later control lying over an earlier one takes the mouse; progress bars, edit boxes and
  // components are never hit.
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
    // Both frame buttons share buttonSize; a control's rectangle comes from its current state,
    // read under the lock.
    return RECT{at.x, at.y, at.x + frame_.buttonSize.cx, at.y + frame_.buttonSize.cy};
  }
  // kNone gives an empty rectangle.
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
  // Searched from the last index down, like HitTest, but without checking the kind, so any visible
  // control, a progress bar too, can set the pointer.
  for (int i = ControlCount() - 1; i >= 0; --i) {
    const ControlState& s = controls_[static_cast<std::size_t>(i)].state;
    RECT r = StateRect(s);
    if (s.visible && s.pointer != 0 && ::PtInRect(&r, point)) return SystemPointer(s.pointer);
  }
  return nullptr;
}

}  // namespace skin
