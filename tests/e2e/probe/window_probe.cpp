// Tells what Windows itself knows about a top-level window that the X display cannot show
// (without a window manager, a minimised window stays on the X screen): one line of
// name=value pairs, e.g. "found=1 iconic=1 visible=1 enabled=1 left=... top=... right=... bottom=...
// edit=...", where edit is the text of the window's first EDIT control as hex of its UTF-8 bytes.
// Usage: window_probe.exe TITLE
//        window_probe.exe --desktop   makes a hidden window, says "desktop=1" if it could, and
//                                     stays until it is ended: the first window of a Wine session
//                                     starts the desktop process, which ends once no program of
//                                     the session is left.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>

int main() {
  int argc = 0;
  LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (!argv || argc < 2) {
    std::printf("usage: window_probe TITLE | --desktop\n");
    return 2;
  }
  if (::lstrcmpW(argv[1], L"--desktop") == 0) {
    ::LocalFree(argv);
    HWND made = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    std::printf("desktop=%d\n", made ? 1 : 0);
    std::fflush(stdout);
    if (!made) return 3;
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) ::DispatchMessageW(&message);
    return 0;
  }
  HWND window = ::FindWindowW(nullptr, argv[1]);
  ::LocalFree(argv);
  if (!window) {
    std::printf("found=0\n");
    return 1;
  }
  RECT r{};
  ::GetWindowRect(window, &r);
  std::printf("found=1 iconic=%d visible=%d enabled=%d left=%ld top=%ld right=%ld bottom=%ld edit=",
              ::IsIconic(window) ? 1 : 0, ::IsWindowVisible(window) ? 1 : 0,
              ::IsWindowEnabled(window) ? 1 : 0, r.left, r.top, r.right, r.bottom);
  if (HWND edit = ::FindWindowExW(window, nullptr, L"EDIT", nullptr)) {
    wchar_t text[1024] = {};
    ::SendMessageTimeoutW(edit, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, nullptr);
    char utf8[4096] = {};
    int n = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof(utf8), nullptr, nullptr);
    for (int i = 0; i + 1 < n; ++i) std::printf("%02x", static_cast<unsigned char>(utf8[i]));
  }
  std::printf("\n");
  return 0;
}
