// One whole HTTP or HTTPS exchange through WinINet.
#pragma once

#include <cstdint>
#include <optional>

#include <windows.h>

#include "runtime/text.h"

// Sends one request to `url` and returns the whole response body, whatever its status.
//
// method: 0 GET, 1 POST, 2 HEAD; anything else is GET. postText: the body of a POST or HEAD
// when *postBytes is empty. The pointer parameters are the caller's variables, written on the
// way out; nullptr stands for a variable of the routine's own that is dropped afterwards.
//   cookies          in-out. Given (not nullptr, even when empty): sent as a Cookie line,
//                    WinINet's own cookie store is left out, and it receives the merged jar.
//   receivedCookies  out: the response's cookies, name=value each.
//   extraHeaders     in-out: request header lines separated by CR LF; the usual Accept, Referer,
//                    Accept-Language and Content-Type lines are added when missing, and it
//                    receives the header text that was sent. A "User-Agent:" line in it names
//                    the agent.
//   responseHeaders  out: the raw response headers, every "Set-Cookie" in this letter case;
//                    empty when no response arrived.
//   postBytes        in-out: the body of a POST or HEAD; an empty one receives postText's bytes.
// noRedirect: redirections are not followed. proxy: a proxy server, direct access when empty.
// maxBody: a body longer than this many bytes counts as none (empty bytes); without it the
// body's length is not limited. withinMilliseconds: a response that has not ended this long after
// the request was sent counts as none (empty bytes); without it a service that keeps sending is
// waited for as long as it does.
//
// Empty bytes, with no parameter written, when the internet handle, the connection or the
// request cannot be opened; empty bytes when no body arrives. A service that stays silent for
// longer than the internet library's timeouts counts as one that sent nothing more.
Bytes HttpRequest(const Text& url, std::optional<std::int32_t> method = {}, std::optional<Text> postText = {},
                  Text* cookies = nullptr, Text* receivedCookies = nullptr, Text* extraHeaders = nullptr,
                  Text* responseHeaders = nullptr, std::optional<bool> noRedirect = {},
                  Bytes* postBytes = nullptr, std::optional<Text> proxy = {},
                  std::optional<std::size_t> maxBody = {}, std::optional<DWORD> withinMilliseconds = {});
