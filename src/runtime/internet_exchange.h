// One HTTP exchange through WinINet in its asynchronous mode: the caller's thread waits for each
// step under bounds of its own and can walk away from a service that never finishes. A
// synchronous call cannot be cut short: a service that sends a byte every few seconds never
// lets a receive timeout pass, and closing the handle of a call in progress does not end it
// (Wine's WinINet reads on until the service stops).
#pragma once

#include <windows.h>
#include <wininet.h>

#include <deque>
#include <functional>
#include <memory>

#include "runtime/text.h"
#include "runtime/wininet_library.h"

// How long an exchange may take. A bound of 0 is no bound.
struct ExchangeBounds {
  // The whole exchange, from the send on: headers and body.
  DWORD totalMilliseconds = 0;
  // At least `leastBytes` of the body in every stretch of `windowMilliseconds` from the send on.
  DWORD leastBytes = 0;
  DWORD windowMilliseconds = 0;
  // Asked several times a second while waiting; false walks away at once.
  std::function<bool()> keepGoing;
};

class InternetExchange {
 public:
  // InternetOpenA's arguments; the handle is opened for asynchronous calls.
  InternetExchange(const char* agent, DWORD accessType, const char* proxy, const char* proxyBypass,
                   ExchangeBounds bounds = {});
  ~InternetExchange();
  InternetExchange(const InternetExchange&) = delete;
  InternetExchange& operator=(const InternetExchange&) = delete;

  HINTERNET Internet() const { return internet_.Get(); }
  HINTERNET Request() const { return request_.Get(); }

  // InternetConnectA's and HttpOpenRequestA's arguments; false when the handle cannot be had.
  bool Connect(const char* host, INTERNET_PORT port, const char* user, const char* password);
  bool OpenRequest(const char* verb, const char* object, const char* version, DWORD flags);
  // Sends the request and waits for the answer's headers; the clock of the bounds starts here.
  bool Send(const Text& headers, const Bytes& body);
  // What has arrived of the body, at most `size` bytes: 1 with *got > 0, 0 at the body's end, -1
  // when the read failed, a bound ran out or the caller's keepGoing said no.
  int Read(unsigned char* buffer, DWORD size, DWORD* got);
  // True once a bound or keepGoing ended the exchange.
  bool WalkedAway() const { return walkedAway_; }

  // How many exchanges' records are still held, by an exchange or by WinINet for a step left
  // unfinished: each goes once WinINet has reported its handles closed.
  static LONG RecordsHeld();

 private:
  struct Report;  // what the status callback writes; outlives the exchange while WinINet holds it
  static void CALLBACK StatusCallback(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID info, DWORD length);
  // After a call that may complete later: waits for it under the bounds. True when it succeeded.
  bool Finish(BOOL done);
  // The latest instant by which the bounds give up, as GetTickCount64; 0 when none.
  ULONGLONG GiveUpAt() const;

  ExchangeBounds bounds_;
  Report* report_;
  UniqueInternetHandle internet_;
  UniqueInternetHandle connection_;
  UniqueInternetHandle request_;
  ULONGLONG sentAt_ = 0;
  std::deque<std::pair<ULONGLONG, DWORD>> recent_;  // (instant, bytes) of the window's pieces
  bool walkedAway_ = false;
};
