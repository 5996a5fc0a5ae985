#include "installer/support/md5.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "common/scratch_folder.h"

namespace {

Bytes Of(const char* text) { return TextToBytes(text); }

// 1 MiB whose bytes run through a period (251) that is prime to every block size of the hash.
Bytes LargeBlock() {
  Bytes block(1u << 20);
  for (std::uint32_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>((i * 7u) % 251u);
  return block;
}

TEST(Md5Hex, KnownVectorsInBothCases) {
  struct Case { Bytes data; Text lower; };
  const Case cases[] = {
      {Bytes{}, "d41d8cd98f00b204e9800998ecf8427e"},
      {Of("abc"), "900150983cd24fb0d6963f7d28e17f72"},
      {Of("The quick brown fox jumps over the lazy dog"), "9e107d9d372bb6826bd81d3542a419d6"},
      {LargeBlock(), "26e2437d8c01f4bceded84f9309ac88f"},  // from an independent MD5 implementation
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Md5Hex(c.data), c.lower);
    EXPECT_EQ(Md5Hex(c.data, false), c.lower);
    EXPECT_EQ(Md5Hex(c.data, true), TextToUpper(c.lower));
    EXPECT_EQ(Md5Hex(c.data, {}, true), TextMid(c.lower, 9, 16));
    EXPECT_EQ(Md5Hex(c.data, true, true), TextToUpper(TextMid(c.lower, 9, 16)));
  }
}

TEST(Md5Hex, Middle16IsDigitsNineToTwentyFour) {
  EXPECT_EQ(Md5Hex(Of("abc"), {}, true), "3cd24fb0d6963f7d");
  EXPECT_EQ(Md5Hex(Of("abc"), true, true), "3CD24FB0D6963F7D");
}

TEST(HashHex, DigestLengthOnlyBoundsTheBuffer) {
  // The digest itself decides the length: a larger buffer adds nothing, a smaller one fails.
  EXPECT_EQ(HashHex(Of("abc"), CALG_MD5, 16), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(HashHex(Of("abc"), CALG_MD5, 20), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(HashHex(Of("abc"), CALG_MD5, 15), "");
  EXPECT_EQ(HashHex(Of("abc"), CALG_MD5, 8), "");
  EXPECT_EQ(HashHex(Of("abc"), CALG_MD5, 0), "");
  EXPECT_EQ(HashHex(Of("abc"), CALG_MD5, -1), "");
  EXPECT_EQ(HashHex(Of("abc"), CALG_MD5, INT32_MAX), "900150983CD24FB0D6963F7D28E17F72");
}

TEST(HashHex, OtherAlgorithmsOfTheProvider) {
  EXPECT_EQ(HashHex(Of("abc"), CALG_SHA1, 20), "A9993E364706816ABA3E25717850C26C9CD0D89D");
  EXPECT_EQ(HashHex(Of("abc"), CALG_SHA1, 16), "");
}

TEST(HashHex, UnknownAlgorithmGivesEmptyText) {
  EXPECT_EQ(HashHex(Of("abc"), 0x12345678, 16), "");
}

// Read in pieces, the file gives the digest of its bytes; a missing file counts as empty bytes.
TEST(Md5HexOfFile, IsTheDigestOfTheFilesBytes) {
  ScratchFolder folder("md5-file");
  Bytes bytes;
  for (int i = 0; i < 3; ++i) {
    const Bytes block = LargeBlock();
    bytes.insert(bytes.end(), block.begin(), block.end());
  }
  bytes.insert(bytes.end(), 17, 'x');  // not a whole number of read pieces
  ASSERT_TRUE(WriteWholeFile(folder / "package.epk", bytes));

  EXPECT_EQ(Md5HexOfFile(folder / "package.epk", true), Md5Hex(bytes, true));
  EXPECT_EQ(Md5HexOfFile(folder / "package.epk"), Md5Hex(bytes));
  EXPECT_EQ(Md5HexOfFile(folder / "missing.epk", true), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(Md5HexOfFile("", true), "D41D8CD98F00B204E9800998ECF8427E");
}

}  // namespace
