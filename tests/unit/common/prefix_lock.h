// A lock shared by the test programs that run at once in the same Wine prefix, for state that
// several of them change for real (such as the uninstall entry's key): a named mutex, held by
// the owner for its lifetime.
#pragma once

#include <windows.h>

#include "base/handles.h"
#include "runtime/text.h"

class PrefixLock {
 public:
  // Waits up to `timeoutMs` for the lock; Held() tells whether it was taken. A holder that died
  // leaves the lock abandoned, which counts as taken.
  explicit PrefixLock(const Text& name, DWORD timeoutMs = 60000);
  ~PrefixLock();
  PrefixLock(const PrefixLock&) = delete;
  PrefixLock& operator=(const PrefixLock&) = delete;

  bool Held() const { return held_; }

 private:
  UniqueHandle mutex_;
  bool held_ = false;
};
