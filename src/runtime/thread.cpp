#include "runtime/thread.h"

#include "base/handles.h"

int ThreadStart(RtThreadRoutine routine, LPVOID parameter, HANDLE* handleVariable) {
  UniqueHandle thread(::CreateThread(nullptr, 0, routine, parameter, 0, nullptr));
  if (!thread) return 0;
  // The caller that asks for the handle owns it from here on; otherwise it goes at once, and
  // the thread runs on by itself.
  if (handleVariable) *handleVariable = thread.Release();
  return 1;
}
