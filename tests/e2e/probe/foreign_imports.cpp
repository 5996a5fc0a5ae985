// Imports what the setup must not: WinINet and the shell directly, and a library of its own on
// first call (delay-load). Never run; the build's import check reads it
// (tests/e2e/test_import_check.py).
#include <windows.h>
#include <shlwapi.h>
#include <wininet.h>

extern "C" void DelayedProbe();

int main(int argc, char**) {
  if (argc < 0) {  // never, but the compiler cannot tell: the imports stay
    ::InternetCloseHandle(nullptr);
    ::PathIsDirectoryA(nullptr);
    DelayedProbe();
  }
  return 0;
}
