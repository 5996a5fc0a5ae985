// A plain pop-up window of the calling thread, hidden until a test shows it, that notes when it
// is sent or posted the messages a test cares about (timer, paint and WM_APP-range messages), so
// that a test can tell whether and when a routine dispatched them. It has no caption, so no
// window manager is involved and Wine need not wait for one when it is hidden or destroyed.
// Needs a display under Wine.
#pragma once

#include <windows.h>

#include <chrono>
#include <vector>

class MessageWindow {
 public:
  using Clock = std::chrono::steady_clock;
  struct Seen {
    UINT message;
    WPARAM wParam;
    Clock::time_point at;
  };

  MessageWindow();
  ~MessageWindow();
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;

  HWND Handle() const { return hwnd_; }
  // Messages noted so far, in the order the window procedure ran for them.
  const std::vector<Seen>& SeenMessages() const { return seen_; }
  // How many of `message` were noted.
  int Count(UINT message) const;

 private:
  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  HWND hwnd_ = nullptr;
  std::vector<Seen> seen_;
};
