// The cookie jar of the HTTP request routine, kept as one text of name=value pieces.
#pragma once

#include "runtime/text.h"

// Folds the cookies a server set (`receivedCookies`) into the ones sent (`cookies`): received
// cookies first, in their order, then the sent ones whose names the server did not set; cookies
// ending in "=deleted" leave the jar; exact repeats go. `cookies` receives the result, joined
// by "; ", and `receivedCookies` its own text without blanks. Returns a copy of the result.
Text MergeCookies(Text& cookies, Text& receivedCookies);

// The text before the cookie's first "=" (all of it without one), without blanks at its ends.
Text CookieName(const Text& cookie);

// Whether some cookie of the list has the name `name` (letter case counts).
bool CookieListHasName(const TextList& cookieList, const Text& name);

// The pieces of `text` between `separator`s, each kept once, in first-seen order, joined again.
Text RemoveDuplicates(const Text& text, const Text& separator);

// The one-based index of the first element equal to `text`, or -1.
int IndexOfText(const TextList& texts, const Text& text);
