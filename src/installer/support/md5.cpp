#include "installer/support/md5.h"

#include <algorithm>
#include <vector>

#include "runtime/handles.h"

namespace {

// No CryptoAPI hash is longer than 64 bytes (SHA-512), so a larger digest length never needs a
// larger buffer; capping it keeps an absurd length from asking for gigabytes.
constexpr std::int32_t kLongestDigest = 64;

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

}  // namespace

Text HashHex(const Bytes& data, ALG_ID algorithm, std::int32_t digestLength) {
  if (digestLength <= 0) return Text();

  // Declared in this order so that the hash is destroyed before its context is released.
  UniqueCryptProv context;
  if (!AcquireContext(context)) return Text();
  UniqueCryptHash hash;
  if (!CreateHash(context, algorithm, hash)) return Text();

  static const BYTE kNoBytes = 0;
  const BYTE* bytes = data.empty() ? &kNoBytes : data.data();
  if (!CryptHashData(hash.Get(), bytes, static_cast<DWORD>(data.size()), 0)) return Text();

  std::vector<BYTE> digest(static_cast<std::size_t>(std::min(digestLength, kLongestDigest)), 0);
  DWORD length = static_cast<DWORD>(digest.size());
  if (!CryptGetHashParam(hash.Get(), HP_HASHVAL, digest.data(), &length, 0)) return Text();
  length = std::min<DWORD>(length, static_cast<DWORD>(digest.size()));

  static const char kDigits[] = "0123456789ABCDEF";
  Text out;
  out.reserve(2 * length);
  for (DWORD i = 0; i < length; ++i) {
    out += kDigits[digest[i] >> 4];
    out += kDigits[digest[i] & 15];
  }
  return out;
}

Text Md5Hex(const Bytes& data, std::optional<bool> keepUpper, std::optional<bool> middle16) {
  Text digest = HashHex(data, CALG_MD5, 16);
  if (!keepUpper.value_or(false)) digest = TextToLower(digest);
  if (middle16.value_or(false)) return TextMid(digest, 9, 16);
  return digest;
}
