/*
 * Registers a window class whose procedure stores the MessageWindow pointer, passed as
 * CreateWindowExA's last argument, in GWLP_USERDATA at WM_NCCREATE, and reads it back on every
 * message to note timer, paint and WM_APP-range messages with their wParam and time. Every message
 * then goes on to DefWindowProcA.
 */
#include "common/message_window.h"

namespace {
const char kClassName[] = "SetupTestMessageWindow";
}

MessageWindow::MessageWindow() {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = &MessageWindow::Procedure;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = kClassName;
  RegisterClassA(&windowClass);  // a second registration fails harmlessly
  hwnd_ = CreateWindowExA(WS_EX_TOOLWINDOW, kClassName, "", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr,
                          GetModuleHandleA(nullptr), this);
}

MessageWindow::~MessageWindow() {
  if (hwnd_) DestroyWindow(hwnd_);
}

int MessageWindow::Count(UINT message) const {
  int count = 0;
  for (const Seen& s : seen_) count += s.message == message ? 1 : 0;
  return count;
}

LRESULT CALLBACK MessageWindow::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  // Messages that come before WM_NCCREATE find no pointer and are not noted.
  auto* self = reinterpret_cast<MessageWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (self && (message == WM_TIMER || message == WM_PAINT || message >= WM_APP)) {
    self->seen_.push_back({message, wParam, Clock::now()});
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}
