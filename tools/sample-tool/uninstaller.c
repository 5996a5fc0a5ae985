/* The sample tool's uninstaller: records that it started and ends; it removes nothing.
 * Its line: "started" TAB "cwd=<current folder>" TAB "exe=<own file>". */
#include "sample_log.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
  (void)instance; (void)previous; (void)commandLine; (void)show;
  RecordStart("tovaro-sample-uninstall.log", "started\t");
  return 0;
}
