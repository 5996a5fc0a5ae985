#include "installer/refuse_install_folder.h"

#include <windows.h>

#include "runtime/window.h"

// The click ends after this without an install: a later click may start again.
void RefuseInstallFolder() { RtMessageBox("所写目录格式错误，请重新选择目录!", MB_OK | MB_ICONERROR); }
