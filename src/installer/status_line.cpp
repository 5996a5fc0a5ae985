#include "installer/status_line.h"

#include "installer/setup_window_ids.h"
#include "runtime/window.h"

void ShowStatus(const Text& status) { RtWriteProperty(SetupWindow, StatusLabel, kPropLabelTitle, status); }
