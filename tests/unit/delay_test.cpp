#include "installer/support/delay.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "common/message_window.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Upper bounds sit just below the shortest wrong pause they must tell apart (a second taken twice,
// a unit read as seconds), not near the right one: a loaded machine, or the 32-bit build under
// emulation, wakes a pause late by up to half a second.
constexpr double kSecondAtMost = 1900.0;
constexpr double kAtOnceAtMost = 500.0;

double TimedDelay(std::int32_t interval, std::int32_t unit) {
  Clock::time_point start = Clock::now();
  EXPECT_TRUE(DelayWithMessagePump(interval, true, unit, true));
  return MillisecondsSince(start);
}

double ThreadCpuMilliseconds() {
  FILETIME creation, exit, kernel, user;
  GetThreadTimes(GetCurrentThread(), &creation, &exit, &kernel, &user);
  auto value = [](const FILETIME& t) { return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  return static_cast<double>(value(kernel) + value(user)) / 10000.0;
}

TEST(DelayWithMessagePump, PausesForTheIntervalInMilliseconds) {
  double elapsed = TimedDelay(1000, 0);
  EXPECT_GE(elapsed, 1000.0);
  EXPECT_LT(elapsed, kSecondAtMost);
}

TEST(DelayWithMessagePump, UnitOneCountsSeconds) {
  double elapsed = TimedDelay(1, 1);
  EXPECT_GE(elapsed, 1000.0);
  EXPECT_LT(elapsed, kSecondAtMost);
}

TEST(DelayWithMessagePump, AnyOtherUnitIsItsOwnMultiplier) {
  double elapsed = TimedDelay(5, 10);
  EXPECT_GE(elapsed, 50.0);
  EXPECT_LT(elapsed, 1000.0);  // not 5 s
}

TEST(DelayWithMessagePump, PastDueTimesReturnAtOnce) {
  struct Case { std::int32_t interval, unit; };
  const Case cases[] = {
      {0, 0}, {0, 3},
      {-5, 0}, {5, -1},             // exactly one negative factor: a positive due time
      {-5000, 3},                   // positive due times that would name a future date
      {INT32_MIN, 3}, {INT32_MAX, INT32_MIN},  // beyond the 64-bit range
  };
  for (const Case& c : cases) {
    EXPECT_LT(TimedDelay(c.interval, c.unit), kAtOnceAtMost) << c.interval << " x unit " << c.unit;
  }
}

TEST(DelayWithMessagePump, OmittedValuesCountAsZero) {
  Clock::time_point start = Clock::now();
  EXPECT_TRUE(DelayWithMessagePump(0, false, 0, false));
  EXPECT_LT(MillisecondsSince(start), kAtOnceAtMost);
}

TEST(DelayWithMessagePump, DispatchesMessagesWithoutEndingEarly) {
  MessageWindow window;
  ASSERT_NE(window.Handle(), nullptr);
  constexpr UINT kPosted = WM_APP + 1;
  constexpr UINT kSent = WM_APP + 2;
  HWND hwnd = window.Handle();

  // Each message is timed from the moment it was armed or sent, not from the pause's start: on a
  // busy machine the start can come well after the timer was set.
  Clock::time_point armed = Clock::now();
  SetTimer(hwnd, 7, 200, nullptr);
  // A second thread posts one message and sends another (a send waits for this thread to
  // take it, which only a pause that dispatches does).
  LRESULT sendResult = 0;
  Clock::time_point posted{};
  std::thread other([hwnd, &sendResult, &posted] {
    Sleep(300);
    posted = Clock::now();
    PostMessageA(hwnd, kPosted, 1, 0);
    Sleep(100);
    DWORD_PTR result = 0;
    sendResult = SendMessageTimeoutA(hwnd, kSent, 2, 0, SMTO_NORMAL, 2000, &result);
  });

  Clock::time_point start = Clock::now();
  DelayWithMessagePump(1000, true, 0, false);
  Clock::time_point end = Clock::now();
  other.join();
  KillTimer(hwnd, 7);

  double elapsed = std::chrono::duration<double, std::milli>(end - start).count();
  EXPECT_GE(elapsed, 1000.0);
  EXPECT_LT(elapsed, kSecondAtMost);
  EXPECT_NE(sendResult, 0) << "the sent message was not taken during the pause";

  // Each message is dispatched while the pause lasts, not held until its end.
  bool sawTimer = false, sawPosted = false, sawSent = false;
  for (const MessageWindow::Seen& seen : window.SeenMessages()) {
    if (seen.message == WM_TIMER && !sawTimer) {
      sawTimer = true;
      const double sinceArmed = std::chrono::duration<double, std::milli>(seen.at - armed).count();
      EXPECT_GE(sinceArmed, 150.0);
      EXPECT_LT(seen.at, end);
    }
    if (seen.message == kPosted) {
      sawPosted = true;
      EXPECT_TRUE(seen.at >= posted);
      EXPECT_LT(seen.at, end);
    }
    if (seen.message == kSent) {
      sawSent = true;
      EXPECT_LT(seen.at, end);
    }
  }
  EXPECT_TRUE(sawTimer);
  EXPECT_TRUE(sawPosted);
  EXPECT_TRUE(sawSent);
}

TEST(DelayWithMessagePump, RepaintsTheWindowDuringThePause) {
  MessageWindow window;
  ASSERT_NE(window.Handle(), nullptr);
  ShowWindow(window.Handle(), SW_SHOWNOACTIVATE);
  DelayWithMessagePump(100, true, 0, false);  // let the first paint happen
  int before = window.Count(WM_PAINT);
  InvalidateRect(window.Handle(), nullptr, TRUE);
  DelayWithMessagePump(100, true, 0, false);
  EXPECT_GT(window.Count(WM_PAINT), before);
}

TEST(DelayWithMessagePump, SleepsInsteadOfPolling) {
  double cpuBefore = ThreadCpuMilliseconds();
  TimedDelay(500, 0);
  EXPECT_LT(ThreadCpuMilliseconds() - cpuBefore, 100.0);
}

TEST(PauseOneSecondPreparing, PreparesWithinTheSecondAfterThePaint) {
  MessageWindow window;
  ASSERT_NE(window.Handle(), nullptr);
  ShowWindow(window.Handle(), SW_SHOWNOACTIVATE);
  DelayWithMessagePump(100, true, 0, false);  // the first paint
  InvalidateRect(window.Handle(), nullptr, TRUE);
  const int paintsBefore = window.Count(WM_PAINT);

  int preparations = 0;
  int paintsWhenPrepared = -1;
  const Clock::time_point start = Clock::now();
  PauseOneSecondPreparing([&] {
    ++preparations;
    paintsWhenPrepared = window.Count(WM_PAINT);
    Sleep(800);
    return false;
  });
  const double elapsed = MillisecondsSince(start);

  EXPECT_EQ(preparations, 1);
  EXPECT_GT(paintsWhenPrepared, paintsBefore);  // what was shown is painted before the work
  EXPECT_GE(elapsed, 1000.0);
  EXPECT_LT(elapsed, 1700.0);  // the work's 800 ms lie inside the second, not after it
}

// The window answers between two pieces of the work, not only once all of it is done: a
// message posted by a piece is dispatched before the next piece runs.
TEST(PauseOneSecondPreparing, DispatchesBetweenThePieces) {
  MessageWindow window;
  ASSERT_NE(window.Handle(), nullptr);
  constexpr UINT kPosted = WM_APP + 4;
  std::vector<int> seenByPiece;
  PauseOneSecondPreparing([&] {
    seenByPiece.push_back(window.Count(kPosted));
    PostMessageA(window.Handle(), kPosted, 0, 0);
    return seenByPiece.size() < 3;
  });
  EXPECT_EQ(seenByPiece, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(window.Count(kPosted), 3);

  // A fixed list of pieces runs each once, in its order, with the same dispatching between them.
  static std::vector<int>* seen = nullptr;
  static HWND target = nullptr;
  seenByPiece.clear();
  seen = &seenByPiece;
  target = window.Handle();
  auto piece = [] {
    seen->push_back(0);
    PostMessageA(target, kPosted, 0, 0);
  };
  Clock::time_point start = Clock::now();
  PauseOneSecondPreparing({+piece, +[] { seen->push_back(1); }, +piece});
  EXPECT_EQ(seenByPiece, (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(window.Count(kPosted), 5);
  EXPECT_GE(MillisecondsSince(start), 1000.0);
  EXPECT_LT(MillisecondsSince(start), kSecondAtMost);
}

TEST(DelayWithoutTimer, KeepsTheTimeAndDispatches) {
  MessageWindow window;
  ASSERT_NE(window.Handle(), nullptr);
  HWND hwnd = window.Handle();
  std::thread other([hwnd] {
    Sleep(100);
    PostMessageA(hwnd, WM_APP + 3, 0, 0);
  });
  Clock::time_point start = Clock::now();
  double cpuBefore = ThreadCpuMilliseconds();
  DelayWithoutTimer(-300 * 10000LL);
  double elapsed = MillisecondsSince(start);
  other.join();
  EXPECT_GE(elapsed, 300.0);
  EXPECT_LT(elapsed, 1500.0);
  EXPECT_LT(ThreadCpuMilliseconds() - cpuBefore, 100.0);
  EXPECT_EQ(window.Count(WM_APP + 3), 1);
}

TEST(DelayWithoutTimer, PastDueTimesReturnAtOnce) {
  for (std::int64_t due : {std::int64_t{0}, std::int64_t{1}, INT64_MAX}) {
    Clock::time_point start = Clock::now();
    DelayWithoutTimer(due);
    EXPECT_LT(MillisecondsSince(start), kAtOnceAtMost) << due;
  }
}

}  // namespace
