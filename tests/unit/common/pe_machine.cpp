/*
 * Reads the machine field from a file's PE header, and reports which architecture this test
 * program was built for and whether it runs as a 32-bit process on 64-bit Windows. Any file that
 * cannot be opened or read, or that is not a PE file, gives 0.
 */
#include "common/pe_machine.h"

#include <cstring>

#include "base/handles.h"

WORD PeMachine(const Text& path) {
  UniqueFileHandle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
  if (!file) return 0;
  unsigned char head[4096] = {};
  DWORD read = 0;
  // At least 0x40 bytes must be read so that the header offset stored at 0x3C lies inside the
  // buffer.
  if (!::ReadFile(file.Get(), head, sizeof head, &read, nullptr) || read < 0x40 || head[0] != 'M' || head[1] != 'Z') {
    return 0;
  }
  DWORD pe = 0;
  std::memcpy(&pe, head + 0x3C, sizeof pe);
  // The signature and the two-byte machine field need 6 bytes from `pe`, so `pe` may be at most
  // read - 6 (4090 for a full 4096-byte read); a header beyond the first 4 KB gives 0.
  if (pe > read - 6 || std::memcmp(head + pe, "PE\0\0", 4) != 0) return 0;
  WORD machine = 0;
  std::memcpy(&machine, head + pe + 4, sizeof machine);
  return machine;
}

WORD OwnMachine() {
  return sizeof(void*) == 4 ? IMAGE_FILE_MACHINE_I386 : IMAGE_FILE_MACHINE_AMD64;
}

bool RunsUnderWow64() {
  BOOL wow64 = FALSE;
  // A failed IsWow64Process call counts as not WOW64.
  return ::IsWow64Process(::GetCurrentProcess(), &wow64) && wow64;
}
