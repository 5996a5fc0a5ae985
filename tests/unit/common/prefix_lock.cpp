/*
 * Holds a named local mutex for the owner's lifetime; it is released only if it was taken.
 */
#include "common/prefix_lock.h"

PrefixLock::PrefixLock(const Text& name, DWORD timeoutMs)
    : mutex_(::CreateMutexA(nullptr, FALSE, ("Local\\TovaroTestLock-" + name).c_str())) {
  // If the mutex cannot be made, held_ stays false.
  if (!mutex_) return;
  DWORD r = ::WaitForSingleObject(mutex_.Get(), timeoutMs);
  held_ = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
}

PrefixLock::~PrefixLock() {
  if (held_) ::ReleaseMutex(mutex_.Get());
}
