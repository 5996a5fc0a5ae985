#include "runtime/internet.h"

#include <gtest/gtest.h>

#include "base/handles.h"
#include "common/loopback_http_server.h"
#include "common/scratch_folder.h"
#include "common/unix_link.h"
#include "runtime/files.h"
#include "runtime/internet_exchange.h"
#include "runtime/wininet_library.h"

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

// A service that accepts and then says nothing, or falls silent half-way through the body, is
// given up once nothing has come for the library's timeout, with what arrived.
TEST(HttpReadFile, AServiceThatFallsSilentIsGivenUpAfterTheTimeout) {
  ScriptedResponse halfway = ScriptedResponse::Ok(Text(4000, 'h'));
  halfway.bodyBytesBeforeClose = 1500;
  halfway.stallMilliseconds = 60000;
  struct Case { const char* what; ScriptedResponse response; std::size_t arrived; };
  const Case cases[] = {{"no answer", ScriptedResponse::Silent(60000), 0}, {"half a body", halfway, 1500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoopbackHttpServer server({c.response});
    ASSERT_TRUE(server.Listening());
    const DWORD start = ::GetTickCount();

    Bytes body = HttpReadFile(server.Url("/stalled.zip"));

    const DWORD waited = ::GetTickCount() - start;
    EXPECT_EQ(body.size(), c.arrived);
    EXPECT_GE(waited, kHttpTimeoutMilliseconds - 1000);
    EXPECT_LT(waited, kHttpTimeoutMilliseconds + 8000);
  }
}

Bytes Varied(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>((i * 31u) % 253u);
  return bytes;
}

TEST(HttpDownloadFile, WritesTheBodyIntoANewFileInPlaceOfWhatBoreTheName) {
  ScratchFolder folder("download");
  const Text path = folder / "update.zip";
  ASSERT_TRUE(WriteWholeFile(path, Bytes(700000, 'o')));
  ASSERT_TRUE(::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  const Bytes body = Varied(300001);
  ScriptedResponse response = ScriptedResponse::Ok(Text(body.begin(), body.end()));
  response.announceLength = false;
  LoopbackHttpServer server({response});
  ASSERT_TRUE(server.Listening());

  EXPECT_EQ(HttpDownloadFile(server.Url("/update.zip"), path, [] { return true; }), 1);

  EXPECT_TRUE(RtReadFile(path) == body);
  EXPECT_EQ(server.Requests().at(0).requestLine, "GET /update.zip HTTP/1.0");
}

// Someone placed a link under the name the download is written to: the link goes as a name, its
// target keeps its bytes, and the body lands under the name.
TEST(HttpDownloadFile, ReplacesALinkUnderTheNameAndLeavesItsTarget) {
  ScratchFolder folder("download-link");
  const Text target = folder / "target.bin";
  ASSERT_TRUE(WriteWholeFile(target, Bytes(20, 't')));
  const Text path = folder / "update.zip";
  UnixLink link(path, target);
  ASSERT_TRUE(link.Made());
  const Bytes body = Varied(70000);
  LoopbackHttpServer server({ScriptedResponse::Ok(Text(body.begin(), body.end()))});
  ASSERT_TRUE(server.Listening());

  EXPECT_EQ(HttpDownloadFile(server.Url("/update.zip"), path, [] { return true; }), 1);

  EXPECT_TRUE(RtReadFile(path) == body);
  EXPECT_TRUE(RtReadFile(target) == Bytes(20, 't'));
}

// The setup's window is asked all along, between pieces and while waiting for them, whether to
// go on; a close deletes the file meanwhile.
TEST(HttpDownloadFile, StopsWhenToldAndLetsTheFileBeDeletedMeanwhile) {
  ScratchFolder folder("download-stop");
  const Text path = folder / "update.zip";
  const Bytes body = Varied(200);
  ScriptedResponse slow = ScriptedResponse::Ok(Text(body.begin(), body.end()));
  slow.byteIntervalMilliseconds = 20;
  slow.headAtOnce = true;
  LoopbackHttpServer server({slow});
  ASSERT_TRUE(server.Listening());
  int asked = 0;
  bool deleted = false;
  const DWORD start = ::GetTickCount();

  const int outcome = HttpDownloadFile(server.Url("/update.zip"), path, [&] {
    if (++asked < 3) return true;
    deleted = ::DeleteFileA(path.c_str()) != FALSE;
    return false;
  });

  EXPECT_EQ(outcome, 0);
  EXPECT_LT(::GetTickCount() - start, 2000u);  // not the whole slow body (4 s)
  EXPECT_EQ(asked, 3);
  EXPECT_TRUE(deleted);
  EXPECT_FALSE(FileExistsAt(path));
  // The connection closes with the download: the service sees the client go.
  EXPECT_TRUE(server.WaitUntilServed(15000));
}

// A download that brings less than the pace asks for in a window is given up, however long it
// would go on and whatever came before that window. One that keeps the pace arrives whole.
TEST(HttpDownloadFile, ADownloadSlowerThanItsPaceIsGivenUp) {
  ScratchFolder folder("download-pace");
  const Bytes body = Varied(4000);
  ScriptedResponse response = ScriptedResponse::Ok(Text(body.begin(), body.end()));
  response.byteIntervalMilliseconds = 200;
  response.headAtOnce = true;
  response.bodyBytesAtOnce = 2000;  // then a byte every fifth of a second
  LoopbackHttpServer server({response, ScriptedResponse::Ok(Text(body.begin(), body.end()))});
  ASSERT_TRUE(server.Listening());
  const DWORD start = ::GetTickCount();

  EXPECT_EQ(HttpDownloadFile(server.Url("/slow.zip"), folder / "slow.zip", [] { return true; }, 1024, 4000), 0);

  const DWORD waited = ::GetTickCount() - start;
  // Given up a window after the burst, when the bytes of the window since then fell short.
  EXPECT_GE(waited, 3900u);
  EXPECT_LT(waited, 9000u);
  const Bytes kept = RtReadFile(folder / "slow.zip");
  EXPECT_GE(kept.size(), 2000u);
  EXPECT_LT(kept.size(), 2050u);

  EXPECT_EQ(HttpDownloadFile(server.Url("/fast.zip"), folder / "fast.zip", [] { return true; }, 1024, 4000), 1);
  EXPECT_TRUE(RtReadFile(folder / "fast.zip") == body);
}

// A download walked away from while WinINet still reads for it leaves WinINet its record, which
// goes once WinINet has closed the request; so does an exchange that ended as usual.
TEST(HttpDownloadFile, WhatAWalkedAwayStepLeftIsFreedOnceWinInetClosesIt) {
  ScratchFolder folder("download-record");
  ScriptedResponse halfway = ScriptedResponse::Ok(Text(4000, 'h'));
  halfway.bodyBytesBeforeClose = 1500;
  halfway.stallMilliseconds = 60000;
  LoopbackHttpServer server({halfway, ScriptedResponse::Ok("whole")});
  ASSERT_TRUE(server.Listening());
  int asked = 0;

  EXPECT_EQ(HttpDownloadFile(server.Url("/update.zip"), folder / "stalled.zip", [&] { return ++asked < 5; }), 0);
  EXPECT_EQ(HttpDownloadFile(server.Url("/update.zip"), folder / "whole.zip", [] { return true; }), 1);

  const DWORD start = ::GetTickCount();
  while (InternetExchange::RecordsHeld() != 0 && ::GetTickCount() - start < 15000) ::Sleep(50);
  EXPECT_EQ(InternetExchange::RecordsHeld(), 0);
}

TEST(HttpDownloadFile, AFailedRequestLeavesAnEmptyFileAndNoFileNoDownload) {
  ScratchFolder folder("download-fail");
  const Text closedPort = "http://127.0.0.1:" + IntToText(UnusedLoopbackPort()) + "/update.zip";
  ASSERT_TRUE(WriteWholeFile(folder / "update.zip", Bytes(10, 'o')));

  EXPECT_EQ(HttpDownloadFile(closedPort, folder / "update.zip", [] { return true; }), 0);
  EXPECT_TRUE(FileExistsAt(folder / "update.zip"));
  EXPECT_TRUE(RtReadFile(folder / "update.zip").empty());

  EXPECT_EQ(HttpDownloadFile(closedPort, folder / "missing\\update.zip", [] { return true; }), -1);
  EXPECT_EQ(HttpDownloadFile(closedPort, "", [] { return true; }), -1);
}

}  // namespace
