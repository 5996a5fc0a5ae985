// Asks a window, from outside, whether it answers: every INTERVAL_MS it sends the window a
// WM_NULL (SendMessageTimeout, which returns once the window's thread has taken the message,
// i.e. once that thread looks at its messages) and notes when each was sent and answered. It
// waits up to SECONDS for the window (found by its exact title) and stops when the window is
// gone, when SECONDS have passed, or when the file STOP_FILE appears. Then one line per message:
//   sent=MS answered=MS
// in milliseconds since 1970 (UTC), so that they line up with the clock of whoever drives the
// window; a message the window never answered within the limit has answered=0.
// Usage: answer_probe.exe TITLE SECONDS STOP_FILE [INTERVAL_MS]
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr UINT kAnswerLimitMs = 60000;

std::uint64_t UnixMilliseconds() {
  FILETIME now{};
  ::GetSystemTimePreciseAsFileTime(&now);
  const std::uint64_t ticks = (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return ticks / 10000 - 11644473600000ULL;  // 100 ns steps since 1601 -> ms since 1970
}

struct Exchange {
  std::uint64_t sent;
  std::uint64_t answered;
};

}  // namespace

int main() {
  int argc = 0;
  LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (!argv || argc < 4) {
    std::printf("usage: answer_probe TITLE SECONDS STOP_FILE [INTERVAL_MS]\n");
    return 2;
  }
  const std::wstring title = argv[1];
  const DWORD limit = static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)) * 1000;
  const std::wstring stopFile = argv[3];
  const DWORD interval = argc > 4 ? static_cast<DWORD>(std::wcstoul(argv[4], nullptr, 10)) : 10;
  ::LocalFree(argv);

  const DWORD start = ::GetTickCount();
  auto timeLeft = [&] { return ::GetTickCount() - start < limit; };
  auto stopAsked = [&] { return ::GetFileAttributesW(stopFile.c_str()) != INVALID_FILE_ATTRIBUTES; };

  HWND window = nullptr;
  while (!(window = ::FindWindowW(nullptr, title.c_str())) && timeLeft() && !stopAsked()) ::Sleep(20);
  if (!window) {
    std::printf("found=0\n");
    return 1;
  }

  std::vector<Exchange> exchanges;
  exchanges.reserve(limit / (interval ? interval : 1) + 1);
  while (timeLeft() && !stopAsked() && ::IsWindow(window)) {
    Exchange exchange{UnixMilliseconds(), 0};
    DWORD_PTR result = 0;
    if (::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, kAnswerLimitMs, &result)) {
      exchange.answered = UnixMilliseconds();
    }
    exchanges.push_back(exchange);
    ::Sleep(interval);
  }
  for (const Exchange& exchange : exchanges) {
    std::printf("sent=%llu answered=%llu\n", static_cast<unsigned long long>(exchange.sent),
                static_cast<unsigned long long>(exchange.answered));
  }
  std::fflush(stdout);
  return 0;
}
