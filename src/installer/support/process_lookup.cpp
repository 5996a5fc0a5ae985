#include "installer/support/process_lookup.h"

#include <tlhelp32.h>

#include "base/handles.h"

DWORD FindProcessIdByName(const Text& name, bool caseSensitive) {
  // An empty name names no program. A process that is starting or ending can show an empty
  // name in the snapshot, and it must never be taken for the one asked for.
  if (name.empty()) return 0;
  UniqueFileHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return 0;

  const Text wanted = caseSensitive ? name : TextToLower(name);
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32First(snapshot.Get(), &entry); more;
       more = ::Process32Next(snapshot.Get(), &entry)) {
    entry.szExeFile[MAX_PATH - 1] = '\0';
    Text exeName(entry.szExeFile);
    if (!caseSensitive) exeName = TextToLower(exeName);
    if (exeName == wanted) return entry.th32ProcessID;
  }
  return 0;
}
