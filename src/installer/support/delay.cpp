#include "installer/support/delay.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "base/handles.h"
#include "installer/support/truncate_to_int64.h"
#include "runtime/process_events.h"

namespace {

// Every kind of input and posted, sent, timer and paint message; raw input is not among them.
constexpr DWORD kWakeMask = QS_KEY | QS_MOUSEMOVE | QS_MOUSEBUTTON | QS_POSTMESSAGE | QS_TIMER |
                            QS_PAINT | QS_SENDMESSAGE | QS_HOTKEY;
static_assert(kWakeMask == 0xFF, "the pause wakes for exactly the classic queue states");

double Multiplier(std::int32_t unit) {
  switch (unit) {
    case 0: return 1.0;
    case 1: return 1000.0;
    case 2: return 60000.0;
    case 3: return 3600000.0;
    default: return static_cast<double>(unit);
  }
}

// Relative due times are negative, in 100-nanosecond units. A product outside the 64-bit range
// is pinned to its end instead of wrapping, so an absurd pause stays absurdly long (or past).
std::int64_t DueTime(std::int32_t interval, std::int32_t unit) {
  return TruncateToInt64(static_cast<double>(interval) * Multiplier(unit) * -10000.0);
}

}  // namespace

void DelayWithoutTimer(std::int64_t dueTime) {
  if (dueTime >= 0) return;  // zero or an absolute time: already past
  // Round up so the pause is never shorter than asked.
  std::uint64_t total = (static_cast<std::uint64_t>(-(dueTime + 1)) + 1 + 9999) / 10000;
  // The tick count moves in whole milliseconds, so one more tick keeps the pause from ending
  // a fraction early when the start fell late in a tick.
  total += 1;
  const std::uint64_t start = GetTickCount64();
  for (;;) {
    std::uint64_t elapsed = GetTickCount64() - start;
    if (elapsed >= total) return;
    DWORD timeout = static_cast<DWORD>(std::min<std::uint64_t>(total - elapsed, INFINITE - 1));
    DWORD result = MsgWaitForMultipleObjects(0, nullptr, FALSE, timeout, kWakeMask);
    if (result == WAIT_TIMEOUT) continue;  // the loop head decides whether the time is up
    if (result == WAIT_FAILED) {
      Sleep(std::min<DWORD>(timeout, 10));  // never spin, even if the wait itself breaks
      continue;
    }
    RtProcessEvents();
  }
}

bool DelayWithMessagePump(std::int32_t interval, bool /*intervalGiven*/, std::int32_t unit, bool /*unitGiven*/) {
  const std::int64_t dueTime = DueTime(interval, unit);

  UniqueHandle timer(CreateWaitableTimerA(nullptr, FALSE, nullptr));
  LARGE_INTEGER due;
  // A positive due time would be read as an absolute date; from a large enough negative pause
  // that date lies in the future and the thread would hang for years. Zero is equally past.
  due.QuadPart = std::min<std::int64_t>(dueTime, 0);
  if (!timer || !SetWaitableTimer(timer.Get(), &due, 0, nullptr, nullptr, FALSE)) {
    DelayWithoutTimer(dueTime);
    return true;
  }

  const std::uint64_t start = GetTickCount64();
  HANDLE handles[1] = {timer.Get()};
  for (;;) {
    DWORD result = MsgWaitForMultipleObjects(1, handles, FALSE, INFINITE, kWakeMask);
    if (result == WAIT_OBJECT_0) break;
    if (result == WAIT_FAILED) {
      // A wait that cannot be made any more must not spin: finish the rest of the pause without
      // the timer.
      std::int64_t spent = static_cast<std::int64_t>(GetTickCount64() - start) * 10000;
      DelayWithoutTimer(dueTime < 0 ? std::min<std::int64_t>(dueTime + spent, 0) : 0);
      break;
    }
    RtProcessEvents();
  }
  return true;
}

void PauseOneSecond() { DelayWithMessagePump(1000, true, 0, false); }

namespace {

std::int64_t PerformanceCounter() {
  LARGE_INTEGER now{};
  ::QueryPerformanceCounter(&now);
  return now.QuadPart;
}

std::int64_t PerformanceFrequency() {
  LARGE_INTEGER frequency{};
  // Never fails on the systems the setup runs on; 1 keeps the arithmetic defined regardless.
  return ::QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0 ? frequency.QuadPart : 1;
}

}  // namespace

void PauseOneSecondPreparing(const std::function<bool()>& prepare) {
  PauseSchedule pause;
  RtProcessEvents();
  while (prepare()) RtProcessEvents();
  pause.PauseUntil(1000);
}

void PauseOneSecondPreparing(std::initializer_list<void (*)()> pieces) {
  auto next = pieces.begin();
  PauseOneSecondPreparing([&next, &pieces] {
    if (next != pieces.end()) (*next++)();
    return next != pieces.end();
  });
}

PauseSchedule::PauseSchedule() : start_(PerformanceCounter()), frequency_(PerformanceFrequency()) {}

void PauseSchedule::PauseUntil(std::int64_t offsetMilliseconds) {
  const std::int64_t elapsed = (PerformanceCounter() - start_) * 1000 / frequency_;
  const std::int64_t remaining = std::max<std::int64_t>(offsetMilliseconds - elapsed, 0);
  DelayWithMessagePump(static_cast<std::int32_t>(std::min<std::int64_t>(remaining, INT32_MAX)), true, 0, false);
}
