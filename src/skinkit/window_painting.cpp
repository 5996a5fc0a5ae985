/*
 * Paints the skinned face. Paint copies every control's state under the lock, renders the invalid
 * area into the back buffer, and copies that area to the screen. Render fills with black, draws
 * the background, then each visible control in index order, and finally the frame's minimise and
 * close buttons, all clipped to the area. Drawing happens after the lock is released, so other
 * threads can change state while a frame is drawn. FilledWidth turns a progress position into a
 * width in pixels.
 */
#include "skinkit/window_painting.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "base/wide_text.h"
#include "skinkit/control_geometry.h"

namespace skin {

int FilledWidth(const ControlState& s) {
  const long long range = static_cast<long long>(s.maximum) - s.minimum;
  // The sums are done in long long so that neither the differences nor the product with the width
  // can overflow int, and an empty or inverted range fills nothing. With minimum 0, maximum 100
  // and width 200, position 25 gives 50, and position 150 is clamped to 200.
  long long filled = range <= 0 ? 0 : (static_cast<long long>(s.position) - s.minimum) * s.width / range;
  return static_cast<int>(std::max<long long>(0, std::min<long long>(filled, s.width)));
}

void Window::Paint() {
  UniquePaint paint(face_.Get());
  const RECT& area = paint.Area();
  std::vector<ControlState> states;
  {
    // The states are copied under the lock so that Render works on one consistent snapshot without
    // holding lock_ while it draws.
    std::lock_guard<std::mutex> guard(lock_);
    states.reserve(controls_.size());
    for (const Control& c : controls_) states.push_back(c.state);
  }
  UniqueMemoryDc buffer(::CreateCompatibleDC(paint.Get()));
  {
    ScopedSelect select(buffer.Get(), backBuffer_.Get());
    // hot_ and pressed_ belong to the UI thread and are passed without the lock.
    Render(buffer.Get(), area, states, hot_, pressed_);
    ::BitBlt(paint.Get(), area.left, area.top, area.right - area.left, area.bottom - area.top, buffer.Get(),
             area.left, area.top, SRCCOPY);
  }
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
  // The black fill comes first, so the picture's transparent pixels come out black on the face.
  RECT all{0, 0, frame_.width, frame_.height};
  ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  frame_.background->Draw(dc, 0, 0);
  ::SetBkMode(dc, TRANSPARENT);

  // A part looks pressed only while the pointer is still over it; pressed with the pointer moved
  // away, it shows the hover look. A hot part shows hover only when nothing else is pressed.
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
        // A plain button without a disabled look keeps kLookDisabled, which DrawLook skips, so the
        // button is not drawn at all while disabled.
        int look = lookOf(part, s.disabled);
        // An image button without a disabled look keeps its normal one.
        if (look == kLookDisabled && (c.looks.size() <= kLookDisabled || !c.looks[kLookDisabled]))
          look = c.kind == Kind::ImageButton ? kLookNormal : kLookDisabled;
        DrawLook(dc, c.looks, look, s.left, s.top, s.opacity, s.width, s.height);
        break;
      }
      case Kind::CheckBox:
        // A ticked check box uses looks 4 to 7: ticked and hovered, for example, is 4 + 1 = 5.
        DrawLook(dc, c.looks, (s.ticked ? 4 : 0) + lookOf(part, s.disabled), s.left, s.top, s.opacity, s.width,
                 s.height);
        break;
      case Kind::Progress: {
        const int filled = FilledWidth(s);
        // Only the left `filled` pixels of the normal look are drawn, which crops the picture
        // rather than stretching it.
        if (filled > 0) DrawLook(dc, c.looks, kLookNormal, s.left, s.top, s.opacity, filled, s.height);
        break;
      }
      // Edit boxes are real child windows that paint themselves with the WM_CTLCOLOREDIT colours;
      // components draw nothing here.
      case Kind::Edit:
      case Kind::Component:
        break;
    }
  }

  // The frame's buttons are drawn last, over the controls, at full opacity, and are never
  // disabled.
  if (Meets(PartRect(kMinimise), area))
    DrawLook(dc, frame_.minimise, lookOf(kMinimise, false), frame_.minimisePlace.x, frame_.minimisePlace.y, 255);
  // After the buttons, the clip is removed so the next Render starts unclipped, and GdiFlush
  // completes the drawing before Paint's BitBlt reads the buffer.
  if (Meets(PartRect(kClose), area))
    DrawLook(dc, frame_.close, lookOf(kClose, false), frame_.closePlace.x, frame_.closePlace.y, 255);
  ::SelectClipRgn(dc, nullptr);
  ::GdiFlush();
}

}  // namespace skin
