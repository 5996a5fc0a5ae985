/* The sample tool's launcher: records that it started and in which current folder, then ends.
 * Its line: "started cwd=<current folder>" TAB "exe=<own file>". */
#include "sample_log.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
  (void)instance; (void)previous; (void)commandLine; (void)show;
  RecordStart("tovaro-sample-launcher.log", "started ");
  return 0;
}
