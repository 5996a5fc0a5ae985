// Random and mutated inputs for the support layer's text routines: none of them may crash, hang
// or break the few rules every result keeps, whatever the bytes (stray lead bytes, embedded
// zeros, marks in odd places). Each routine gets a fixed number of inputs from a fixed seed and
// a time budget that ends its loop early on a slow machine. The routines that hash (the reply
// check acquires a CryptoAPI context on every call) get far fewer inputs than the pure text ones.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "build_settings.h"
#include "installer/support/cookies.h"
#include "installer/support/md5.h"
#include "installer/support/special_folders.h"
#include "installer/support/update_reply.h"
#include "installer/support/url_text.h"
#include "runtime/path_text.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kBudget = std::chrono::milliseconds(4500);

// Runs `body(rng, i)` `count` times or until the budget is spent, and reports how far it got.
template <typename Body>
void RunInputs(const char* name, int count, Body body) {
  std::mt19937 rng(0x5E7A9u);
  const Clock::time_point deadline = Clock::now() + kBudget;
  int done = 0;
  for (; done < count && !::testing::Test::HasFatalFailure(); ++done) {
    if (Clock::now() >= deadline) break;
    body(rng, done);
  }
  std::printf("%s: %d inputs\n", name, done);
}

int Uniform(std::mt19937& rng, int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }
bool Chance(std::mt19937& rng, int percent) { return Uniform(rng, 1, 100) <= percent; }

const std::vector<Text> kUrlPieces = {
    "http://", "https://", "HTTP://", "HtTpS://", "/", "//", ":", "::", ".", "..", "?", "#", "=", "&",
    "a", "b", "Z", "www", "example", "com", "0", "80", "443", "65536", "-1", "中", "文", "癨", "　",
    " ", "\t", "#引号", "\"", "%2F", "@", "img", "x", "y",
};
const std::vector<Text> kCookiePieces = {
    "a", "b", "A", "name", "=", "==", ";", "; ", ";;", " ", "　", "\t", "deleted", "=deleted", "1", "2",
    "x=1", "y=2", "中", "癨", "值", "\r\n",
};
const std::vector<Text> kHexPieces = {
    "0", "1", "7", "9", "a", "f", "A", "F", "G", "g", "z", " ", "中", "-", "00", "FF",
};

// A well-formed text: whole pieces, so every double-byte character keeps both its bytes.
Text Compose(std::mt19937& rng, const std::vector<Text>& pieces, int maxPieces) {
  Text text;
  for (int n = Uniform(rng, 0, maxPieces); n > 0; --n) text += pieces[Uniform(rng, 0, static_cast<int>(pieces.size()) - 1)];
  return text;
}

// Damages a text byte by byte: a cut may leave a lead byte without its trail, an insert may
// add a zero byte or a lone lead byte anywhere.
Text Mutate(std::mt19937& rng, Text text) {
  for (int n = Uniform(rng, 1, 4); n > 0; --n) {
    const int size = static_cast<int>(text.size());
    switch (Uniform(rng, 0, 4)) {
      case 0:
        if (size) text.erase(static_cast<std::size_t>(Uniform(rng, 0, size - 1)), 1);
        break;
      case 1:
        text.insert(static_cast<std::size_t>(Uniform(rng, 0, size)), 1, static_cast<char>(Uniform(rng, 0, 255)));
        break;
      case 2:
        if (size) text[static_cast<std::size_t>(Uniform(rng, 0, size - 1))] = static_cast<char>(Uniform(rng, 0, 255));
        break;
      case 3:
        text.resize(static_cast<std::size_t>(Uniform(rng, 0, size)));
        break;
      default:
        text += static_cast<char>(Uniform(rng, 0x81, 0xFE));  // a stray lead byte at the end
        break;
    }
  }
  return text;
}

Text RandomBytes(std::mt19937& rng, int maxLength) {
  Text text(static_cast<std::size_t>(Uniform(rng, 0, maxLength)), '\0');
  for (char& c : text) c = static_cast<char>(Uniform(rng, 0, 255));
  return text;
}

// Half well-formed, the rest damaged or plain random bytes.
Text Input(std::mt19937& rng, const std::vector<Text>& pieces, int maxPieces, bool* wellFormed = nullptr) {
  int kind = Uniform(rng, 0, 3);
  if (wellFormed) *wellFormed = kind < 2;
  if (kind < 2) return Compose(rng, pieces, maxPieces);
  if (kind == 2) return Mutate(rng, Compose(rng, pieces, maxPieces));
  return RandomBytes(rng, maxPieces * 3);
}

bool IsSubstring(const Text& part, const Text& whole) { return whole.find(part) != Text::npos; }
bool EndsWith(const Text& text, const Text& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}
bool HasBlank(const Text& text) { return TextRemoveBlanks(text) != text; }

TEST(Robustness, TextBetween) {
  RunInputs("TextBetween", 300000, [](std::mt19937& rng, int) {
    Text text = Input(rng, kUrlPieces, 12);
    Text start = Chance(rng, 70) ? kUrlPieces[Uniform(rng, 0, static_cast<int>(kUrlPieces.size()) - 1)] : Input(rng, kUrlPieces, 2);
    Text end = Chance(rng, 70) ? kUrlPieces[Uniform(rng, 0, static_cast<int>(kUrlPieces.size()) - 1)] : Input(rng, kUrlPieces, 2);
    std::optional<std::int32_t> position;
    if (Chance(rng, 50)) position = Chance(rng, 90) ? Uniform(rng, -3, 40) : Uniform(rng, INT32_MIN, INT32_MAX);
    std::optional<bool> ignoreCase;
    if (Chance(rng, 50)) ignoreCase = Chance(rng, 50);
    Text between = TextBetween(text, start, end, position, ignoreCase);
    ASSERT_TRUE(IsSubstring(between, text)) << text;
  });
}

TEST(Robustness, TextAfterColon) {
  RunInputs("TextAfterColon", 300000, [](std::mt19937& rng, int) {
    Text text = Input(rng, kUrlPieces, 12);
    Text after = TextAfterColon(text);
    ASSERT_TRUE(IsSubstring(after, text)) << text;
    if (text.find(':') == Text::npos) {
      ASSERT_EQ(after, "") << text;
    }
    if (!after.empty()) {
      ASSERT_NE(after[0], ' ') << text;
    }
  });
}

TEST(Robustness, UrlRoutines) {
  RunInputs("UrlHost/UrlPort/UrlPath", 250000, [](std::mt19937& rng, int) {
    Text url = Input(rng, kUrlPieces, 14);
    Text withPort = UrlHost(url, false, true);
    Text host = UrlHost(url);
    ASSERT_EQ(TextFind(withPort, "/"), -1) << url;
    ASSERT_EQ(TextFind(host, ":"), -1) << url;
    ASSERT_EQ(withPort.compare(0, host.size(), host), 0) << url;  // the port only follows the host
    ASSERT_TRUE(IsSubstring(UrlHost(url, true, true), withPort)) << url;

    std::optional<std::int32_t> labelCount = Chance(rng, 90) ? Uniform(rng, -2, 6) : Uniform(rng, INT32_MIN, INT32_MAX);
    Text byLabels = UrlHost(url, Chance(rng, 50), false, labelCount);
    ASSERT_EQ(TextFind(byLabels, "/"), -1) << url;
    ASSERT_EQ(TextFind(byLabels, ":"), -1) << url;

    std::int32_t port = UrlPort(url);
    if (TextFindReverse(withPort, ":") == -1) {
      ASSERT_TRUE(port == 80 || port == 443) << url;
    }

    Text path = UrlPath(url);
    ASSERT_FALSE(path.empty()) << url;
    ASSERT_EQ(path[0], '/') << url;
    ASSERT_TRUE(path == "/" || EndsWith(url, path)) << url;
  });
}

TEST(Robustness, MergeCookies) {
  RunInputs("MergeCookies", 250000, [](std::mt19937& rng, int) {
    bool sentWellFormed = false, receivedWellFormed = false;
    Text sent = Input(rng, kCookiePieces, 10, &sentWellFormed);
    Text received = Input(rng, kCookiePieces, 10, &receivedWellFormed);
    Text cookies = sent, receivedAfter = received;
    Text result = MergeCookies(cookies, receivedAfter);
    ASSERT_EQ(result, cookies);
    if (!sentWellFormed || !receivedWellFormed) return;
    // Between its "; " joins the jar holds distinct cookies without blanks, none deleted.
    ASSERT_FALSE(HasBlank(receivedAfter)) << received;
    TextList pieces = TextSplit(cookies, "; ");
    for (int i = 1; i <= pieces.Count(); ++i) {
      const Text& piece = pieces.At(i);
      ASSERT_FALSE(HasBlank(piece)) << sent << " / " << received;
      ASSERT_FALSE(EndsWith(piece, "=deleted")) << sent << " / " << received;
      ASSERT_EQ(IndexOfText(pieces, piece), i) << sent << " / " << received;
    }
  });
}

TEST(Robustness, CookieListRoutines) {
  RunInputs("CookieName/CookieListHasName/RemoveDuplicates/IndexOfText", 250000, [](std::mt19937& rng, int) {
    bool wellFormed = false;
    Text text = Input(rng, kCookiePieces, 10, &wellFormed);
    Text name = CookieName(text);
    ASSERT_TRUE(IsSubstring(name, text)) << text;
    if (wellFormed) {
      ASSERT_EQ(TextTrim(name), name) << text;
    }

    const Text separators[] = {";", "; ", "", "=", "中", Text(1, '\x81')};
    const Text& separator = separators[Uniform(rng, 0, 5)];
    Text unique = RemoveDuplicates(text, separator);
    ASSERT_LE(unique.size(), text.size()) << text;
    TextList list = TextSplit(text, separator);
    if (!list.Empty()) {
      ASSERT_TRUE(CookieListHasName(list, CookieName(list.At(Uniform(rng, 1, list.Count()))))) << text;
    }
    for (int i = 1; i <= list.Count(); ++i) {
      int index = IndexOfText(list, list.At(i));
      ASSERT_GE(index, 1);
      ASSERT_LE(index, i);
      ASSERT_EQ(list.At(index), list.At(i));
    }
    if (wellFormed) {
      TextList kept = TextSplit(unique, separator);
      for (int i = 1; i <= kept.Count(); ++i) ASSERT_EQ(IndexOfText(kept, kept.At(i)), i) << text;
    }
  });
}

TEST(Robustness, DecodeUpdateReply) {
  const Text check = TextToUpper(TextMid(Md5Hex(TextToBytes(UPDATE_KEY_WORD)), UPDATE_CHECK_START, 9));
  ASSERT_EQ(check.size(), 9u);
  RunInputs("DecodeUpdateReply", 3000, [&check](std::mt19937& rng, int) {
    Text body = Input(rng, kHexPieces, 16);
    // With the right check any body decodes to at most one character per two of its own.
    Text decoded = DecodeUpdateReply(body + check, UPDATE_KEY_WORD);
    ASSERT_LE(decoded.size(), (body.size() + 1) / 2) << body;
    ASSERT_EQ(decoded.find('\0'), Text::npos) << body;
    // With any other tail nothing passes.
    Text tail = Chance(rng, 50) ? Mutate(rng, check) : RandomBytes(rng, 12);
    if (tail.size() >= 9 && TextRight(tail, 9) == check) return;
    ASSERT_EQ(DecodeUpdateReply(body + tail, UPDATE_KEY_WORD), "") << body << tail;
  });
}

TEST(Robustness, HexRoutines) {
  RunInputs("HexToBytes/HexToNumber", 50000, [](std::mt19937& rng, int) {
    Text hex = Input(rng, kHexPieces, 10);
    ASSERT_EQ(HexToBytes(hex).size(), (hex.size() + 1) / 2) << hex;
    Text digits = Chance(rng, 80) ? TextLeft(hex, 2) : Input(rng, kHexPieces, 30);
    std::int64_t value = HexToNumber(digits);
    if (digits.size() <= 2) {
      ASSERT_GE(value, -34) << digits;
      ASSERT_LE(value, 255) << digits;
    }
    if (!digits.empty() && digits.size() <= 13 && digits.find_first_not_of("0123456789abcdefABCDEF") == Text::npos) {
      ASSERT_EQ(value, std::stoll(digits, nullptr, 16)) << digits;
    }
  });
}

TEST(Robustness, PathParts) {
  const std::vector<Text> pieces = {"C:", "\\", "\\\\", "/", ".", "..", "a", "tar", "gz", "EXE", "中", "癨", " ", "文件"};
  RunInputs("FileTitle/FileExtension/SpecialFolderPath", 250000, [&pieces](std::mt19937& rng, int) {
    Text path = Input(rng, pieces, 10);
    Text full = FileTitle(path, true);
    Text title = FileTitle(path, false);
    Text extension = FileExtension(path);
    Text visible = Text(path.c_str());  // the path as the shell sees it: up to a zero byte
    ASSERT_TRUE(EndsWith(visible, full)) << path;
    ASSERT_TRUE(EndsWith(visible, extension)) << path;
    ASSERT_EQ(title + FileExtension(full), full) << path;
    if (Chance(rng, 5)) {
      Text folder = SpecialFolderPath(Chance(rng, 80) ? Uniform(rng, -2, 14) : Uniform(rng, INT32_MIN, INT32_MAX));
      ASSERT_TRUE(folder.empty() || EndsWith(folder, "\\")) << folder;
    }
  });
}

TEST(Robustness, Md5Hex) {
  RunInputs("Md5Hex", 1000, [](std::mt19937& rng, int) {
    Text data = RandomBytes(rng, 300);
    std::optional<bool> keepUpper, middle16;
    if (Chance(rng, 50)) keepUpper = Chance(rng, 50);
    if (Chance(rng, 50)) middle16 = Chance(rng, 50);
    Text digest = Md5Hex(TextToBytes(data), keepUpper, middle16);
    ASSERT_EQ(digest.size(), middle16.value_or(false) ? 16u : 32u);
    const char* digits = keepUpper.value_or(false) ? "0123456789ABCDEF" : "0123456789abcdef";
    ASSERT_EQ(digest.find_first_not_of(digits), Text::npos) << digest;
  });
}

}  // namespace
