// Measures the private memory that Wine keeps for the program's own threads, which the install's
// memory figure holds whatever the program does: the install has two threads besides the
// window's, the thread pool's worker that writes the uninstall entry and then runs the update
// check's requests, and the update check's thread. Two are started here the same way
// (ThreadStart), the first ended before the second starts (under Wine an ended thread's memory
// stays until another thread ends, as a running one's would), and the private bytes
// committed are counted (as the memory probe counts them) before the first and while the second
// runs:
//   thread_memory held_bytes=X threads=2
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "base/handles.h"
#include "runtime/thread.h"

namespace {

std::uint64_t PrivateCommitted() {
  std::uint64_t total = 0;
  std::uintptr_t at = 0;
  MEMORY_BASIC_INFORMATION region{};
  while (::VirtualQuery(reinterpret_cast<void*>(at), &region, sizeof region) == sizeof region) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
    const std::uintptr_t next = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize;
    if (next <= at) break;
    at = next;
  }
  return total;
}

HANDLE g_release = nullptr;

DWORD WINAPI Ends(LPVOID) { return 0; }

DWORD WINAPI Waits(LPVOID) {
  ::WaitForSingleObject(g_release, INFINITE);
  return 0;
}

}  // namespace

int main() {
  UniqueHandle release(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
  g_release = release.Get();
  const std::uint64_t before = PrivateCommitted();

  HANDLE first = nullptr;
  if (!ThreadStart(Ends, nullptr, &first)) return 1;
  UniqueHandle firstOwner(first);
  ::WaitForSingleObject(first, INFINITE);

  HANDLE second = nullptr;
  if (!ThreadStart(Waits, nullptr, &second)) return 1;
  UniqueHandle secondOwner(second);
  ::Sleep(200);  // the thread is up and waiting
  const std::uint64_t held = PrivateCommitted() - before;
  ::SetEvent(g_release);
  ::WaitForSingleObject(second, INFINITE);

  std::printf("thread_memory held_bytes=%llu threads=2\n", static_cast<unsigned long long>(held));
  return 0;
}
