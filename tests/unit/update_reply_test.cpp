/*
 * Tests the update reply decoder. A reply is a body of hex digit pairs, each byte XORed with
 * UPDATE_REPLY_MASK, followed by a nine-character check taken from the key word's MD5 digest. The
 * helpers build replies the way the service does and unmask expected bytes, so each test pins one
 * decoder rule through concrete inputs: round trips, rejected checks, short or odd bodies, non-hex
 * digits, a zero byte ending the text, and the digit arithmetic of HexToNumber and HexToBytes.
 */
#include "installer/support/update_reply.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>

#include "build_settings.h"
#include "common/message_window.h"
#include "installer/support/md5.h"

namespace {

// The key word "abc" has a digest known from outside this program, so its check does not
// depend on the digest routine under test.
const Text kAbcDigest = "900150983cd24fb0d6963f7d28e17f72";
// The check is nine characters of the digest, from one-based position UPDATE_CHECK_START,
// upper-cased; TextMid counts bytes.
const Text kAbcCheck = TextToUpper(TextMid(kAbcDigest, UPDATE_CHECK_START, 9));

Text CheckOf(const Text& keyWord) { return TextToUpper(TextMid(Md5Hex(TextToBytes(keyWord)), UPDATE_CHECK_START, 9)); }

// What the update service does: mask every byte, write it as two hex digits, append the check.
Text EncodeReply(const Text& content, const Text& check, bool lowerCaseDigits = false) {
  static const char kUpper[] = "0123456789ABCDEF";
  static const char kLower[] = "0123456789abcdef";
  const char* digits = lowerCaseDigits ? kLower : kUpper;
  Text reply;
  for (unsigned char c : content) {
    // Each byte is masked first, then written high nibble before low nibble; a masked 0xAB becomes
    // "AB", or "ab" with lower-case digits.
    unsigned char masked = static_cast<unsigned char>(c ^ UPDATE_REPLY_MASK);
    reply += digits[masked >> 4];
    reply += digits[masked & 15];
  }
  return reply + check;
}

// Gives what decoding yields for a body whose hex is known: every byte unmasked, then cut at the
// first zero, since BytesToText stops there.
Text Unmasked(const Bytes& bytes) {
  Bytes out;
  for (unsigned char b : bytes) out.push_back(static_cast<unsigned char>(b ^ UPDATE_REPLY_MASK));
  return BytesToText(out);
}

TEST(DecodeUpdateReply, CheckComesFromTheKeyWordDigest) {
  ASSERT_EQ(kAbcCheck.size(), 9u);
  EXPECT_EQ(CheckOf("abc"), kAbcCheck);
  EXPECT_EQ(DecodeUpdateReply(EncodeReply("x", kAbcCheck), "abc"), "x");
}

TEST(DecodeUpdateReply, RoundTrips) {
  const Text check = CheckOf(UPDATE_KEY_WORD);
  const Text contents[] = {
      "A",
      "0123456789ABCDEF0123456789ABCDEF|http://dl.tovaro.example/gengxin.zip",
      "更新包：应用程序已更新|http://下载.example/包.zip",
      "3B27E5341C4D4EC9F93BDA09B9D23578|http://h/a.zip|extra|||",
      Text(2000, '~'),
  };
  for (const Text& content : contents) {
    EXPECT_EQ(DecodeUpdateReply(EncodeReply(content, check), UPDATE_KEY_WORD), content);
    EXPECT_EQ(DecodeUpdateReply(EncodeReply(content, check, true), UPDATE_KEY_WORD), content)
        << "lower-case digits in the body decode alike";
  }
}

TEST(DecodeUpdateReply, RejectsWrongChecks) {
  const Text check = CheckOf(UPDATE_KEY_WORD);
  const Text content = "ABCDEF|http://h/a.zip";
  const Text wrongChecks[] = {
      TextToLower(check),                     // the check is compared case-sensitively
      CheckOf("otherkw"),                     // another key word's check
      TextLeft(check, 8) + "!",
      "",
  };
  for (const Text& wrong : wrongChecks) {
    EXPECT_EQ(DecodeUpdateReply(EncodeReply(content, wrong), UPDATE_KEY_WORD), "") << wrong;
  }
  EXPECT_EQ(DecodeUpdateReply(EncodeReply(content, check), "otherkw"), "");
  // A trailing space shifts the last nine characters, so they no longer equal the check.
  EXPECT_EQ(DecodeUpdateReply(EncodeReply(content, check) + " ", UPDATE_KEY_WORD), "");
}

TEST(DecodeUpdateReply, ShortRepliesGiveEmptyText) {
  const Text check = CheckOf(UPDATE_KEY_WORD);
  // Every length from 0 to 8 is shorter than the nine-character check, so neither a tail of the
  // check nor a run of hex digits decodes.
  for (int n = 0; n <= 8; ++n) {
    EXPECT_EQ(DecodeUpdateReply(TextRight(check, n), UPDATE_KEY_WORD), "") << n;
    EXPECT_EQ(DecodeUpdateReply(TextLeft("41424344", n), UPDATE_KEY_WORD), "") << n;
  }
  EXPECT_EQ(DecodeUpdateReply(check, UPDATE_KEY_WORD), "");  // passes, but the body is empty
}

TEST(DecodeUpdateReply, OddBodyEndsInASingleDigitByte) {
  const Text check = CheckOf(UPDATE_KEY_WORD);
  // An odd body pairs "AB" and leaves "C" alone as the byte 0x0C, whatever the case of the digits.
  EXPECT_EQ(DecodeUpdateReply("ABC" + check, UPDATE_KEY_WORD), Unmasked({0xAB, 0x0C}));
  EXPECT_EQ(DecodeUpdateReply("abc" + check, UPDATE_KEY_WORD), Unmasked({0xAB, 0x0C}));
}

TEST(DecodeUpdateReply, NonHexBodyIsDecodedByTheDigitRule) {
  const Text check = CheckOf(UPDATE_KEY_WORD);
  // A non-hex character counts as -2: "G0" gives -2*16 = -32, stored as the byte 0xE0; "GG" gives
  // -34, or 0xDE.
  EXPECT_EQ(DecodeUpdateReply("G00GGG" + check, UPDATE_KEY_WORD), Unmasked({0xE0, 0xFE, 0xDE}));
}

TEST(DecodeUpdateReply, AByteThatUnmasksToZeroEndsTheText) {
  const Text check = CheckOf(UPDATE_KEY_WORD);
  // The explicit length keeps the embedded zero in the content, so the decoder meets a byte that
  // unmasks to zero.
  EXPECT_EQ(DecodeUpdateReply(EncodeReply(Text("ab\0cd", 5), check), UPDATE_KEY_WORD), "ab");
  EXPECT_EQ(DecodeUpdateReply(EncodeReply(Text("\0cd", 3), check), UPDATE_KEY_WORD), "");
}

TEST(HexToNumber, DigitRule) {
  struct Case { Text digits; std::int64_t expected; };
  // " 1" is -2*16+1 = -31; in "\x81" "A" the lead byte counts -2 and 'A' counts 10, giving -22.
  // Results beyond the 64-bit range are pinned to INT64_MAX or INT64_MIN.
  const Case cases[] = {
      {"", 0}, {"7", 7}, {"FF", 255}, {"ff", 255}, {"fF", 255}, {"10", 16},
      {"G0", -32}, {"0G", -2}, {"GG", -34}, {" 1", -31},
      {"a", 10},
      {"\x81" "A", -22},                // a trail byte is neither upper-cased nor skipped
      {"\x81" "a", -34},
      {"中", -34},                      // D6 D0: two bytes outside the table
      {"FFFFFFFFFFFFF", 0xFFFFFFFFFFFFF},  // 13 digits are exact
      {"1234567890ABC", 0x1234567890ABC},
      {"7FFFFFFFFFFFFFFF", INT64_MAX},    // rounds up to 2^63: pinned
      {"FFFFFFFFFFFFFFFFFFFFFFFF", INT64_MAX},
      {Text(40, 'G'), INT64_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(HexToNumber(c.digits), c.expected) << c.digits;
}

TEST(HexToBytes, PairsAndALoneLastDigit) {
  struct Case { Text hex; Bytes expected; };
  const Case cases[] = {
      {"", {}},
      {"0aFF", {0x0A, 0xFF}},
      {"ABC", {0xAB, 0x0C}},
      {"7", {0x07}},
      {"G0", {0xE0}}, {"0G", {0xFE}}, {"GG", {0xDE}},
      {"00", {0x00}},
  };
  for (const Case& c : cases) EXPECT_EQ(HexToBytes(c.hex), c.expected) << c.hex;
}

TEST(HexToBytes, DispatchesWaitingMessages) {
  MessageWindow window;
  ASSERT_NE(window.Handle(), nullptr);
  // The message is posted before the call and counted after it, so a count of 1 shows HexToBytes
  // delivered it while working.
  PostMessageA(window.Handle(), WM_APP + 5, 0, 0);
  EXPECT_EQ(HexToBytes("41"), Bytes{0x41});
  EXPECT_EQ(window.Count(WM_APP + 5), 1);
  EXPECT_EQ(HexToBytes(""), Bytes{});
}

}  // namespace
