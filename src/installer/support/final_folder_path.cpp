/*
 * Finds where a path finally leads by opening it with no access requested and asking Windows for
 * the normalized final path of the open handle. The error of a failed open decides between nothing
 * there and an unknown place. LookUpFinalFolderPath opens the path and hands the handle to
 * FinalPathOfOpened, which a caller already holding a handle can use alone.
 */
#include "installer/support/final_folder_path.h"

#include <windows.h>

#include "base/call_text.h"
#include "base/handles.h"

namespace {

// The errors that say nothing is there to open. Any other failure (access denied, a sharing
// violation, a link that cannot be followed...) leaves the place unknown.
bool MeansNothingThere(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_DRIVE:
    case ERROR_NOT_READY:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return true;
    default:
      return false;
  }
}

}  // namespace

FinalFolderPath LookUpFinalFolderPath(const std::wstring& path) {
  FinalFolderPath result;
  if (path.empty()) {
    result.lookup = FolderLookup::kNothingThere;
    return result;
  }
  // No access and full sharing let the open go through while others hold the same object open.
  UniqueFileHandle opened(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!opened) {
    result.lookup = MeansNothingThere(::GetLastError()) ? FolderLookup::kNothingThere : FolderLookup::kUnknown;
    return result;
  }
  return FinalPathOfOpened(opened.Get());
}

FinalFolderPath FinalPathOfOpened(HANDLE opened) {
  FinalFolderPath result;
  result.path = WideCallText([opened](wchar_t* buffer, DWORD size) {
    return ::GetFinalPathNameByHandleW(opened, buffer, size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  });
  // WideCallText gives empty text when the call fails; something was opened, so the place is
  // unknown rather than absent.
  result.lookup = result.path.empty() ? FolderLookup::kUnknown : FolderLookup::kFound;
  return result;
}
