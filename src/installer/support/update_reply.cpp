#include "installer/support/update_reply.h"

#include "build_settings.h"
#include "installer/support/hex_digits.h"
#include "installer/support/md5.h"
#include "installer/support/truncate_to_int64.h"
#include "runtime/process_events.h"

namespace {

constexpr int kCheckLength = 9;

}  // namespace

Text DecodeUpdateReply(const Text& reply, const Text& keyWord) {
  const int length = static_cast<int>(reply.size());
  // No reply this short decodes to any text: without a body there is nothing to unmask, and a
  // shorter tail never equals a check. Telling so without the digest spares the hashing service
  // (a provider loaded and unloaded) when the service did not answer at all.
  if (length <= kCheckLength) return Text();
  Text tail = TextRight(reply, kCheckLength);
  Text digest = Md5Hex(TextToBytes(keyWord));
  Text check = TextToUpper(TextMid(digest, UPDATE_CHECK_START, kCheckLength));
  if (tail != check) return Text();

  Bytes body = HexToBytes(TextLeft(reply, length - kCheckLength));
  Bytes output;
  output.reserve(body.size());
  for (unsigned char byte : body) output.push_back(static_cast<unsigned char>((byte ^ UPDATE_REPLY_MASK) & 0xFF));
  return BytesToText(output);
}

Bytes HexToBytes(const Text& hex) {
  Bytes bytes;
  const int n = static_cast<int>(hex.size());
  bytes.reserve(static_cast<std::size_t>(n / 2 + 1));
  for (int i = 1; i <= n; i += 2) {
    std::int64_t value = HexToNumber(TextMid(hex, i, 2));
    bytes.push_back(static_cast<unsigned char>(static_cast<std::uint64_t>(value) & 0xFF));
    RtProcessEvents();
  }
  return bytes;
}

std::int64_t HexToNumber(const Text& digits) {
  static const Text kDigitTable = kHexDigits;
  const Text upper = TextToUpper(digits);
  std::int64_t value = 0;
  for (std::size_t i = 0; i < upper.size(); ++i) {
    int p = TextFind(kDigitTable, Text(1, upper[i]));
    value = TruncateToInt64(static_cast<double>(value) * 16.0 + p - 1.0);
  }
  return value;
}
