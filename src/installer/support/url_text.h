// Cutting texts between marks, and URLs into host, port and path.
#pragma once

#include <cstdint>
#include <optional>

#include "runtime/text.h"

// The text between the first startMark at or after startPosition and the first endMark behind
// it; the empty text when either is missing. "#引号" in a mark stands for a double quote. An
// empty start mark counts as found at the text's first byte; an empty end mark gives the empty
// text.
Text TextBetween(const Text& text, const Text& startMark, const Text& endMark,
                 std::optional<std::int32_t> startPosition = {}, std::optional<bool> ignoreCase = {});

// Everything after the first ":", without blanks at its ends; the empty text without a ":".
Text TextAfterColon(const Text& text);

// The host of `url` in lower case. Without labelCount it is the text behind "https://" (when the
// URL starts with it) or behind the first "http://" (added in front when missing), up to the
// next "/"; rootDomain keeps its last two labels. With labelCount the schemes are removed and the
// host keeps labelCount + 1 labels (rootDomain) or labelCount + 2. The port stays only with
// keepPort.
Text UrlHost(const Text& url, std::optional<bool> rootDomain = {}, std::optional<bool> keepPort = {},
             std::optional<std::int32_t> labelCount = {});

// The port written after the host, else 443 for an "https" URL and 80 for any other.
std::int32_t UrlPort(const Text& url);

// The URL from the first "/" behind its host to its end, query included, in the URL's own
// letter case; "/" when it has none.
Text UrlPath(const Text& url);
