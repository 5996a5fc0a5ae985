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
// completion's result, the request's body and the read buffer with its count. It is the context of
// the connection and the request, and goes once the exchange is done with it and WinINet has
// reported both handles closed: WinINet reports nothing more for a handle after that, and a step
// left unfinished ends before its handle's closing is reported.
struct InternetExchange::Report {
  Report() { ::InterlockedIncrement(&held); }
  ~Report() { ::InterlockedDecrement(&held); }
  static volatile LONG held;
  UniqueHandle done{::CreateEventA(nullptr, FALSE, FALSE, nullptr)};
  volatile DWORD_PTR result = 0;
  volatile DWORD error = 0;
  // The exchange, and each handle that has the report as its context until it is reported closed.
  volatile LONG holders = 1;
  Bytes body;
  std::vector<unsigned char> buffer = std::vector<unsigned char>(kReadBuffer);
  INTERNET_BUFFERSA piece{};

  void Hold() { ::InterlockedIncrement(&holders); }
  void Release() {
    if (::InterlockedDecrement(&holders) == 0) delete this;
  }
};

volatile LONG InternetExchange::Report::held = 0;

LONG InternetExchange::RecordsHeld() { return ::InterlockedCompareExchange(&Report::held, 0, 0); }

void CALLBACK InternetExchange::StatusCallback(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD) {
  if (context == 0) return;
  Report* report = reinterpret_cast<Report*>(context);
  if (status == INTERNET_STATUS_HANDLE_CLOSING) {
    report->Release();
    return;
  }
  if (status != INTERNET_STATUS_REQUEST_COMPLETE || info == nullptr) return;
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
  report_->Release();
}

bool InternetExchange::Connect(const char* host, INTERNET_PORT port, const char* user, const char* password) {
  if (!internet_) return false;
  // Held before the handle exists: its closing may be reported before the call returns. A handle
  // that could not be had keeps the report (WinINet may have reported its closing, or not).
  report_->Hold();
  connection_.Reset(wininet::InternetConnectA(internet_.Get(), host, port, user, password, INTERNET_SERVICE_HTTP, 0,
                                              reinterpret_cast<DWORD_PTR>(report_)));
  return connection_.Valid();
}

bool InternetExchange::OpenRequest(const char* verb, const char* object, const char* version, DWORD flags) {
  if (!connection_) return false;
  report_->Hold();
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
  const DWORD want = std::min(size, kReadBuffer);
  // Each read takes whatever WinINet has at hand, up to the whole buffer, without waiting for
  // more: a read that waited for a whole buffer would hold back what came before a service fell
  // silent, and one that asked first how much is at hand would get a few kilobytes at a time,
  // each costing a round through WinINet. Only when nothing is at hand does it wait.
  DWORD taken = 0;
  for (;;) {
    report_->piece = INTERNET_BUFFERSA{};
    report_->piece.dwStructSize = sizeof report_->piece;
    report_->piece.lpvBuffer = report_->buffer.data();
    report_->piece.dwBufferLength = want;
    ::ResetEvent(report_->done.Get());
    const BOOL atHand = wininet::InternetReadFileExA(request_.Get(), &report_->piece, IRF_NO_WAIT,
                                                     reinterpret_cast<DWORD_PTR>(report_));
    if (atHand) {
      // Nothing at hand without waiting is the body's end.
      if (report_->piece.dwBufferLength == 0) return 0;
      taken = std::min(report_->piece.dwBufferLength, want);
      break;
    }
    // With nothing at hand, WinINet leaves the read pending until bytes come, and reports its
    // completion without a count (the buffer is not written): the read is made again then. A
    // count it did write is taken.
    if (!Finish(FALSE)) return -1;
    if (report_->piece.dwBufferLength != 0 && report_->piece.dwBufferLength < want) {
      taken = report_->piece.dwBufferLength;
      break;
    }
  }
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
  ::SetLastError(report_->error);
  return report_->result != 0;
}
