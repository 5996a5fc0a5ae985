// The responsive pause: the calling thread waits on a one-shot timer in a kernel wait while it
// keeps dispatching its own window messages, so a window on that thread repaints and answers
// clicks during the pause. Messages never end the pause early.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>

// `unit`: 0 milliseconds, 1 seconds, 2 minutes, 3 hours; any other value is its own multiplier
// (10 means ten milliseconds). The given-flags are not consulted: an omitted value is 0. The due
// time, interval x multiplier x -10,000 in 100-nanosecond units, is relative when negative; zero
// and positive ones (exactly one of interval and multiplier negative: a negative pause) are
// taken as past, so the call returns at once. Always returns true.
bool DelayWithMessagePump(std::int32_t interval, bool intervalGiven, std::int32_t unit, bool unitGiven);

// The pause without a waitable timer, for when none can be created or set: the same due time,
// measured by the tick count, in kernel waits that still wake for messages and dispatch them.
void DelayWithoutTimer(std::int64_t dueTime);

// The install's pause between two of its steps: one second, the window kept responsive.
void PauseOneSecond();

// The same second, in which `prepare` runs once the window has painted what the step before it
// showed. For work that changes nothing the user sees and that nothing done during the pause
// can change, which then costs the install no time of its own. The work comes in pieces, each
// short: `prepare` is called again, with the window's waiting messages dispatched in between,
// until it returns false.
void PauseOneSecondPreparing(const std::function<bool()>& prepare);
// The same with work whose pieces are known beforehand: each runs in its turn.
void PauseOneSecondPreparing(std::initializer_list<void (*)()> pieces);

// Responsive pauses that keep to a schedule: PauseUntil(offset) pauses until `offset`
// milliseconds after the schedule was made. A run of short pauses (the progress bar's steps)
// then takes the time it names in all, however late each single wake-up comes; one that comes
// too late for the next step leaves that step no pause beyond a look at the messages.
class PauseSchedule {
 public:
  PauseSchedule();
  void PauseUntil(std::int64_t offsetMilliseconds);

 private:
  std::int64_t start_;
  std::int64_t frequency_;
};
