// Where a path really leads: the final path Windows reports for the folder it opens, after
// every junction, symbolic link, mount point, short name and device alias.
#pragma once

#include <windows.h>

#include <string>

enum class FolderLookup {
  kNothingThere,  // no file or folder answers to the path
  kFound,         // opened: the final path is known
  kUnknown,       // something answers to the path, but it could not be opened or its final
                  // path could not be read
};

struct FinalFolderPath {
  FolderLookup lookup = FolderLookup::kUnknown;
  std::wstring path;  // as Windows gives it: \\?\C:\Windows, \\?\UNC\server\share\folder
};

// Opens `path` with backup semantics (as folders must be opened), sharing everything and asking
// for no access, and reads its final path with DOS drive letters.
FinalFolderPath LookUpFinalFolderPath(const std::wstring& path);

// The final path of what `opened` holds open (kFound or kUnknown).
FinalFolderPath FinalPathOfOpened(HANDLE opened);
