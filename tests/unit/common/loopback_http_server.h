// A small HTTP server on 127.0.0.1 for tests that talk to the real WinINet.
//
// It runs on its own thread inside the test program, answers connections one after another
// with the responses of a script, one response per connection, and records every request it
// read. It listens on an ephemeral port (see Port/Url), closes its listening socket once the
// script is used up (later connections are refused), and stops on destruction. Every wait is
// bounded, so a client that never comes or never finishes cannot hang a test: a request must
// arrive whole within 5 s of its connection (else the connection is dropped and uses no
// response), and after 20 s without a connection the server gives up on the rest of the script.
//
//   LoopbackHttpServer server({ScriptedResponse::Ok("hello", {"X-Test: 1"})});
//   Bytes body = HttpReadFile(server.Url("/file.bin"));
//   ASSERT_TRUE(server.WaitUntilServed());
//   RecordedRequest request = server.Requests().at(0);  // request line, headers, body
//
// Used as a proxy (WinINet's INTERNET_OPEN_TYPE_PROXY with "127.0.0.1:<port>"), it records the
// absolute-URI request line the client sends to a proxy and answers it from the script.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "runtime/text.h"

struct ScriptedResponse {
  Text statusLine = "HTTP/1.1 200 OK";
  // Header lines without their CR LF. Unless a line names them already, the server adds
  // "Content-Length" (the whole body's length) and "Connection: close".
  std::vector<Text> headerLines;
  Bytes body;
  // False: no Content-Length line is added, and the body ends where the connection closes.
  bool announceLength = true;
  // The request is read and recorded, then the connection is closed with nothing sent.
  bool closeWithoutAnswer = false;
  // Sends the status line, the headers and only this many bytes of the body, then closes.
  std::optional<std::size_t> bodyBytesBeforeClose;
  // Before closing, holds the connection this long with nothing more sent, as a service that
  // stopped answering does; ends early when the client closes its side.
  unsigned stallMilliseconds = 0;
  // Non-zero: the answer goes one byte at a time, this long apart, until it is all sent, the
  // client closes or the server stops; the head (status line and headers) goes at once first
  // when headAtOnce is set, and then bodyBytesAtOnce bytes of the body.
  unsigned byteIntervalMilliseconds = 0;
  bool headAtOnce = false;
  std::size_t bodyBytesAtOnce = 0;

  static ScriptedResponse Ok(const Text& body, std::vector<Text> headerLines = {});
  static ScriptedResponse Status(const Text& statusLine, const Text& body,
                                 std::vector<Text> headerLines = {});
  static ScriptedResponse NoAnswer();
  // Reads the request, then sends nothing for that long.
  static ScriptedResponse Silent(unsigned milliseconds);
};

struct RecordedRequest {
  Text requestLine;  // e.g. "GET /path HTTP/1.1", without CR LF
  Text headerBlock;  // the header lines as received, each ended by CR LF, without the empty line
  Bytes body;        // the Content-Length bytes that followed the headers

  // The trimmed value of the first header line of that name (letter case ignored), or "".
  Text Header(const Text& name) const;
  bool HasHeader(const Text& name) const;
};

class LoopbackHttpServer {
 public:
  explicit LoopbackHttpServer(std::vector<ScriptedResponse> script);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  // False when the listening socket could not be made (Port is then 0).
  bool Listening() const { return port_ != 0; }
  std::uint16_t Port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by path.
  Text Url(const Text& path) const;

  // A copy of the requests recorded so far, in the order they arrived.
  std::vector<RecordedRequest> Requests() const;
  // Waits until every response of the script has been served; false after timeoutMs, or as
  // soon as the server has given up.
  bool WaitUntilServed(unsigned timeoutMs = 5000) const;

 private:
  void Serve(std::uintptr_t listener);  // takes over the listening SOCKET
  bool Stopping() const;

  std::vector<ScriptedResponse> script_;
  std::uint16_t port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<RecordedRequest> requests_;
  std::size_t served_ = 0;
  bool stopping_ = false;
  bool finished_ = false;
};

// A loopback port on which nothing listens (it was bound and released again).
std::uint16_t UnusedLoopbackPort();
