// The run time's internet library.
#pragma once

#include "runtime/text.h"

// One HTTP/1.0 GET of the URL up to its first "#", agent "Mozilla/4.0 (compatible; MSIE 6.0;
// Windows NT 5.0)", header "Accept: */*", no proxy, the cache neither read nor written, TLS for
// an "https" URL. The whole body whatever the status; empty bytes when the URL is empty or
// cannot be parsed, or when opening, connecting or sending fails; the bytes received so far
// when a read fails part-way.
Bytes HttpReadFile(const Text& url);
