#include "installer/support/special_folders.h"

#include <windows.h>
#include <shlobj.h>

#include "runtime/shell.h"

Text SpecialFolderPath(std::optional<std::int32_t> kind) {
  std::int32_t k = kind.value_or(0);
  if (k == 0) k = kDesktopKind;
  // Kinds 1 to 11 are numbered, fetched and ended exactly as the run time's shell library does
  // it; only the Internet cache is this routine's own.
  if (k >= kDocumentsKind && k <= kTemporaryKind) return ShellSpecialFolder(k);
  return k == kInternetCacheKind ? ShellFolderOfCsidl(CSIDL_INTERNET_CACHE) : Text();
}
