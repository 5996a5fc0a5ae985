#include "runtime/internet_exchange.h"

#include <algorithm>
#include <vector>

#include "base/handles.h"

namespace {

// How often a wait looks at keepGoing.
constexpr DWORD kLookMilliseconds = 100;
constexpr DWORD kReadBuffer = 64 * 1024;

}  // namespace

// Everything WinINet may still write to or read from after a step was left unfinished: the
// completion's result, the request's body, the read buffer and the count of available bytes.
// Left behind with the step then (a few dozen kilobytes, once per exchange walked away from),
// never freed under a worker of WinINet's that may finish it later.
struct InternetExchange::Report {
  UniqueHandle done{::CreateEventA(nullptr, FALSE, FALSE, nullptr)};
  volatile DWORD_PTR result = 0;
  volatile DWORD error = 0;
  Bytes body;
  std::vector<unsigned char> buffer = std::vector<unsigned char>(kReadBuffer);
  DWORD available = 0;
  DWORD got = 0;
};

void CALLBACK InternetExchange::StatusCallback(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD) {
  // Only a completion touches the report: the handles' closing is reported too, when the report
  // may be gone already.
  if (status != INTERNET_STATUS_REQUEST_COMPLETE || context == 0 || info == nullptr) return;
  Report* report = reinterpret_cast<Report*>(context);
  const auto* result = static_cast<const INTERNET_ASYNC_RESULT*>(info);
  report->result = result->dwResult;
  report->error = result->dwError;
  ::SetEvent(report->done.Get());
}

InternetExchange::InternetExchange(const char* agent, DWORD accessType, const char* proxy, const char* proxyBypass,
                                   ExchangeBounds bounds)
    : bounds_(std::move(bounds)), report_(new Report) {
  if (!report_->done) return;
  internet_.Reset(wininet::InternetOpenA(agent, accessType, proxy, proxyBypass, INTERNET_FLAG_ASYNC));
  if (internet_ && wininet::InternetSetStatusCallbackA(internet_.Get(), &StatusCallback) ==
                       INTERNET_INVALID_STATUS_CALLBACK) {
    internet_.Reset();
  }
}

InternetExchange::~InternetExchange() {
  request_.Reset();
  connection_.Reset();
  internet_.Reset();
  if (!pending_) delete report_;
}

bool InternetExchange::Connect(const char* host, INTERNET_PORT port, const char* user, const char* password) {
  if (!internet_) return false;
  connection_.Reset(wininet::InternetConnectA(internet_.Get(), host, port, user, password, INTERNET_SERVICE_HTTP, 0,
                                              reinterpret_cast<DWORD_PTR>(report_)));
  return connection_.Valid();
}

bool InternetExchange::OpenRequest(const char* verb, const char* object, const char* version, DWORD flags) {
  if (!connection_) return false;
  request_.Reset(wininet::HttpOpenRequestA(connection_.Get(), verb, object, version, nullptr, nullptr, flags,
                                           reinterpret_cast<DWORD_PTR>(report_)));
  return request_.Valid();
}

bool InternetExchange::Send(const Text& headers, const Bytes& body) {
  if (!request_ || walkedAway_) return false;
  // WinINet may send the body after the call has returned: it goes from the report's copy.
  report_->body = body;
  sentAt_ = ::GetTickCount64();
  ::ResetEvent(report_->done.Get());
  return Finish(wininet::HttpSendRequestA(request_.Get(), headers.c_str(), static_cast<DWORD>(headers.size()),
                                          report_->body.empty() ? nullptr : report_->body.data(),
                                          static_cast<DWORD>(report_->body.size())));
}

int InternetExchange::Read(unsigned char* buffer, DWORD size, DWORD* got) {
  *got = 0;
  if (!request_ || walkedAway_) return -1;
  // Asked until the count is known without waiting: after a completion it is asked again,
  // since not every WinINet writes it at the completion.
  for (;;) {
    report_->available = 0;
    ::ResetEvent(report_->done.Get());
    const BOOL known = wininet::InternetQueryDataAvailable(request_.Get(), &report_->available, 0, 0);
    if (known) break;
    if (!Finish(FALSE)) return -1;
  }
  if (report_->available == 0) return 0;
  // Only what has arrived is asked for, so the read completes at once; should it not, it goes
  // into the report's buffer, which outlives a read left unfinished.
  const DWORD want = std::min({report_->available, size, kReadBuffer});
  report_->got = 0;
  ::ResetEvent(report_->done.Get());
  if (!Finish(wininet::InternetReadFile(request_.Get(), report_->buffer.data(), want, &report_->got))) return -1;
  if (report_->got == 0) return 0;
  const DWORD taken = std::min(report_->got, want);
  std::copy(report_->buffer.begin(), report_->buffer.begin() + taken, buffer);
  *got = taken;
  if (bounds_.windowMilliseconds != 0) {
    // Pieces older than the window count no more: a long download keeps only the window's.
    const ULONGLONG now = ::GetTickCount64();
    recent_.emplace_back(now, taken);
    while (recent_.front().first + bounds_.windowMilliseconds < now) recent_.pop_front();
  }
  return 1;
}

ULONGLONG InternetExchange::GiveUpAt() const {
  ULONGLONG at = 0;
  if (bounds_.totalMilliseconds != 0) at = sentAt_ + bounds_.totalMilliseconds;
  if (bounds_.windowMilliseconds != 0) {
    // The window that falls short first ends `windowMilliseconds` after the latest piece that,
    // with the pieces after it, makes `leastBytes`; with none such, after the send.
    ULONGLONG from = sentAt_;
    DWORD sum = 0;
    for (auto piece = recent_.rbegin(); piece != recent_.rend(); ++piece) {
      sum += piece->second;
      if (sum >= bounds_.leastBytes) {
        from = std::max(from, piece->first);
        break;
      }
    }
    const ULONGLONG windowEnd = from + bounds_.windowMilliseconds;
    at = at == 0 ? windowEnd : std::min(at, windowEnd);
  }
  return at;
}

bool InternetExchange::Finish(BOOL done) {
  if (done) return true;
  if (::GetLastError() != ERROR_IO_PENDING) return false;
  pending_ = true;
  for (;;) {
    DWORD wait = kLookMilliseconds;
    const ULONGLONG giveUpAt = GiveUpAt();
    const ULONGLONG now = ::GetTickCount64();
    if (giveUpAt != 0) wait = giveUpAt <= now ? 0 : static_cast<DWORD>(std::min<ULONGLONG>(wait, giveUpAt - now));
    if (::WaitForSingleObject(report_->done.Get(), wait) == WAIT_OBJECT_0) break;
    const bool outOfTime = giveUpAt != 0 && ::GetTickCount64() >= giveUpAt;
    if (outOfTime || (bounds_.keepGoing && !bounds_.keepGoing())) {
      // The step stays pending: the report stays with it, and the handles close.
      walkedAway_ = true;
      request_.Reset();
      return false;
    }
  }
  pending_ = false;
  ::SetLastError(report_->error);
  return report_->result != 0;
}
