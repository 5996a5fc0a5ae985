// SkinKit's window: a frame without a system border whose face is a skin picture, with its
// minimise and close buttons, and the skinned controls drawn on it.
//
// The face is an ordinary (non-layered) window, clipped to the opaque part of the background
// picture, so real child windows (the edit box is a real EDIT control) show and work on every
// Windows. The picture's fading shadow margin is drawn by a second, layered window that stays
// right behind the face wherever it goes.
//
// Buttons, labels, check boxes and the progress bar are drawn by the face itself, over the
// background, so that their transparency and opacity come out right.
//
// Control state can be read and changed from any thread: a change takes effect at once under
// the window's lock; the redraw (and, for the edit box, the update of the real control) is
// carried out by the UI thread with its next messages, which a worker thread only ever posts
// to, never sends to.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/handles.h"
#include "skinkit/skin_image.h"

namespace skin {

enum class Kind { Label, Button, ImageButton, CheckBox, Progress, Edit, Component };

// A control's looks by state: normal, mouse-over, pressed, disabled. A check box has eight:
// the four unticked ones, then the four ticked ones. A null look draws nothing.
using Looks = std::vector<std::shared_ptr<const Image>>;
enum Look : int { kLookNormal = 0, kLookHover = 1, kLookPressed = 2, kLookDisabled = 3 };

// Everything about a control that can change while the window runs. Texts are in the ANSI code page.
struct ControlState {
  int left = 0, top = 0, width = 0, height = 0;
  std::string tag;
  bool visible = true;
  bool disabled = false;
  int pointer = 0;  // 0: the control's usual pointer; else one of the system's pointers
  std::string text;  // label title, edit content, button title (buttons draw none)
  COLORREF textColour = RGB(0, 0, 0);
  BYTE opacity = 255;
  bool ticked = false;
  int position = 0, minimum = 0, maximum = 100;
};

struct ControlSpec {
  Kind kind = Kind::Label;
  ControlState state;
  Looks looks;
  std::string fontFace;  // in the ANSI code page
  int fontSize = 12;     // character height in pixels
};

struct FrameSpec {
  std::string title;  // in the ANSI code page
  int width = 0, height = 0;
  std::shared_ptr<const Image> background;
  std::shared_ptr<const Image> extra;  // kept with the frame; not drawn
  Looks minimise, close;               // normal, mouse-over, pressed, disabled
  POINT minimisePlace{0, 0}, closePlace{0, 0};
  SIZE buttonSize{50, 35};
};

// A control's events, by the numbers the window layout binds routines to.
enum ControlEventNumber : int {
  kEventClick = 0,               // buttons, image buttons, check boxes
  kEventLeftButtonReleased = 5,  // labels
};

// What the window tells its owner. Every call comes on the UI thread.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  // A control's event. kEventLeftButtonReleased passes the pointer position (x in the low word,
  // y in the high word) and the index of the control on which the button went down (-1 for
  // none); kEventClick passes nothing.
  virtual void ControlEvent(int control, int event, std::int32_t arg1, std::int32_t arg2) = 0;
  // A close was asked for (close button, Alt+F4, WM_CLOSE). True lets the window be destroyed.
  virtual bool CloseRequested() = 0;
  // The window is being destroyed (its children still exist).
  virtual void Destroying() = 0;
  // The window is gone.
  virtual void Destroyed() = 0;
};

class Window {
 public:
  // Creates the (hidden) window and its controls on the calling thread, which becomes the
  // window's UI thread. Null when the window cannot be made.
  static std::unique_ptr<Window> Create(const FrameSpec& frame, const std::vector<ControlSpec>& controls,
                                        WindowEvents* events);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Shows the window centred on the primary screen and activates it.
  void ShowCentred();
  // Asks the window to close (as its close button does); safe from any thread.
  void RequestClose();

  HWND Handle() const;
  bool Alive() const;
  DWORD UiThread() const { return uiThread_; }
  int ControlCount() const { return static_cast<int>(controls_.size()); }
  Kind KindOf(int control) const { return controls_[static_cast<std::size_t>(control)].kind; }
  // The real child window of an edit box (null for every other kind).
  HWND ChildOf(int control) const;

  // Any thread.
  ControlState Read(int control) const;
  void Update(int control, const std::function<void(ControlState&)>& change);

 private:
  struct Control {
    Kind kind;
    ControlState state;
    Looks looks;
    HFONT font = nullptr;
    UniqueWindow child;  // the edit box's EDIT control
    bool childTextPending = false;
    bool childSyncPending = false;
  };
  enum Part : int { kNone = -1, kMinimise = -2, kClose = -3 };

  Window() = default;
  // The steps of Create, in order (skin_window.cpp, with the window's lifetime).
  static bool RegisterClasses();
  bool CreateShadow();
  bool CreateFace();
  void CreateControls(const std::vector<ControlSpec>& controls);
  bool CreateEditBoxes();
  void PlaceShadow();

  // The procedures and the mouse (window_procedure.cpp).
  static LRESULT CALLBACK FaceProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK ShadowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  int HitTest(POINT point) const;
  bool Clickable(int part) const;
  RECT PartRect(int part) const;
  void InvalidatePart(int part);
  void OnMouseUp(POINT point);
  HCURSOR PointerAt(POINT point) const;

  // Painting (window_painting.cpp).
  void Paint();
  // Draws the part `area` of the window into the back buffer selected into `dc`.
  void Render(HDC dc, const RECT& area, const std::vector<ControlState>& states, int hot, int pressed);
  void DrawLook(HDC dc, const Looks& looks, int look, int x, int y, BYTE opacity, int width = -1,
                int height = -1) const;

  // Changes handed over by other threads (control_changes.cpp).
  bool OnUiThread() const { return ::GetCurrentThreadId() == uiThread_; }
  void SyncChildren();

  // The path box's real EDIT control (path_box.cpp).
  void PlaceChild(Control& control, const ControlState& state);
  void OnEditChanged(int control);

  FrameSpec frame_;
  std::vector<Control> controls_;  // fixed after Create; each control's state under lock_
  WindowEvents* events_ = nullptr;
  DWORD uiThread_ = 0;
  UniqueWindow face_;
  std::atomic<HWND> liveFace_{nullptr};  // face_'s handle for other threads; null once it is gone
  UniqueWindow shadow_;
  UniqueBitmap backBuffer_;
  UniqueBrush editBrush_;
  COLORREF editBackground_ = RGB(255, 255, 255);
  std::vector<UniqueFont> fonts_;

  mutable std::mutex lock_;
  RECT dirty_{0, 0, 0, 0};   // to redraw, gathered from other threads' changes (under lock_)
  bool syncPosted_ = false;  // a sync message is on its way (under lock_)

  // UI thread only.
  int hot_ = kNone;
  int pressed_ = kNone;
  bool tracking_ = false;
};

}  // namespace skin
