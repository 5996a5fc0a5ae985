#include "installer/support/http_request.h"

#include <vector>

#include "installer/support/cookies.h"
#include "installer/support/url_text.h"
#include "base/handles.h"
#include "runtime/internet.h"
#include "runtime/internet_exchange.h"
#include "runtime/wininet_library.h"

namespace {

const char kDefaultAgent[] = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
const char kSetCookie[] = "Set-Cookie";
constexpr DWORD kReadPiece = 1024;
constexpr DWORD kHeaderBuffer = 5000;  // what the raw headers usually fit in, the zero included

Text ChooseAgent(const Text& extraHeaders) {
  if (TextFind(extraHeaders, "User-Agent:", 1, true) == -1) return kDefaultAgent;
  Text agent = TextTrim(TextBetween(extraHeaders, "User-Agent:", "\r\n"));
  // A line in other letter case, a last line without CR LF or a blank value lands here.
  if (agent.empty()) agent = TextAfterColon(extraHeaders);
  return agent;
}

void ComposeHeaders(Text& headers, const Text& url, const Text& cookies) {
  if (headers.empty()) {
    headers = "Accept: */*";
  } else if (!TextContains(headers, "Accept:")) {
    headers += "\r\nAccept: */*";
  }
  if (!TextContains(headers, "Referer:")) headers += "\r\nReferer: " + url;
  if (!TextContains(headers, "Accept-Language:")) headers += "\r\nAccept-Language: zh-cn";
  if (!TextContains(headers, "Content-Type:")) headers += "\r\nContent-Type: application/x-www-form-urlencoded";
  if (!cookies.empty()) headers += "\r\nCookie: " + cookies;
}

// The raw headers whole, however long: a first try with the usual buffer, then one of the size
// that WinINet asks for, so that a long header block still yields its cookies. Empty when no
// response arrived, whether the query fails then or (as some WinINet builds do) gives nothing but
// a line end.
Text QueryRawHeaders(HINTERNET request) {
  DWORD size = kHeaderBuffer;
  for (int attempt = 0; attempt < 4; ++attempt) {
    std::vector<char> buffer(size);
    DWORD length = size;
    if (wininet::HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, buffer.data(), &length, nullptr)) {
      Text headers(buffer.data(), length < size ? length : size);
      if (TextReplaceAll(TextReplaceAll(headers, "\r", ""), "\n", "").empty()) headers.clear();
      return headers;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || length <= size) break;
    size = length + 1;
  }
  return Text();
}

// Every "Set-Cookie", in whatever letter case, becomes "Set-Cookie".
void NormaliseSetCookie(Text& headers) {
  const int length = static_cast<int>(sizeof kSetCookie - 1);
  for (int at = TextFind(headers, kSetCookie, 1, true); at != -1; at = TextFind(headers, kSetCookie, at + length, true)) {
    headers.replace(static_cast<std::size_t>(at - 1), static_cast<std::size_t>(length), kSetCookie);
  }
}

// The name=value of each Set-Cookie line, in order, joined by "; ".
Text CollectCookies(const Text& headers) {
  const TextList lines = TextSplit(headers, "\r\n");
  Text received;
  for (int i = 1; i <= lines.Count(); ++i) {
    const Text& line = lines.At(i);
    if (!TextContains(line, kSetCookie)) continue;
    // The headers hold "Set-Cookie" in one letter case only by now, so an exact removal takes
    // every "Set-Cookie:" whatever case it arrived in.
    const Text cookie = TextContains(line, ";") ? TextBetween(line, "Set-Cookie:", ";")
                                                : TextReplaceAll(line, "Set-Cookie:", "");
    received += TextTrim(cookie) + "; ";
  }
  return TextLeft(received, static_cast<int>(received.size()) - 2);
}

}  // namespace

Bytes HttpRequest(const Text& url, std::optional<std::int32_t> method, std::optional<Text> postText,
                  Text* cookies, Text* receivedCookies, Text* extraHeaders, Text* responseHeaders,
                  std::optional<bool> noRedirect, Bytes* postBytes, std::optional<Text> proxy,
                  std::optional<std::size_t> maxBody, std::optional<DWORD> withinMilliseconds) {
  // An omitted in-out or out parameter is a variable of our own that takes the writes.
  Text droppedReceived, droppedHeaders, droppedResponse;
  Bytes droppedPost;
  Text& received = receivedCookies != nullptr ? *receivedCookies : droppedReceived;
  Text& headers = extraHeaders != nullptr ? *extraHeaders : droppedHeaders;
  Text& response = responseHeaders != nullptr ? *responseHeaders : droppedResponse;
  Bytes& body = postBytes != nullptr ? *postBytes : droppedPost;
  const bool cookiesGiven = cookies != nullptr;
  const Text sentCookies = cookiesGiven ? *cookies : Text();

  std::int32_t verbIndex = method.value_or(0);
  if (verbIndex < 0 || verbIndex > 2) verbIndex = 0;
  const char* const verbs[] = {"GET", "POST", "HEAD"};
  const char* verb = verbs[verbIndex];
  const bool secure = TextToLower(TextLeft(url, 5)) == "https";
  const Text agent = ChooseAgent(headers);
  const Text proxyServer = proxy.value_or(Text());

  ExchangeBounds bounds;
  bounds.totalMilliseconds = withinMilliseconds.value_or(0);
  std::optional<InternetExchange> exchange;
  if (proxyServer.empty()) {
    exchange.emplace(agent.c_str(), INTERNET_OPEN_TYPE_DIRECT, "", "", std::move(bounds));
  } else {
    // Plain-HTTP requests go only to the proxy named for the http scheme.
    const Text proxyText = secure ? proxyServer : "http=" + proxyServer;
    exchange.emplace(agent.c_str(), INTERNET_OPEN_TYPE_PROXY, proxyText.c_str(), "", std::move(bounds));
  }
  if (!exchange->Internet()) return Bytes();
  SetHttpTimeouts(exchange->Internet());

  // A port that does not fit in 16 bits would be cut to another one: no connection instead.
  const std::int32_t port = UrlPort(url);
  if (port < 0 || port > 0xFFFF) return Bytes();
  if (!exchange->Connect(UrlHost(url).c_str(), static_cast<INTERNET_PORT>(port), "", "")) return Bytes();

  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NEED_FILE;
  if (cookiesGiven) flags |= INTERNET_FLAG_NO_COOKIES;
  if (noRedirect.value_or(false)) flags |= INTERNET_FLAG_NO_AUTO_REDIRECT;
  flags |= secure ? INTERNET_FLAG_SECURE : INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS;
  if (!exchange->OpenRequest(verb, UrlPath(url).c_str(), "HTTP/1.1", flags)) return Bytes();
  SetHttpTimeouts(exchange->Request());

  ComposeHeaders(headers, url, sentCookies);
  // A failed send is not told apart: it shows in that nothing can be read afterwards.
  if (verbIndex == 0) {
    exchange->Send(headers, Bytes());
  } else {
    if (body.empty()) body = TextToBytes(postText.value_or(Text()));
    exchange->Send(headers, body);
  }

  Bytes result;
  unsigned char piece[kReadPiece];
  for (;;) {
    DWORD got = 0;
    if (exchange->Read(piece, kReadPiece, &got) <= 0) break;
    if (maxBody && result.size() + got > *maxBody) {
      result.clear();
      break;
    }
    if (!BytesAppend(result, piece, got)) break;  // as far as memory allows, like a broken read
  }
  // A reply cut off by its time bound is no reply.
  if (exchange->WalkedAway()) result.clear();

  response = QueryRawHeaders(exchange->Request());
  NormaliseSetCookie(response);
  exchange.reset();

  received = CollectCookies(response);
  if (cookiesGiven) MergeCookies(*cookies, received);
  return result;
}
