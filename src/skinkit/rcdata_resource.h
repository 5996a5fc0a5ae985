// Raw data that the program carries as a resource (RCDATA): the skin's pictures, the window
// layouts.
#pragma once

#include <windows.h>

#include <cstddef>

namespace skin {

// A resource's bytes, mapped with the module and valid as long as it stays loaded.
struct ResourceBytes {
  const void* data = nullptr;
  std::size_t size = 0;
};

// The RCDATA resource `name` of `module`; null data when it is missing or cannot be loaded.
ResourceBytes RcDataResource(HMODULE module, const char* name);

}  // namespace skin
