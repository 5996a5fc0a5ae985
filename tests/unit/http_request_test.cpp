/*
 * Checks HttpRequest against a loopback server that answers from a script of responses, one per
 * request, and records each request it receives. Each test passes pointers to in-out texts
 * (cookies, received cookies, extra headers, response headers, post bytes) and checks both what
 * went out on the wire and what HttpRequest wrote back. The positional arguments are, in order:
 * url, method, post text, cookie jar, received cookies, extra headers, response headers,
 * no-redirect flag, post bytes, proxy, body limit and overall time. Call WaitUntilServed before
 * reading Requests, so that every scripted exchange has been recorded.
 */
#include "installer/support/http_request.h"

#include <gtest/gtest.h>

#include "common/loopback_http_server.h"
#include "runtime/internet.h"

namespace {

// The User-Agent that goes out when the caller's extra headers carry no User-Agent line; the tests
// compare the recorded header with it.
const char kBuiltInAgent[] = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

// Copies one byte into each char, so binary or empty bodies compare as plain text.
Text AsText(const Bytes& bytes) { return Text(bytes.begin(), bytes.end()); }

bool EndsWith(const Text& text, const Text& tail) {
  // The size check comes first so the subtraction cannot wrap; an empty tail always matches.
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The four lines a request carries when the caller gives no headers of its own.
Text UsualHeaders(const Text& url) {
  // The Referer carries the full request URL, which holds the server's port, so the expected text
  // is built per server. The four lines are joined by CR LF with none after the last.
  return "Accept: */*\r\nReferer: " + url +
         "\r\nAccept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded";
}

TEST(HttpRequest, DefaultGetSendsTheUsualHeaderLinesAndWritesThemBack) {
  // Two responses for the two requests below, served in order, so the bodies tell the calls apart.
  LoopbackHttpServer server({ScriptedResponse::Ok("first"), ScriptedResponse::Ok("second")});
  ASSERT_TRUE(server.Listening());
  const Text url = server.Url("/gengxin.php?typ=pltype");

  // The update check's call: the URL alone.
  EXPECT_EQ(AsText(HttpRequest(url)), "first");
  Text extraHeaders;
  // The extra headers argument is in-out: it starts empty here and receives the lines that were
  // composed and sent.
  EXPECT_EQ(AsText(HttpRequest(url, {}, {}, nullptr, nullptr, &extraHeaders)), "second");

  EXPECT_EQ(extraHeaders, UsualHeaders(url));
  ASSERT_TRUE(server.WaitUntilServed());
  // Both calls send the same URL, so every recorded request must match.
  for (const RecordedRequest& request : server.Requests()) {
    EXPECT_EQ(request.requestLine, "GET /gengxin.php?typ=pltype HTTP/1.1");
    // Our lines go out as composed, in order, and last: WinINet puts only its Host and
    // User-Agent lines before them.
    EXPECT_TRUE(EndsWith(request.headerBlock, "\r\n" + UsualHeaders(url) + "\r\n")) << request.headerBlock;
    EXPECT_EQ(request.Header("User-Agent"), kBuiltInAgent);
    EXPECT_FALSE(request.HasHeader("Cookie"));
    EXPECT_TRUE(request.body.empty());
  }
}

TEST(HttpRequest, AddsOnlyTheUsualLinesTheCallerDidNotWrite) {
  // given is the caller's text, composedTail is what HttpRequest appends to it, and sentAsComposed
  // is false where WinINet merges lines so the wire differs from the text.
  struct Case { Text given, composedTail; bool sentAsComposed; };
  const Text url = "/compose";
  // "{url}" stands for the full URL, known only once the server has a port. In the third case the
  // caller already wrote Referer, Accept-Language and Content-Type, so only Accept is appended.
  const Case cases[] = {
      {"Accept: text/html", "\r\nReferer: {url}\r\nAccept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded", true},
      // The tests count letter case, so a lower-case line does not stop the usual one.
      // (WinINet itself then keeps only one of the two Accept lines, so only the text is compared.)
      {"accept: text/html", "\r\nAccept: */*\r\nReferer: {url}\r\nAccept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded", false},
      {"Referer: http://elsewhere/\r\nAccept-Language: en\r\nContent-Type: text/plain", "\r\nAccept: */*", true},
      {"X-Custom: 1", "\r\nAccept: */*\r\nReferer: {url}\r\nAccept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded", true},
  };
  for (const Case& c : cases) {
    // A fresh server per case, so the single request is always at index 0.
    LoopbackHttpServer server({ScriptedResponse::Ok("ok")});
    ASSERT_TRUE(server.Listening());
    const Text fullUrl = server.Url(url);
    Text extraHeaders = c.given;

    HttpRequest(fullUrl, {}, {}, nullptr, nullptr, &extraHeaders);

    // For example, "X-Custom: 1" is expected back as itself followed by CR LF and all four usual
    // lines, with the server's real URL in the Referer.
    const Text expected = c.given + TextReplaceAll(c.composedTail, "{url}", fullUrl);
    EXPECT_EQ(extraHeaders, expected) << c.given;
    ASSERT_TRUE(server.WaitUntilServed()) << c.given;
    if (c.sentAsComposed) {
      EXPECT_TRUE(EndsWith(server.Requests().at(0).headerBlock, "\r\n" + expected + "\r\n")) << c.given;
    }
  }
}

TEST(HttpRequest, GivenCookiesGoOutInACookieLineOfTheirOwn) {
  // composed uses "{usual}" for the four usual lines and "{url}" where the lines are spelled out.
  struct Case { Text headers, cookies, composed; };
  const Case cases[] = {
      {"", "a=1; b=2", "{usual}\r\nCookie: a=1; b=2"},
      {"", "", "{usual}"},  // given but empty: no line
      // A Cookie line of the caller's does not stop ours.
      {"Cookie: z=9", "a=1",
       "Cookie: z=9\r\nAccept: */*\r\nReferer: {url}\r\nAccept-Language: zh-cn\r\n"
       "Content-Type: application/x-www-form-urlencoded\r\nCookie: a=1"},
  };
  for (const Case& c : cases) {
    LoopbackHttpServer server({ScriptedResponse::Ok("ok")});
    ASSERT_TRUE(server.Listening());
    const Text url = server.Url("/cookie-line");
    Text extraHeaders = c.headers;
    Text cookies = c.cookies;

    HttpRequest(url, {}, {}, &cookies, nullptr, &extraHeaders);

    // "{usual}" is replaced first; the URL inside UsualHeaders is already real, and the second
    // pass fills the spelled-out case.
    EXPECT_EQ(extraHeaders, TextReplaceAll(TextReplaceAll(c.composed, "{usual}", UsualHeaders(url)), "{url}", url));
    ASSERT_TRUE(server.WaitUntilServed());
    // With the caller's own Cookie line two Cookie lines go out, so the wire is checked only when
    // the caller gave no headers.
    if (c.headers.empty()) {
      EXPECT_EQ(server.Requests().at(0).Header("Cookie"), c.cookies);
    }
  }
}

TEST(HttpRequest, TakesTheAgentFromAUserAgentLine) {
  struct Case { Text extraHeaders, agent; };
  // The agent is read after the first colon of a User-Agent line, whatever its letter case, with
  // spaces trimmed and cut at the next CR LF; no such line gives the built-in agent.
  const Case cases[] = {
      {"", kBuiltInAgent},
      {"User-Agent: Foo/1\r\nX-Other: 2", "Foo/1"},
      {"X-Other: 2\r\nUser-Agent:   Foo/1  \r\nX-Third: 3", "Foo/1"},
      {"user-agent: Foo/1", "Foo/1"},  // other letter case and no CR LF behind: after the first colon
  };
  for (const Case& c : cases) {
    LoopbackHttpServer server({ScriptedResponse::Ok("ok")});
    ASSERT_TRUE(server.Listening());
    Text extraHeaders = c.extraHeaders;

    HttpRequest(server.Url("/agent"), {}, {}, nullptr, nullptr, &extraHeaders);

    ASSERT_TRUE(server.WaitUntilServed()) << c.extraHeaders;
    EXPECT_EQ(server.Requests().at(0).Header("User-Agent"), c.agent) << c.extraHeaders;
    // Whatever is appended, the caller's text stays as the unchanged start of the written-back
    // headers.
    EXPECT_EQ(TextLeft(extraHeaders, static_cast<int>(c.extraHeaders.size())), c.extraHeaders);
  }
}

TEST(HttpRequest, SendsTheBodyOfPostAndHeadAndWritesItBack) {
  const Bytes binary = {0x00, 0xFF, 'x', '\r', '\n'};
  struct Case {
    // Per the cases, method 1 sends POST and 2 sends HEAD; 0, none, 7 and -1 all send GET.
    std::optional<std::int32_t> method;
    std::optional<Text> postText;
    Bytes postBytes;
    Text verb;
    Bytes sent;
    Bytes postBytesAfter;
  };
  const Bytes form = TextToBytes("a=1&b=2");
  // Non-empty postBytes win over postText (the "ignored" case), and postBytes is written back
  // holding exactly the bytes that were sent.
  const Case cases[] = {
      {1, "a=1&b=2", {}, "POST", form, form},
      {2, "a=1&b=2", {}, "HEAD", form, form},
      {1, "ignored", binary, "POST", binary, binary},
      {1, {}, {}, "POST", {}, {}},
      {0, "a=1&b=2", {}, "GET", {}, {}},  // a GET sends no body and leaves postBytes alone
      {{}, "a=1&b=2", {}, "GET", {}, {}},
      {7, "a=1&b=2", {}, "GET", {}, {}},
      {-1, "a=1&b=2", {}, "GET", {}, {}},
  };
  for (const Case& c : cases) {
    // The HEAD reply is scripted without a body, since a response to HEAD carries none.
    LoopbackHttpServer server({ScriptedResponse::Ok(c.verb == "HEAD" ? "" : "reply")});
    ASSERT_TRUE(server.Listening());
    Bytes postBytes = c.postBytes;
    // 99 only marks an absent method in failure messages.
    const Text label = c.verb + " " + IntToText(c.method.value_or(99));

    // postBytes is the ninth argument; the three pointers and the no-redirect flag before it are
    // left unset.
    Bytes body = HttpRequest(server.Url("/form"), c.method, c.postText, nullptr, nullptr, nullptr, nullptr, {}, &postBytes);

    ASSERT_TRUE(server.WaitUntilServed()) << label;
    const RecordedRequest request = server.Requests().at(0);
    EXPECT_EQ(request.requestLine, c.verb + " /form HTTP/1.1") << label;
    EXPECT_EQ(request.body, c.sent) << label;
    EXPECT_EQ(postBytes, c.postBytesAfter) << label;
    EXPECT_EQ(AsText(body), c.verb == "HEAD" ? "" : "reply") << label;
  }
}

TEST(HttpRequest, RewritesSetCookieInAnyCaseAndCollectsTheCookies) {
  // The caller's jar a=1 is replaced by the server's a=2.
  LoopbackHttpServer server({ScriptedResponse::Ok("ok", {"set-cookie: a=2; path=/"})});
  ASSERT_TRUE(server.Listening());
  Text cookies = "a=1";
  Text received = "stale";
  Text responseHeaders;

  HttpRequest(server.Url("/jar"), {}, {}, &cookies, &received, nullptr, &responseHeaders);

  EXPECT_TRUE(TextContains(responseHeaders, "\r\nSet-Cookie: a=2; path=/\r\n")) << responseHeaders;
  EXPECT_FALSE(TextContains(responseHeaders, "set-cookie"));
  // 17 is the length of "HTTP/1.1 200 OK" plus CR LF: 8 + 1 + 3 + 1 + 2 + 2.
  EXPECT_EQ(TextLeft(responseHeaders, 17), "HTTP/1.1 200 OK\r\n");
  // The header text keeps the blank line that ends the head.
  EXPECT_TRUE(EndsWith(responseHeaders, "\r\n\r\n"));
  EXPECT_EQ(received, "a=2");
  EXPECT_EQ(cookies, "a=2");
  ASSERT_TRUE(server.WaitUntilServed());
  // The request itself carried the old jar; the server's value only reaches the written-back jar.
  EXPECT_EQ(server.Requests().at(0).Header("Cookie"), "a=1");
}

TEST(HttpRequest, ReceivedCookiesStandInTheOrderOfTheirLines) {
  struct Case { std::vector<Text> lines; Text received; };
  const Case cases[] = {
      // The paths keep WinINet's own store (used when no cookies are given) away from the
      // other tests' requests.
      {{"Set-Cookie: a=1; path=/order", "Set-Cookie: b=2"}, "a=1; b=2"},
      {{"SET-COOKIE: c=3", "X-Other: 1", "Set-cookie:  d=4 ; HttpOnly"}, "c=3; d=4"},
      {{"X-Other: 1"}, ""},
  };
  for (const Case& c : cases) {
    LoopbackHttpServer server({ScriptedResponse::Ok("ok", c.lines)});
    ASSERT_TRUE(server.Listening());
    Text received = "stale";

    // No jar is given here, so WinINet's own store is in use.
    HttpRequest(server.Url("/order/x"), {}, {}, nullptr, &received);

    EXPECT_EQ(received, c.received) << c.lines.at(0);
  }
}

TEST(HttpRequest, CarriesTheCookieJarFromOneRequestToTheNext) {
  // Three replies: the first sets two cookies, the second deletes tmp and adds new, and the third
  // sets nothing.
  LoopbackHttpServer server({
      ScriptedResponse::Ok("1", {"Set-Cookie: sid=1; path=/", "Set-Cookie: tmp=x"}),
      ScriptedResponse::Ok("2", {"Set-Cookie: tmp=deleted; path=/", "Set-Cookie: new=2"}),
      ScriptedResponse::Ok("3"),
  });
  ASSERT_TRUE(server.Listening());
  Text jar;
  Text received;

  HttpRequest(server.Url("/one"), {}, {}, &jar, &received);
  // An empty jar takes both cookies of the first reply in their order.
  EXPECT_EQ(jar, "sid=1; tmp=x");
  HttpRequest(server.Url("/two"), {}, {}, &jar, &received);
  EXPECT_EQ(received, "tmp=deleted;new=2");
  // tmp is dropped because its value is deleted, and new=2 stands before the kept sid=1.
  EXPECT_EQ(jar, "new=2; sid=1");
  HttpRequest(server.Url("/three"), {}, {}, &jar, &received);
  // A reply without Set-Cookie empties received but leaves the jar as it was.
  EXPECT_EQ(received, "");
  EXPECT_EQ(jar, "new=2; sid=1");

  ASSERT_TRUE(server.WaitUntilServed());
  const std::vector<RecordedRequest> requests = server.Requests();
  // The first request goes out with an empty jar and therefore without a Cookie line.
  EXPECT_FALSE(requests.at(0).HasHeader("Cookie"));
  EXPECT_EQ(requests.at(1).Header("Cookie"), "sid=1; tmp=x");
  EXPECT_EQ(requests.at(2).Header("Cookie"), "new=2; sid=1");
}

TEST(HttpRequest, GivenCookiesKeepWinInetsCookieStoreOut) {
  // The path attributes keep the store's cookies to /store and /nostore only.
  LoopbackHttpServer server({
      ScriptedResponse::Ok("1", {"Set-Cookie: stored=1; path=/store"}),
      ScriptedResponse::Ok("2"),
      ScriptedResponse::Ok("3"),
      ScriptedResponse::Ok("4", {"Set-Cookie: unstored=1; path=/nostore"}),
      ScriptedResponse::Ok("5"),
  });
  ASSERT_TRUE(server.Listening());
  Text jar;

  HttpRequest(server.Url("/store/a"));             // WinINet keeps stored=1 ...
  HttpRequest(server.Url("/store/b"));             // ... and sends it on
  HttpRequest(server.Url("/store/c"), {}, {}, &jar);  // but not with a jar of the caller's
  Text secondJar;
  HttpRequest(server.Url("/nostore/a"), {}, {}, &secondJar);  // nor does it keep what comes then
  HttpRequest(server.Url("/nostore/b"));

  ASSERT_TRUE(server.WaitUntilServed());
  const std::vector<RecordedRequest> requests = server.Requests();
  // Without a jar, the cookie stored by WinINet on the first request is sent on the second.
  EXPECT_EQ(requests.at(1).Header("Cookie"), "stored=1");
  EXPECT_FALSE(requests.at(2).HasHeader("Cookie"));
  // The cookie set while a jar was given never reached the store, yet it did reach that jar.
  EXPECT_FALSE(requests.at(4).HasHeader("Cookie"));
  EXPECT_EQ(secondJar, "unstored=1");
}

TEST(HttpRequest, ReturnsTheWholeBodyWhateverTheStatus) {
  Text long3000;
  // Fills 3000 letters running a to z over and over.
  for (int i = 0; long3000.size() < 3000; ++i) long3000 += static_cast<char>('a' + i % 26);
  struct Case { Text status, body; };
  const Case cases[] = {
      {"HTTP/1.1 200 OK", long3000},
      {"HTTP/1.1 200 OK", Text(2048, 'b')},
      {"HTTP/1.1 500 Internal Server Error", "<html>broken</html>"},
      {"HTTP/1.1 404 Not Found", ""},
  };
  for (const Case& c : cases) {
    LoopbackHttpServer server({ScriptedResponse::Status(c.status, c.body)});
    ASSERT_TRUE(server.Listening());
    Text responseHeaders;

    Bytes body = HttpRequest(server.Url("/body"), {}, {}, nullptr, nullptr, nullptr, &responseHeaders);

    // Sizes are compared on their own and the bodies through ==, so a failure does not print
    // thousands of bytes.
    EXPECT_EQ(body.size(), c.body.size()) << c.status;
    EXPECT_TRUE(AsText(body) == c.body) << c.status;
    EXPECT_EQ(TextLeft(responseHeaders, static_cast<int>(c.status.size())), c.status);
  }
}

TEST(HttpRequest, ABodyLongerThanTheGivenLimitCountsAsNone) {
  // Cases: exactly the limit is kept, one byte over or five times over gives an empty body, and no
  // limit keeps everything.
  constexpr std::size_t kLimit = 64 * 1024;
  struct Case { std::size_t size; std::optional<std::size_t> limit; std::size_t kept; };
  const Case cases[] = {{kLimit, kLimit, kLimit}, {kLimit + 1, kLimit, 0}, {5 * kLimit, kLimit, 0},
                        {kLimit + 1, std::nullopt, kLimit + 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    ScriptedResponse response = ScriptedResponse::Ok(Text(c.size, 'r'));
    // Even sizes get a Content-Length and odd ones do not, so the over-limit cases cover a reply
    // with no announced length.
    response.announceLength = c.size % 2 == 0;  // announced or not, the bytes are counted
    LoopbackHttpServer server({response});
    ASSERT_TRUE(server.Listening());

    // The body limit is the eleventh argument.
    Bytes body = HttpRequest(server.Url("/reply"), {}, {}, nullptr, nullptr, nullptr, nullptr, {}, nullptr, {},
                             c.limit);

    EXPECT_EQ(body.size(), c.kept);
  }
}

// A service that takes the request and never answers is given up after the library's timeout.
TEST(HttpRequest, AServiceThatNeverAnswersIsGivenUpAfterTheTimeout) {
  // The server stays silent for 60 s, far longer than kHttpTimeoutMilliseconds.
  LoopbackHttpServer server({ScriptedResponse::Silent(60000)});
  ASSERT_TRUE(server.Listening());
  const DWORD start = ::GetTickCount();

  EXPECT_TRUE(HttpRequest(server.Url("/gengxin.php")).empty());

  const DWORD waited = ::GetTickCount() - start;
  // The call must give up close to the library's timeout: no earlier than one second before it and
  // before eight seconds after it.
  EXPECT_GE(waited, kHttpTimeoutMilliseconds - 1000);
  EXPECT_LT(waited, kHttpTimeoutMilliseconds + 8000);
}

ScriptedResponse Trickled(const Text& body, unsigned intervalMs, bool headAtOnce) {
  // The Set-Cookie line lets the test see that a reply cut short yields no cookies either.
  ScriptedResponse response = ScriptedResponse::Ok(body, {"Set-Cookie: a=1"});
  response.byteIntervalMilliseconds = intervalMs;
  response.headAtOnce = headAtOnce;
  return response;
}

// A service that keeps sending a byte now and then never falls silent for the library's timeout:
// a reply that has not ended within the given time counts as none (no body, no headers, no
// cookies), whether its head or its body trickles; one that ends in time is whole.
TEST(HttpRequest, AReplyThatHasNotEndedWithinTheGivenTimeCountsAsNone) {
  for (const bool headAtOnce : {false, true}) {
    SCOPED_TRACE(headAtOnce ? "the body trickles" : "the head trickles");
    // 200 bytes at one byte per 200 ms take about 40 s, far past the 1500 ms allowed below.
    LoopbackHttpServer server({Trickled(Text(200, 'x'), 200, headAtOnce)});
    ASSERT_TRUE(server.Listening());
    Text response = "before", received = "before";
    const DWORD start = ::GetTickCount();

    // The overall time in milliseconds is the twelfth argument.
    EXPECT_TRUE(HttpRequest(server.Url("/gengxin.php"), {}, {}, nullptr, &received, nullptr, &response, {}, nullptr,
                            {}, {}, 1500)
                    .empty());

    const DWORD waited = ::GetTickCount() - start;
    // Between 1400 and 3500 ms means the call gave up near the 1500 ms given, not at the library's
    // timeout.
    EXPECT_GE(waited, 1400u);
    EXPECT_LT(waited, 3500u);
    EXPECT_EQ(response, "");
    EXPECT_EQ(received, "");
  }
  // Seven bytes at 50 ms each end within a second, well inside the 20000 ms allowed.
  LoopbackHttpServer server({Trickled("in time", 50, false)});
  ASSERT_TRUE(server.Listening());
  Text received;
  EXPECT_EQ(AsText(HttpRequest(server.Url("/gengxin.php"), {}, {}, nullptr, &received, nullptr, nullptr, {}, nullptr,
                               {}, {}, 20000)),
            "in time");
  EXPECT_EQ(received, "a=1");
}

TEST(HttpRequest, ReadsResponseHeadersLongerThanTheUsualBufferWhole) {
  std::vector<Text> lines;
  // 80 lines of about 113 bytes each make a head of over 8000 bytes; Set-Cookie comes last, so it
  // is only seen if the whole head is read.
  for (int i = 0; i < 80; ++i) lines.push_back("X-Filler-" + IntToText(i) + ": " + Text(100, 'f'));
  lines.push_back("Set-Cookie: late=1; path=/late");
  LoopbackHttpServer server({ScriptedResponse::Ok("ok", lines)});
  ASSERT_TRUE(server.Listening());
  Text jar;
  Text received;
  Text responseHeaders;

  EXPECT_EQ(AsText(HttpRequest(server.Url("/late"), {}, {}, &jar, &received, nullptr, &responseHeaders)), "ok");

  EXPECT_GT(responseHeaders.size(), 8000u);
  EXPECT_TRUE(TextContains(responseHeaders, "\r\nX-Filler-0: "));
  EXPECT_TRUE(TextContains(responseHeaders, "\r\nSet-Cookie: late=1; path=/late\r\n"));
  EXPECT_EQ(received, "late=1");
  EXPECT_EQ(jar, "late=1");
}

TEST(HttpRequest, NoAnswerGivesEmptyBytesWithTheHeadersAndBodyAlreadyWritten) {
  LoopbackHttpServer silent({ScriptedResponse::NoAnswer()});
  ASSERT_TRUE(silent.Listening());
  // The first URL names a port with nothing listening; the second reaches a server that accepts
  // but never answers.
  const Text urls[] = {"http://127.0.0.1:" + IntToText(UnusedLoopbackPort()) + "/closed", silent.Url("/silent")};
  for (const Text& url : urls) {
    // The leading space survives into the Cookie line, which then shows two spaces, while the
    // merge tidies the jar to "a=1; b=2".
    Text cookies = " a=1 ;b=2";
    Text received = "stale=1";
    Text extraHeaders;
    Text responseHeaders = "stale";
    Bytes postBytes;

    Bytes body = HttpRequest(url, 1, "a=1&b=2", &cookies, &received, &extraHeaders, &responseHeaders, {}, &postBytes);

    EXPECT_TRUE(body.empty()) << url;
    EXPECT_EQ(extraHeaders, UsualHeaders(url) + "\r\nCookie:  a=1 ;b=2") << url;
    EXPECT_EQ(postBytes, TextToBytes("a=1&b=2")) << url;
    // Response headers and received cookies are cleared even though no reply came.
    EXPECT_EQ(responseHeaders, "") << url;
    EXPECT_EQ(received, "") << url;
    EXPECT_EQ(cookies, "a=1; b=2") << url;  // the merge still ran, with nothing received
  }
}

TEST(HttpRequest, WritesNothingWhenTheRequestCannotBeOpened) {
  // An empty host and port 70000, above 65535, both fail before any request is opened.
  const Text urls[] = {"http:///no-host", "http://127.0.0.1:70000/port-too-large"};
  for (const Text& url : urls) {
    Text cookies = "a=1";
    Text received = "r";
    Text extraHeaders = "X-Mine: 1";
    Text responseHeaders = "h";
    Bytes postBytes;

    Bytes body = HttpRequest(url, 1, "a=1&b=2", &cookies, &received, &extraHeaders, &responseHeaders, {}, &postBytes);

    EXPECT_TRUE(body.empty()) << url;
    EXPECT_EQ(cookies, "a=1") << url;
    EXPECT_EQ(received, "r") << url;
    EXPECT_EQ(extraHeaders, "X-Mine: 1") << url;
    EXPECT_EQ(responseHeaders, "h") << url;
    // postBytes stays empty: it is written only once a request has been opened.
    EXPECT_TRUE(postBytes.empty()) << url;
  }
}

TEST(HttpRequest, FollowsRedirectionsUnlessToldNotTo) {
  for (bool noRedirect : {false, true}) {
    LoopbackHttpServer server({ScriptedResponse::Status("HTTP/1.1 302 Found", "moved", {"Location: /target"}),
                               ScriptedResponse::Ok("target")});
    ASSERT_TRUE(server.Listening());

    // The no-redirect flag is the eighth argument.
    Bytes body = HttpRequest(server.Url("/start"), {}, {}, nullptr, nullptr, nullptr, nullptr, noRedirect);

    EXPECT_EQ(AsText(body), noRedirect ? "moved" : "target");
    // With no-redirect the second scripted response is never asked for, so WaitUntilServed gives
    // up after 300 ms and returns false.
    EXPECT_EQ(server.WaitUntilServed(noRedirect ? 300 : 5000), !noRedirect);
    const std::vector<RecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), noRedirect ? 1u : 2u);
    if (!noRedirect) {
      EXPECT_EQ(requests.at(1).requestLine, "GET /target HTTP/1.1");
    }
  }
}

TEST(HttpRequest, APlainHttpRequestGoesThroughTheProxy) {
  LoopbackHttpServer origin({ScriptedResponse::Ok("from the origin")});
  LoopbackHttpServer proxy({ScriptedResponse::Ok("from the proxy")});
  ASSERT_TRUE(origin.Listening() && proxy.Listening());
  const Text url = origin.Url("/via/proxy?x=1");

  // The proxy is the tenth argument, given as host:port.
  Bytes body = HttpRequest(url, {}, {}, nullptr, nullptr, nullptr, nullptr, {}, nullptr, "127.0.0.1:" + IntToText(proxy.Port()));

  EXPECT_EQ(AsText(body), "from the proxy");
  ASSERT_TRUE(proxy.WaitUntilServed());
  // Through a proxy the request line carries the absolute URL instead of the path alone.
  EXPECT_EQ(proxy.Requests().at(0).requestLine, "GET " + url + " HTTP/1.1");
  EXPECT_TRUE(origin.Requests().empty());
}

TEST(HttpRequest, ASecureUrlInAnyLetterCaseAsksTheProxyForATunnel) {
  // The request goes out over TLS, so the proxy is asked for a tunnel rather than for the page.
  // It refuses, which ends the exchange.
  LoopbackHttpServer origin({ScriptedResponse::Ok("never")});
  LoopbackHttpServer proxy({ScriptedResponse::Status("HTTP/1.1 403 Forbidden", "no tunnel")});
  ASSERT_TRUE(origin.Listening() && proxy.Listening());
  // CONNECT names the host and port only, so that text is what the proxy's request line must
  // carry.
  const Text hostPort = "127.0.0.1:" + IntToText(origin.Port());

  // The scheme is written in upper case to show it is recognised whatever its letter case.
  HttpRequest("HTTPS://" + hostPort + "/secure", {}, {}, nullptr, nullptr, nullptr, nullptr, {}, nullptr,
              "127.0.0.1:" + IntToText(proxy.Port()));

  ASSERT_TRUE(proxy.WaitUntilServed());
  EXPECT_EQ(proxy.Requests().at(0).requestLine, "CONNECT " + hostPort + " HTTP/1.1");
  EXPECT_TRUE(origin.Requests().empty());
}

}  // namespace
