// Libraries come from the system folder only. The setup runs elevated, usually from a Downloads
// folder where anyone may have left a file of a library's name; neither that folder nor the
// current one may lend the process code.
#pragma once

#include <windows.h>

#include <string>

#include "base/handles.h"

// Narrows where the process looks for libraries loaded by name to the system folder. It must
// run before anything loads a library. Where the system cannot narrow it that far, at least the
// current folder is taken out of the search.
void RestrictLibrarySearch();

// Loads, from the system folder by their full paths, the libraries that system libraries load
// later by their bare names (window themes, imaging codecs, CryptoAPI's provider and the like):
// a later load by name finds the library loaded already. Windows keeps such loads to the system
// folder once the search is restricted; Wine, and Windows without the restriction, would look
// beside the program first. Called right after RestrictLibrarySearch, before anything else.
void LoadLaterLibrariesFromSystemFolder();

// "<system folder>\name"; empty when the system folder is unknown. A 32-bit program on 64-bit
// Windows is shown its own 32-bit libraries under that name.
std::wstring SystemFolderFile(const wchar_t* name);

// A library loaded from the system folder by its full path, freed with the object. What the
// library itself loads is looked for in the system folder first.
class SystemLibrary {
 public:
  explicit SystemLibrary(const wchar_t* name);

  bool Loaded() const { return module_.Valid(); }

  // The entry point as the function pointer type F, which names its calling convention
  // (WINAPI); null when the library did not load or has no such entry.
  template <typename F>
  F Entry(const char* name) const {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(Procedure(name)));
  }

  // Calls the entry point of type F with the arguments. Where it cannot be had, the call fails
  // as the function itself reports failure: `failure` is returned and the last error is
  // ERROR_PROC_NOT_FOUND.
  template <typename F, typename R, typename... Args>
  R Call(R failure, const char* name, Args... args) const {
    const F entry = Entry<F>(name);
    if (!entry) {
      ::SetLastError(ERROR_PROC_NOT_FOUND);
      return failure;
    }
    return entry(args...);
  }

 private:
  FARPROC Procedure(const char* name) const;

  UniqueModule module_;
};
