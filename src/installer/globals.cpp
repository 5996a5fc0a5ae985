#include "installer/globals.h"

#include "installer/support/registry_access.h"  // the owner deletes it here

Text g_installDir;
UniqueObject<RegistryAccess> g_registry;
UniqueHandle g_registryThread;
