#include "installer/support/md5.h"

#include <algorithm>
#include <vector>

#include "base/handles.h"
#include "installer/support/hex_digits.h"

namespace {

// No CryptoAPI hash is longer than 64 bytes (SHA-512), so a larger digest length never needs a
// larger buffer; capping it keeps an absurd length from asking for gigabytes.
constexpr std::int32_t kLongestDigest = 64;
constexpr std::size_t kFilePiece = 256 * 1024;

// The owners take a handle only from a call that succeeded, so a failed call's leftover in the
// out-parameter is never released.
bool AcquireContext(UniqueCryptProv& context) {
  // A verify context needs no key container; only when the provider refuses one is the default
  // container asked for. Both names are empty texts rather than null pointers.
  HCRYPTPROV raw = 0;
  if (!CryptAcquireContextA(&raw, "", "", PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) {
    raw = 0;
    if (!CryptAcquireContextA(&raw, "", "", PROV_RSA_FULL, 0)) return false;
  }
  context.Reset(raw);
  return true;
}

bool CreateHash(const UniqueCryptProv& context, ALG_ID algorithm, UniqueCryptHash& hash) {
  HCRYPTHASH raw = 0;
  if (!CryptCreateHash(context.Get(), algorithm, 0, 0, &raw)) return false;
  hash.Reset(raw);
  return true;
}

// One digest over bytes that may come in pieces. The hash is destroyed before its context is
// released (member order).
class Digest {
 public:
  explicit Digest(ALG_ID algorithm) : ok_(AcquireContext(context_) && CreateHash(context_, algorithm, hash_)) {}

  bool Add(const BYTE* bytes, DWORD count) {
    static const BYTE kNoBytes = 0;
    ok_ = ok_ && CryptHashData(hash_.Get(), count ? bytes : &kNoBytes, count, 0);
    return ok_;
  }

  // The digest in upper-case hex, at most `digestLength` bytes of it; empty on any failure.
  Text Hex(std::int32_t digestLength) {
    if (!ok_ || digestLength <= 0) return Text();
    std::vector<BYTE> digest(static_cast<std::size_t>(std::min(digestLength, kLongestDigest)), 0);
    DWORD length = static_cast<DWORD>(digest.size());
    if (!CryptGetHashParam(hash_.Get(), HP_HASHVAL, digest.data(), &length, 0)) return Text();
    length = std::min<DWORD>(length, static_cast<DWORD>(digest.size()));

    Text out;
    out.reserve(2 * length);
    for (DWORD i = 0; i < length; ++i) {
      out += kHexDigits[digest[i] >> 4];
      out += kHexDigits[digest[i] & 15];
    }
    return out;
  }

 private:
  UniqueCryptProv context_;
  UniqueCryptHash hash_;
  bool ok_;
};

Text Md5Text(Text upperDigest, std::optional<bool> keepUpper, std::optional<bool> middle16) {
  if (!keepUpper.value_or(false)) upperDigest = TextToLower(upperDigest);
  if (middle16.value_or(false)) return TextMid(upperDigest, 9, 16);
  return upperDigest;
}

// The file's bytes into the digest, piece by piece; false when the file cannot be read whole.
bool AddFile(Digest& digest, const Text& path) {
  UniqueFileHandle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) return false;
  std::vector<BYTE> piece(kFilePiece);
  for (;;) {
    DWORD read = 0;
    if (!::ReadFile(file.Get(), piece.data(), static_cast<DWORD>(piece.size()), &read, nullptr)) return false;
    if (read == 0) return true;
    if (!digest.Add(piece.data(), read)) return true;  // the digest reports its own failure
  }
}

}  // namespace

Text HashHex(const Bytes& data, ALG_ID algorithm, std::int32_t digestLength) {
  if (digestLength <= 0) return Text();
  Digest digest(algorithm);
  digest.Add(data.data(), static_cast<DWORD>(data.size()));
  return digest.Hex(digestLength);
}

Text Md5Hex(const Bytes& data, std::optional<bool> keepUpper, std::optional<bool> middle16) {
  return Md5Text(HashHex(data, CALG_MD5, 16), keepUpper, middle16);
}

Text Md5HexOfFile(const Text& path, std::optional<bool> keepUpper) {
  Digest digest(CALG_MD5);
  if (path.empty() || !AddFile(digest, path)) return Md5Hex(Bytes(), keepUpper);
  return Md5Text(digest.Hex(16), keepUpper, std::nullopt);
}
