/*
 * Registers the face and shadow window classes and builds a Window in a fixed order: back buffer,
 * shadow, face, the control records, then the EDIT children that need the face as their parent.
 * The face procedure receives this Window as its creation parameter and stores the handle in
 * face_, which CreateFace then checks. liveFace_ mirrors that handle atomically so that other
 * threads can post to the face; it is cleared when the face goes away. PlaceShadow keeps the
 * layered shadow at the face's position, directly behind it in Z order.
 */
#include "skinkit/skin_window.h"

#include "base/wide_text.h"
#include "skinkit/face_region.h"
#include "skinkit/path_box.h"

namespace skin {
namespace {

constexpr wchar_t kFaceClass[] = L"SkinKitFace";
constexpr wchar_t kShadowClass[] = L"SkinKitShadow";

HINSTANCE Instance() { return ::GetModuleHandleW(nullptr); }

}  // namespace

bool Window::RegisterClasses() {
  // Registration runs once per process. The static keeps the first result, so a failed
  // registration is never retried and every later Create fails as well.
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
  // A frame without a background or with a non-positive size is refused, since the shadow, the
  // face's region and every paint draw that picture at that size.
  if (!RegisterClasses() || !frame.background || frame.width <= 0 || frame.height <= 0) return nullptr;

  std::unique_ptr<Window> window(new Window());
  window->frame_ = frame;
  window->events_ = events;
  window->uiThread_ = ::GetCurrentThreadId();

  void* bits = nullptr;
  // The back buffer has the frame's size; Render draws into it and Paint copies the invalid part
  // to the screen.
  window->backBuffer_.Reset(CreateDib(frame.width, frame.height, &bits));
  // Each early return destroys the half-made Window, and its destructor tears down whatever parts
  // already exist.
  if (!window->backBuffer_) return nullptr;
  if (!window->CreateShadow() || !window->CreateFace()) return nullptr;
  // CreateControls must come before CreateEditBoxes, which walks the records it made and uses
  // their fonts.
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
  // The screen DC is both the destination DC that UpdateLayeredWindow needs and the reference for
  // the memory DC that holds the picture.
  UniqueWindowDc screen(nullptr);
  UniqueMemoryDc source(::CreateCompatibleDC(screen.Get()));
  {
    ScopedSelect select(source.Get(), frame_.background->Bitmap());
    POINT origin{0, 0};
    SIZE size{frame_.width, frame_.height};
    // The shadow is given the picture and its per-pixel alpha just once; later control changes are
    // painted on the face only.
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
  // FaceProc has already put the handle into face_ during WM_NCCREATE; if the two differ, the face
  // is treated as not made.
  if (!face || face_.Get() != face) return false;
  // liveFace_ is published only after the face was created and bound to this object.
  liveFace_ = face;
  // The window owns the region once the call succeeds; a region it refused is freed here.
  UniqueRegion region = FaceRegion(*frame_.background);
  // FALSE skips a redraw, since the face is not shown yet.
  if (::SetWindowRgn(face_.Get(), region.Get(), FALSE)) region.Release();
  return true;
}

// The controls' records, with one font per face and size for the kinds that write text.
void Window::CreateControls(const std::vector<ControlSpec>& controls) {
  struct FontKey {
    std::string face;
    int size;
    HFONT font;
  };
  // madeFonts caches fonts by face name and size for this call only, so controls with the same
  // pair share one font. fonts_ owns the handles for the window's lifetime.
  std::vector<FontKey> madeFonts;
  auto fontFor = [&](const ControlSpec& desc) -> HFONT {
    for (const FontKey& key : madeFonts)
      if (key.face == desc.fontFace && key.size == desc.fontSize) return key.font;
    // A negative height asks for a character height in pixels, matching fontSize. GB2312_CHARSET
    // asks for the Simplified Chinese character set.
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
    // Only labels, edit boxes and check boxes write text, so only they get a font; every other
    // kind keeps a null font.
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
    // The picture's colour at the box's centre, 0xAARRGGBB, becomes a COLORREF: 0xFF336699 gives
    // RGB(0x33, 0x66, 0x99). editBackground_ and editBrush_ are shared, so when there are several
    // boxes the last one's colour serves all of them.
    std::uint32_t below = frame_.background->PixelAt(s.left + s.width / 2, s.top + s.height / 2);
    editBackground_ = RGB((below >> 16) & 0xFF, (below >> 8) & 0xFF, below & 0xFF);
    editBrush_.Reset(::CreateSolidBrush(editBackground_));
    // The child's id is kFirstChildId plus the control's index, which WM_COMMAND turns back into
    // the index. The box is created hidden and with zero size, and PlaceChild is then called with
    // its state.
    control.child.Reset(::CreateWindowExW(0, L"EDIT", AnsiToWide(s.text).c_str(),
                                          WS_CHILD | ES_AUTOHSCROLL | ES_LEFT, 0, 0, 0, 0, face_.Get(),
                                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstChildId + i)),
                                          Instance(), nullptr));
    // If a child fails, Create fails; the children already made are destroyed along with the face
    // when the half-made window is torn down.
    if (!control.child) return false;
    SubclassPathBox(control.child.Get());
    ::SendMessageW(control.child.Get(), WM_SETFONT, reinterpret_cast<WPARAM>(control.font), FALSE);
    ::SendMessageW(control.child.Get(), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(2, 2));
    PlaceChild(control, control.state);
  }
  return true;
}

Window::~Window() {
  // Destroying the face while this object goes away must not call back into it or its owner.
  events_ = nullptr;
  // Clearing GWLP_USERDATA makes FaceProc hand the destroy messages to DefWindowProc instead of
  // this object.
  if (face_) {
    ::SetWindowLongPtrW(face_.Get(), GWLP_USERDATA, 0);
    liveFace_ = nullptr;
    face_.Reset();
  }
  for (Control& c : controls_) c.child.Release();  // gone with their parent
}

HWND Window::Handle() const { return liveFace_.load(); }

bool Window::Alive() const { return liveFace_.load() != nullptr; }

// There is no bounds check: `control` must lie in [0, ControlCount()).
HWND Window::ChildOf(int control) const { return controls_[static_cast<std::size_t>(control)].child.Get(); }

void Window::ShowCentred() {
  if (!face_) return;
  // The frame is centred on the primary screen. For example, a 1920-pixel screen and a 400-pixel
  // frame give x = 760; a frame larger than the screen gets a negative origin.
  const int x = (::GetSystemMetrics(SM_CXSCREEN) - frame_.width) / 2;
  const int y = (::GetSystemMetrics(SM_CYSCREEN) - frame_.height) / 2;
  ::SetWindowPos(face_.Get(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ::ShowWindow(shadow_.Get(), SW_SHOWNOACTIVATE);
  ::ShowWindow(face_.Get(), SW_SHOW);
  ::SetForegroundWindow(face_.Get());
  // Called after the face is shown, so it sees the face visible, shows the shadow and puts it
  // behind the face.
  PlaceShadow();
  ::UpdateWindow(face_.Get());
}

void Window::RequestClose() {
  // Reads liveFace_ rather than face_ so that it works from any thread, and posts instead of
  // sending so that a caller never waits for the UI thread; once the face is gone it does nothing.
  HWND face = liveFace_.load();
  if (face) ::PostMessageW(face, WM_CLOSE, 0, 0);
}

void Window::PlaceShadow() {
  if (!face_ || !shadow_) return;
  RECT r;
  ::GetWindowRect(face_.Get(), &r);
  // The shadow is hidden while the face is hidden or minimised. Inserting it after the face keeps
  // it directly behind the face in Z order.
  const bool shown = ::IsWindowVisible(face_.Get()) && !::IsIconic(face_.Get());
  ::SetWindowPos(shadow_.Get(), face_.Get(), r.left, r.top, 0, 0,
                 SWP_NOSIZE | SWP_NOACTIVATE | (shown ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

}  // namespace skin
