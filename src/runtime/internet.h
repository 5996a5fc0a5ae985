// The run time's internet library.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <cstdint>
#include <functional>

#include "runtime/text.h"

// The longest a request waits to connect, to send, and for the next bytes of an answer: a
// service silent for longer counts as failed. A download that keeps making progress is never
// cut off by a total time.
constexpr DWORD kHttpTimeoutMilliseconds = 10000;

// Gives a WinINet handle the connect, send and receive timeouts above. A request handle needs
// its own: not every WinINet passes a session's timeouts on to its requests.
void SetHttpTimeouts(HINTERNET handle);

// One HTTP/1.0 GET of the URL up to its first "#", agent "Mozilla/4.0 (compatible; MSIE 6.0;
// Windows NT 5.0)", header "Accept: */*", no proxy, the cache neither read nor written, TLS for
// an "https" URL. The whole body whatever the status; empty bytes when the URL is empty or
// cannot be parsed, or when opening, connecting or sending fails; the bytes received so far
// when a read fails part-way, times out, or more memory cannot be had.
Bytes HttpReadFile(const Text& url);

// HttpReadFile's request, with the body written into the file `path` as it arrives, so that
// memory stays flat whatever the body's size. The file is made anew first (an existing file of
// that name, or a link, is replaced as a name, never written into or through) and holds
// whatever arrived: nothing when nothing did. `keepGoing` is asked before each piece; false
// stops the download there, and it is asked several times a second while the download waits for
// the service. With a window given, the download stops too once less than `leastBytes` arrived
// in the last `windowMilliseconds` (counted from the request on), and once the body would pass
// `mostBytes` (what would pass it is not written). The file is opened so that others may delete
// it meanwhile. 1 when the body arrived whole, 0 when the request failed or the download stopped
// part-way, -1 when the file could not be made.
int HttpDownloadFile(const Text& url, const Text& path, const std::function<bool()>& keepGoing,
                     DWORD leastBytes = 0, DWORD windowMilliseconds = 0, std::uint64_t mostBytes = UINT64_MAX);
