#include "skinkit/path_box.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "base/wide_text.h"
#include "skinkit/skin_window.h"

namespace skin {
namespace {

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

void SubclassPathBox(HWND edit) {
  WNDPROC former =
      reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditProc)));
  if (!g_systemEditProc) g_systemEditProc = former;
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

}  // namespace skin
