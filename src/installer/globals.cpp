#include "installer/globals.h"

Text g_installDir;
RegistryAccess* g_registry = nullptr;
UniqueHandle g_registryThread;
