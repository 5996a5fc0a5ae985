// Tells what Windows itself knows about a top-level window that the X display cannot show
// (without a window manager, a minimised window stays on the X screen): one line of
// name=value pairs, e.g. "found=1 iconic=1 visible=1 enabled=1 left=... top=... right=... bottom=...".
// Usage: window_probe.exe TITLE
#include <windows.h>
#include <shellapi.h>

#include <cstdio>

int main() {
  int argc = 0;
  LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (!argv || argc < 2) {
    std::printf("usage: window_probe TITLE\n");
    return 2;
  }
  HWND window = ::FindWindowW(nullptr, argv[1]);
  ::LocalFree(argv);
  if (!window) {
    std::printf("found=0\n");
    return 1;
  }
  RECT r{};
  ::GetWindowRect(window, &r);
  std::printf("found=1 iconic=%d visible=%d enabled=%d left=%ld top=%ld right=%ld bottom=%ld\n",
              ::IsIconic(window) ? 1 : 0, ::IsWindowVisible(window) ? 1 : 0,
              ::IsWindowEnabled(window) ? 1 : 0, r.left, r.top, r.right, r.bottom);
  return 0;
}
