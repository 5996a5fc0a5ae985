#include <winsock2.h>
#include <ws2tcpip.h>

#include "common/loopback_http_server.h"

#include "base/handles.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// The longest the server waits for one request to arrive whole, and for a next connection
// before it gives up on the rest of the script.
constexpr auto kRequestTimeout = std::chrono::seconds(5);
constexpr auto kIdleTimeout = std::chrono::seconds(20);
// Bounds how long CloseGracefully drains what the client still sends.
constexpr auto kDrainTimeout = std::chrono::seconds(1);
// 50 * 1000 microseconds is 50 ms, the longest any loop here goes before rechecking its stop flag
// and deadline.
constexpr long kPollMicroseconds = 50 * 1000;
// 1 << 20 is 1 MiB of bytes without a blank line, and 16 << 20 is a 16 MiB cap on Content-Length;
// past either, the request counts as not whole.
constexpr std::size_t kMaxHeaderBytes = 1 << 20;
constexpr std::size_t kMaxBodyBytes = 16 << 20;

// Starts Winsock 2.2 once, and calls WSACleanup only when WSAStartup succeeded.
struct WinsockUser {
  WinsockUser() {
    WSADATA data;
    ready = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~WinsockUser() {
    if (ready) WSACleanup();
  }
  bool ready = false;
};

bool EnsureWinsock() {
  // A function-local static is initialised on first use, once even across threads, and cleaned up
  // at program exit.
  static WinsockUser user;
  return user.ready;
}

// Lets UniqueResource close sockets with closesocket and treat INVALID_SOCKET as empty.
struct SocketTraits {
  using Handle = SOCKET;
  static Handle Invalid() { return INVALID_SOCKET; }
  static void Close(Handle s) { closesocket(s); }
};
using Socket = UniqueResource<SocketTraits>;

// A socket bound to 127.0.0.1 on an ephemeral port; *port receives the port.
Socket BindLoopback(std::uint16_t* port) {
  *port = 0;
  if (!EnsureWinsock()) return Socket();
  Socket s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  if (!s.Valid()) return Socket();
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port; getsockname below reads which one it chose.
  address.sin_port = 0;
  if (bind(s.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return Socket();
  int length = sizeof address;
  if (getsockname(s.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) return Socket();
  *port = ntohs(address.sin_port);
  return s;
}

// Waits up to one poll interval; 1 readable, 0 not yet, -1 error.
int PollReadable(SOCKET s) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  timeval wait = {0, kPollMicroseconds};
  // Winsock ignores select's first argument; the result maps to -1, 0 or 1 below.
  int ready = select(0, &set, nullptr, nullptr, &wait);
  return ready < 0 ? -1 : (ready > 0 ? 1 : 0);
}

bool SendAll(SOCKET s, const char* data, std::size_t size) {
  while (size > 0) {
    // Chunks are capped at 64 KiB so the size fits an int; send may take fewer bytes, so the loop
    // advances by what was sent and fails on 0 or an error.
    int chunk = static_cast<int>(std::min<std::size_t>(size, 64 * 1024));
    int sent = send(s, data, chunk, 0);
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

bool HeaderLinesName(const std::vector<Text>& lines, const Text& name) {
  for (const Text& line : lines) {
    int colon = TextFind(line, ":");
    // TextFind counts from 1 with 0 for not found, so colon > 0 skips lines without a colon and
    // TextLeft(line, colon - 1) is the name before it.
    if (colon > 0 && TextToLower(TextTrim(TextLeft(line, colon - 1))) == TextToLower(name)) return true;
  }
  return false;
}

// Sends FIN and reads what the client still sends until it closes too, so that the client
// sees every byte of the answer rather than a reset.
template <typename StopTest>
void CloseGracefully(Socket& s, StopTest stopping) {
  // Stops when the client closes (recv gives 0), on an error, at the deadline or when the server
  // stops; Reset then closes the socket.
  shutdown(s.Get(), SD_SEND);
  const auto deadline = Clock::now() + kDrainTimeout;
  char sink[4096];
  while (Clock::now() < deadline && !stopping()) {
    int ready = PollReadable(s.Get());
    if (ready < 0) break;
    if (ready == 0) continue;
    if (recv(s.Get(), sink, sizeof sink, 0) <= 0) break;
  }
  s.Reset();
}

// Holds the connection with nothing sent until the time is up, the client closes its side or
// the server stops; what the client sends meanwhile is read and dropped.
template <typename StopTest>
void Stall(SOCKET s, unsigned milliseconds, StopTest stopping) {
  // With 0 ms the deadline has already passed, so the call returns at once, as it does after every
  // response without a stall.
  const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  char sink[4096];
  while (Clock::now() < deadline && !stopping()) {
    int ready = PollReadable(s);
    if (ready < 0) return;
    if (ready > 0 && recv(s, sink, sizeof sink, 0) <= 0) return;
  }
}

}  // namespace

ScriptedResponse ScriptedResponse::Ok(const Text& body, std::vector<Text> headerLines) {
  return Status("HTTP/1.1 200 OK", body, std::move(headerLines));
}

ScriptedResponse ScriptedResponse::Status(const Text& statusLine, const Text& body,
                                          std::vector<Text> headerLines) {
  ScriptedResponse response;
  response.statusLine = statusLine;
  response.headerLines = std::move(headerLines);
  response.body = TextToBytes(body);
  return response;
}

// No stall, so the connection closes right after the request is read.
ScriptedResponse ScriptedResponse::NoAnswer() {
  ScriptedResponse response;
  response.closeWithoutAnswer = true;
  return response;
}

ScriptedResponse ScriptedResponse::Silent(unsigned milliseconds) {
  ScriptedResponse response;
  response.closeWithoutAnswer = true;
  response.stallMilliseconds = milliseconds;
  return response;
}

Text RecordedRequest::Header(const Text& name) const {
  const TextList lines = TextSplit(headerBlock, "\r\n");
  for (int i = 1; i <= lines.Count(); ++i) {
    const Text& line = lines.At(i);
    int colon = TextFind(line, ":");
    if (colon > 0 && TextToLower(TextTrim(TextLeft(line, colon - 1))) == TextToLower(name)) {
      // Example: "Host: x" has its colon at 5; TextRight takes 7 - 5 = 2 characters, " x", trimmed
      // to "x".
      return TextTrim(TextRight(line, static_cast<int>(line.size()) - colon));
    }
  }
  return Text();
}

bool RecordedRequest::HasHeader(const Text& name) const {
  const TextList lines = TextSplit(headerBlock, "\r\n");
  return HeaderLinesName(lines.Items(), name);
}

LoopbackHttpServer::LoopbackHttpServer(std::vector<ScriptedResponse> script)
    : script_(std::move(script)) {
  std::uint16_t port = 0;
  Socket listener = BindLoopback(&port);
  // On failure, port_ stays 0 and no thread starts, so Listening is false and the destructor skips
  // the join.
  if (!listener.Valid() || listen(listener.Get(), SOMAXCONN) != 0) return;
  port_ = port;
  // Release hands the raw socket to the thread, whose own Socket then closes it.
  thread_ = std::thread(&LoopbackHttpServer::Serve, this, static_cast<std::uintptr_t>(listener.Release()));
}

LoopbackHttpServer::~LoopbackHttpServer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock and seen by Serve within one poll interval, so the join below is bounded.
    stopping_ = true;
  }
  if (thread_.joinable()) thread_.join();
}

Text LoopbackHttpServer::Url(const Text& path) const {
  return "http://127.0.0.1:" + IntToText(port_) + path;
}

std::vector<RecordedRequest> LoopbackHttpServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

bool LoopbackHttpServer::WaitUntilServed(unsigned timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                    [this] { return finished_ || served_ >= script_.size(); });
  return served_ >= script_.size();
}

bool LoopbackHttpServer::Stopping() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stopping_;
}

void LoopbackHttpServer::Serve(std::uintptr_t listenerSocket) {
  Socket listener(static_cast<SOCKET>(listenerSocket));

  // Reads one request; false when the client closes or stalls before it is whole.
  auto readRequest = [this](SOCKET s, RecordedRequest* request) {
    const auto deadline = Clock::now() + kRequestTimeout;
    std::string received;
    std::size_t headerEnd = std::string::npos;
    std::size_t bodyLength = 0;
    char buffer[8192];
    for (;;) {
      if (headerEnd == std::string::npos) {
        headerEnd = received.find("\r\n\r\n");
        if (headerEnd != std::string::npos) {
          std::size_t lineEnd = received.find("\r\n");
          request->requestLine = received.substr(0, lineEnd);
          // headerBlock runs from after the request line up to and including the CR LF of the last
          // header: "GET / HTTP/1.1\r\nA: 1\r\n\r\n" has lineEnd 14 and headerEnd 20, giving
          // substr(16, 6) = "A: 1\r\n". With no headers, lineEnd equals headerEnd and the block is
          // empty.
          request->headerBlock = lineEnd < headerEnd ? received.substr(lineEnd + 2, headerEnd - lineEnd) : Text();
          // A negative Content-Length is clamped to 0.
          bodyLength = static_cast<std::size_t>(std::max(0, TextToInt(request->Header("Content-Length"))));
          if (bodyLength > kMaxBodyBytes) return false;
        } else if (received.size() > kMaxHeaderBytes) {
          return false;
        }
      }
      // Whole once the buffer holds the head, the 4-byte blank line and bodyLength bytes; bytes
      // beyond that are ignored.
      if (headerEnd != std::string::npos && received.size() >= headerEnd + 4 + bodyLength) {
        const char* body = received.data() + headerEnd + 4;
        request->body.assign(body, body + bodyLength);
        return true;
      }
      if (Stopping() || Clock::now() >= deadline) return false;
      int ready = PollReadable(s);
      if (ready < 0) return false;
      if (ready == 0) continue;
      int got = recv(s, buffer, sizeof buffer, 0);
      if (got <= 0) return false;
      received.append(buffer, static_cast<std::size_t>(got));
    }
  };

  auto answer = [this](SOCKET s, const ScriptedResponse& response) {
    std::string head = response.statusLine + "\r\n";
    for (const Text& line : response.headerLines) head += line + "\r\n";
    // The added length is the whole body's size even when bodyBytesBeforeClose cuts the body
    // short.
    if (response.announceLength && !HeaderLinesName(response.headerLines, "Content-Length")) {
      head += "Content-Length: " + IntToText(static_cast<std::int64_t>(response.body.size())) + "\r\n";
    }
    if (!HeaderLinesName(response.headerLines, "Connection")) head += "Connection: close\r\n";
    head += "\r\n";
    // Example: a 10-byte body with bodyBytesBeforeClose 4 sends 4 bytes; with no cutoff it sends
    // all 10.
    std::size_t bodyBytes = std::min(response.body.size(), response.bodyBytesBeforeClose.value_or(response.body.size()));
    if (response.byteIntervalMilliseconds != 0) {
      const std::string whole = head + std::string(response.body.begin(), response.body.begin() + bodyBytes);
      // Example: a 40-byte head with headAtOnce and bodyBytesAtOnce 3 sends 43 bytes at once, then
      // the rest one byte per interval; without headAtOnce nothing goes at once and
      // bodyBytesAtOnce is unused.
      const std::size_t atOnce =
          std::min(whole.size(), response.headAtOnce ? head.size() + response.bodyBytesAtOnce : 0);
      if (!SendAll(s, whole.data(), atOnce)) return;
      for (std::size_t at = atOnce; at < whole.size() && !Stopping(); ++at) {
        Stall(s, response.byteIntervalMilliseconds, [this] { return Stopping(); });
        if (send(s, whole.data() + at, 1, 0) != 1) return;
      }
      return;
    }
    // The body is sent only when the whole head went out.
    if (SendAll(s, head.data(), head.size()) && bodyBytes > 0) {
      SendAll(s, reinterpret_cast<const char*>(response.body.data()), bodyBytes);
    }
  };

  std::size_t next = 0;
  auto idleSince = Clock::now();
  while (next < script_.size() && !Stopping()) {
    int ready = PollReadable(listener.Get());
    if (ready < 0) break;
    if (ready == 0) {
      // idleSince is reset after each accepted connection, so this counts time without any
      // connection.
      if (Clock::now() - idleSince > kIdleTimeout) break;
      continue;
    }
    Socket connection(accept(listener.Get(), nullptr, nullptr));
    if (!connection.Valid()) continue;
    RecordedRequest request;
    bool whole = readRequest(connection.Get(), &request);
    idleSince = Clock::now();
    if (!whole) continue;  // a client that gave up before asking uses no response of the script
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(request);
    }
    // A scripted response is used only after a whole request was recorded.
    const ScriptedResponse& response = script_[next++];
    if (!response.closeWithoutAnswer) answer(connection.Get(), response);
    Stall(connection.Get(), response.stallMilliseconds, [this] { return Stopping(); });
    CloseGracefully(connection, [this] { return Stopping(); });
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // served_ grows only after the stall and the close, so WaitUntilServed returns once the
      // connection is closed.
      ++served_;
    }
    changed_.notify_all();
  }
  // The listener closes when the script is used up, so later connections are refused; finished_
  // then lets waiters return early.
  listener.Reset();
  std::lock_guard<std::mutex> lock(mutex_);
  finished_ = true;
  changed_.notify_all();
}

std::uint16_t UnusedLoopbackPort() {
  std::uint16_t port = 0;
  // The Socket's destructor closes it on return, so nothing listens on the returned port.
  Socket s = BindLoopback(&port);
  return port;
}
