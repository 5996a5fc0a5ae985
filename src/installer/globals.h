// The process-wide state of the setup program. Each global exists once, starts empty and is
// written only where its comment says.
#pragma once

#include <windows.h>

#include <memory>

#include "base/handles.h"
#include "runtime/text.h"

class RegistryAccess;

// The install folder of this run: empty until the first install click that finds the path box
// not empty. Written only on the UI thread inside the install click, before the worker threads
// start; they only read it.
extern Text g_installDir;

// The one registry-access object, made by CreateGlobalObjects, destroyed by OnProgramExit.
extern UniqueObject<RegistryAccess> g_registry;

// The registry thread's end (an event set once the entry is written), set by StartRegistryThread on the UI thread before the update
// thread starts. The update thread's finish and the window's destruction wait on it; it is
// closed only when the process ends.
extern UniqueHandle g_registryThread;
