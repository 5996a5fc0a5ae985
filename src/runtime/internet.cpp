#include "runtime/internet.h"

#include "runtime/handles.h"
#include "runtime/wininet_library.h"

namespace {

const char kAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
const char kAcceptHeader[] = "Accept: */*";
constexpr DWORD kReadPiece = 8 * 1024;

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

}  // namespace

Bytes HttpReadFile(const Text& url) {
  // The fragment belongs to the reader of the page, never to the request.
  const int hash = TextFind(url, "#");
  const Text address = hash == -1 ? url : TextLeft(url, hash - 1);
  UrlParts parts;
  if (address.empty() || !CrackHttpUrl(address, &parts)) return Bytes();

  // Declared outermost first, so they close request, connection, internet.
  UniqueInternetHandle internet(wininet::InternetOpenA(kAgent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
  if (!internet) return Bytes();
  UniqueInternetHandle connection(wininet::InternetConnectA(internet.Get(), parts.host.c_str(), parts.port, nullptr,
                                                   nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection) return Bytes();
  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;
  if (parts.secure) flags |= INTERNET_FLAG_SECURE;
  UniqueInternetHandle request(wininet::HttpOpenRequestA(connection.Get(), "GET", parts.object.c_str(), "HTTP/1.0",
                                                nullptr, nullptr, flags, 0));
  if (!request) return Bytes();
  if (!wininet::HttpSendRequestA(request.Get(), kAcceptHeader, static_cast<DWORD>(sizeof kAcceptHeader - 1), nullptr, 0)) {
    return Bytes();
  }

  Bytes body;
  unsigned char piece[kReadPiece];
  for (;;) {
    DWORD got = 0;
    if (!wininet::InternetReadFile(request.Get(), piece, kReadPiece, &got) || got == 0) break;
    body.insert(body.end(), piece, piece + got);
  }
  return body;
}
