#include "runtime/internet.h"

#include <algorithm>

#include "base/handles.h"
#include "runtime/file_replace.h"
#include "runtime/internet_exchange.h"
#include "runtime/wininet_library.h"

namespace {

const char kAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
const char kAcceptHeader[] = "Accept: */*";
constexpr DWORD kReadPiece = 64 * 1024;

struct UrlParts {
  bool secure = false;
  Text host;
  INTERNET_PORT port = 0;
  Text object;  // path and query, as the request line carries them
};

// Cuts an http or https URL into what the connection and the request need; false for
// anything else.
bool CrackHttpUrl(const Text& url, UrlParts* parts) {
  URL_COMPONENTSA components = {};
  components.dwStructSize = sizeof components;
  // Non-zero lengths with null pointers ask for pointers into the URL itself.
  components.dwSchemeLength = 1;
  components.dwHostNameLength = 1;
  components.dwUrlPathLength = 1;
  components.dwExtraInfoLength = 1;
  if (!wininet::InternetCrackUrlA(url.c_str(), static_cast<DWORD>(url.size()), 0, &components)) return false;
  if (components.nScheme != INTERNET_SCHEME_HTTP && components.nScheme != INTERNET_SCHEME_HTTPS) return false;
  if (components.lpszHostName == nullptr || components.dwHostNameLength == 0) return false;
  parts->secure = components.nScheme == INTERNET_SCHEME_HTTPS;
  parts->host.assign(components.lpszHostName, components.dwHostNameLength);
  parts->port = components.nPort;
  parts->object.clear();
  if (components.lpszUrlPath != nullptr) parts->object.append(components.lpszUrlPath, components.dwUrlPathLength);
  if (components.lpszExtraInfo != nullptr) parts->object.append(components.lpszExtraInfo, components.dwExtraInfoLength);
  if (parts->object.empty() || parts->object[0] != '/') parts->object.insert(0, "/");
  return true;
}

// The GET of both readers, piece by piece into `take`, which answers false to stop. 1 when the
// body arrived whole, 0 when a read failed, a bound ran out or `take` stopped it, -1 when no
// answer came.
int ReadUrl(const Text& url, ExchangeBounds bounds, const std::function<bool(const unsigned char*, DWORD)>& take) {
  // The fragment belongs to the reader of the page, never to the request.
  const int hash = TextFind(url, "#");
  const Text address = hash == -1 ? url : TextLeft(url, hash - 1);
  UrlParts parts;
  if (address.empty() || !CrackHttpUrl(address, &parts)) return -1;

  InternetExchange exchange(kAgent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, std::move(bounds));
  if (!exchange.Internet()) return -1;
  SetHttpTimeouts(exchange.Internet());
  if (!exchange.Connect(parts.host.c_str(), parts.port, nullptr, nullptr)) return -1;
  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;
  if (parts.secure) flags |= INTERNET_FLAG_SECURE;
  if (!exchange.OpenRequest("GET", parts.object.c_str(), "HTTP/1.0", flags)) return -1;
  SetHttpTimeouts(exchange.Request());
  if (!exchange.Send(kAcceptHeader, Bytes())) return -1;

  // Each read takes only what has arrived: a service that falls silent half-way then costs no
  // byte that came before.
  Bytes piece(kReadPiece);
  for (;;) {
    DWORD got = 0;
    const int read = exchange.Read(piece.data(), kReadPiece, &got);
    if (read <= 0) return read == 0 ? 1 : 0;
    if (!take(piece.data(), got)) return 0;
  }
}

}  // namespace

void SetHttpTimeouts(HINTERNET handle) {
  DWORD timeout = kHttpTimeoutMilliseconds;
  for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT}) {
    wininet::InternetSetOptionA(handle, option, &timeout, sizeof timeout);
  }
}

Bytes HttpReadFile(const Text& url) {
  Bytes body;
  ReadUrl(url, ExchangeBounds(), [&body](const unsigned char* data, DWORD size) { return BytesAppend(body, data, size); });
  return body;
}

int HttpDownloadFile(const Text& url, const Text& path, const std::function<bool()>& keepGoing,
                     DWORD leastBytes, DWORD windowMilliseconds, std::uint64_t mostBytes) {
  if (path.empty()) return -1;
  // The empty file takes the name at once, replacing what bore it as a name (a link to anywhere
  // included: deleting it by its name would delete its target under Wine), and the body is
  // written into it where it stands, so a stopped download is cleaned up by that name.
  ReplacementFile file(path, NewFilePlace::kAtNameWhenFree, OthersMayDelete::kYes);
  if (!file.PutInPlace(ReadOnlyFile::kReplace)) return -1;
  if (!keepGoing()) return 0;
  ExchangeBounds bounds;
  bounds.leastBytes = leastBytes;
  bounds.windowMilliseconds = windowMilliseconds;
  bounds.keepGoing = keepGoing;
  std::uint64_t room = mostBytes;
  const int outcome = ReadUrl(url, std::move(bounds), [&](const unsigned char* data, DWORD size) {
    if (size > room) return false;
    room -= size;
    return file.Write(data, size) && keepGoing();
  });
  return outcome == 1 ? 1 : 0;
}
