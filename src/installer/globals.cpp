#include "installer/globals.h"

Text g_installDir;
RegistryAccess* g_registry = nullptr;
HANDLE g_registryThread = nullptr;
