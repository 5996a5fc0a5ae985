/*
 * Finds, loads and locks an RCDATA resource of a module, and hands back its address and size, or
 * empty bytes when any of those steps fails.
 */
#include "skinkit/rcdata_resource.h"

namespace skin {

ResourceBytes RcDataResource(HMODULE module, const char* name) {
  HRSRC found = ::FindResourceA(module, name, MAKEINTRESOURCEA(10));  // RT_RCDATA
  if (!found) return {};
  HGLOBAL loaded = ::LoadResource(module, found);
  const void* data = loaded ? ::LockResource(loaded) : nullptr;
  if (!data) return {};
  return ResourceBytes{data, ::SizeofResource(module, found)};
}

}  // namespace skin
