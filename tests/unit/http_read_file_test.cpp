#include "runtime/internet.h"

#include <gtest/gtest.h>

#include "common/loopback_http_server.h"
#include "runtime/handles.h"

namespace {

Text AsText(const Bytes& bytes) { return Text(bytes.begin(), bytes.end()); }

bool InUrlCache(const Text& url) {
  DWORD size = 0;
  return !GetUrlCacheEntryInfoA(url.c_str(), nullptr, &size) && GetLastError() == ERROR_INSUFFICIENT_BUFFER;
}

// A GET as WinINet does it by default, cache and all.
Bytes PlainWinInetGet(const Text& url) {
  Bytes body;
  UniqueInternetHandle internet(InternetOpenA("test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
  UniqueInternetHandle request(InternetOpenUrlA(internet.Get(), url.c_str(), nullptr, 0, 0, 0));
  unsigned char piece[1024];
  DWORD got = 0;
  while (request && InternetReadFile(request.Get(), piece, sizeof piece, &got) && got > 0) {
    body.insert(body.end(), piece, piece + got);
  }
  return body;
}

TEST(HttpReadFile, SendsOneHttp10GetWithItsAgentAndAcceptHeader) {
  LoopbackHttpServer server({ScriptedResponse::Ok("archive bytes")});
  ASSERT_TRUE(server.Listening());

  Bytes body = HttpReadFile(server.Url("/files/update.zip?v=3"));

  EXPECT_EQ(AsText(body), "archive bytes");
  ASSERT_TRUE(server.WaitUntilServed());
  const RecordedRequest request = server.Requests().at(0);
  EXPECT_EQ(request.requestLine, "GET /files/update.zip?v=3 HTTP/1.0");
  EXPECT_EQ(request.Header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)");
  EXPECT_EQ(request.Header("Accept"), "*/*");
  EXPECT_EQ(request.Header("Host"), "127.0.0.1:" + IntToText(server.Port()));
  EXPECT_TRUE(request.body.empty());
}

TEST(HttpReadFile, AsksForThePathAndQueryWithoutTheFragment) {
  struct Case { Text path, requestLine; };
  const Case cases[] = {
      {"/a/b.zip?q=1#part#two", "GET /a/b.zip?q=1 HTTP/1.0"},
      {"/a/b.zip#", "GET /a/b.zip HTTP/1.0"},
      {"", "GET / HTTP/1.0"},
      {"?only=query", "GET /?only=query HTTP/1.0"},
  };
  for (const Case& c : cases) {
    LoopbackHttpServer server({ScriptedResponse::Ok("x")});
    ASSERT_TRUE(server.Listening());

    EXPECT_EQ(AsText(HttpReadFile(server.Url(c.path))), "x") << c.path;

    ASSERT_TRUE(server.WaitUntilServed()) << c.path;
    EXPECT_EQ(server.Requests().at(0).requestLine, c.requestLine);
  }
}

TEST(HttpReadFile, ReturnsAnErrorPagesBodyLikeAnyOther) {
  LoopbackHttpServer server({ScriptedResponse::Status("HTTP/1.1 404 Not Found", "<html>no such file</html>")});
  ASSERT_TRUE(server.Listening());

  EXPECT_EQ(AsText(HttpReadFile(server.Url("/missing.zip"))), "<html>no such file</html>");
}

TEST(HttpReadFile, ReadsALargeBodyWhole) {
  Text big;
  for (int i = 0; big.size() < 300000; ++i) big += IntToText(i) + ",";
  LoopbackHttpServer server({ScriptedResponse::Ok(big, {"Content-Type: application/zip"})});
  ASSERT_TRUE(server.Listening());

  Bytes body = HttpReadFile(server.Url("/big.zip"));

  EXPECT_EQ(body.size(), big.size());
  EXPECT_TRUE(AsText(body) == big);
}

TEST(HttpReadFile, ABodyCutShortByTheServerGivesWhatArrived) {
  Text whole(4000, 'z');
  for (std::size_t i = 0; i < whole.size(); i += 100) whole[i] = 'A';
  ScriptedResponse response = ScriptedResponse::Ok(whole);
  response.bodyBytesBeforeClose = 1500;
  LoopbackHttpServer server({response});
  ASSERT_TRUE(server.Listening());

  Bytes body = HttpReadFile(server.Url("/cut.zip"));

  EXPECT_EQ(AsText(body), whole.substr(0, 1500));
}

TEST(HttpReadFile, ABodyWithoutLengthEndsWhenTheServerCloses) {
  ScriptedResponse response = ScriptedResponse::Status("HTTP/1.0 200 OK", Text(2500, 'q'));
  response.announceLength = false;
  LoopbackHttpServer server({response});
  ASSERT_TRUE(server.Listening());

  EXPECT_EQ(HttpReadFile(server.Url("/stream")).size(), 2500u);
}

TEST(HttpReadFile, LeavesNothingInTheUrlCache) {
  const std::vector<Text> cacheable = {"Cache-Control: max-age=3600"};
  LoopbackHttpServer server({ScriptedResponse::Ok("cached", cacheable), ScriptedResponse::Ok("not cached", cacheable)});
  ASSERT_TRUE(server.Listening());
  const Text control = server.Url("/cache/control.zip");
  const Text url = server.Url("/cache/update.zip");

  ASSERT_EQ(AsText(PlainWinInetGet(control)), "cached");
  ASSERT_TRUE(InUrlCache(control));  // the cache does take such a response
  EXPECT_EQ(AsText(HttpReadFile(url)), "not cached");

  EXPECT_FALSE(InUrlCache(url));
}

TEST(HttpReadFile, GivesEmptyBytesWhenThereIsNothingToRead) {
  const Text closedPort = "http://127.0.0.1:" + IntToText(UnusedLoopbackPort()) + "/file.zip";
  const Text cases[] = {"", "not a url", "#only-a-fragment", "ftp://127.0.0.1/file.zip", "http://", closedPort};
  for (const Text& url : cases) {
    EXPECT_TRUE(HttpReadFile(url).empty()) << url;
  }
}

TEST(HttpReadFile, AServerThatClosesWithoutAnsweringGivesEmptyBytes) {
  LoopbackHttpServer server({ScriptedResponse::NoAnswer()});
  ASSERT_TRUE(server.Listening());

  EXPECT_TRUE(HttpReadFile(server.Url("/silent.zip")).empty());
}

}  // namespace
