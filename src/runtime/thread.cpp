#include "runtime/thread.h"

#include "base/handles.h"

namespace {

// The program's threads send a request, write the registry, hash and extract in pieces: a
// fraction of the 2 MiB that the program's header names for every thread is plenty, and a
// smaller reservation keeps what the install holds small (Wine commits a stack whole).
constexpr SIZE_T kStackReservation = 256 * 1024;

}  // namespace

int ThreadStart(RtThreadRoutine routine, LPVOID parameter, HANDLE* handleVariable) {
  UniqueHandle thread(
      ::CreateThread(nullptr, kStackReservation, routine, parameter, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
  if (!thread) return 0;
  // The caller that asks for the handle owns it from here on; otherwise it goes at once, and
  // the thread runs on by itself.
  if (handleVariable) *handleVariable = thread.Release();
  return 1;
}
