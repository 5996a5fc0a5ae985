/* The sample tool's main program: records its start, then keeps running until something ends
 * it from outside (the setup terminates a running copy). It shows no window, so only the
 * process list tells that it runs. Its line: "started pid=<id>" TAB "cwd=..." TAB "exe=...". */
#include "sample_log.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
  (void)instance; (void)previous; (void)commandLine; (void)show;
  char head[32];
  snprintf(head, sizeof(head), "started pid=%lu\t", (unsigned long)GetCurrentProcessId());
  RecordStart("tovaro-sample-main.log", head);
  for (;;) Sleep(INFINITE);
}
