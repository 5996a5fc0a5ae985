/*
 * Builds a ZIP archive in memory in one pass. Each entry's local header and payload are written
 * first, while its offset, CRC, sizes and method are kept in a Written record. The central
 * directory is then built from those records in the requested order, and the end record points
 * back to the directory's start and size. All fields are little-endian.
 */
#include "common/zip_writer.h"

#include <zlib.h>


namespace {

// Writes the low byte first, so 0x1234 becomes 34 12.
void Put16(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<unsigned char>(value & 0xFF));
  out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

// Writes the low 16 bits first, then the high 16 bits.
void Put32(Bytes& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

void PutText(Bytes& out, const Text& text) { out.insert(out.end(), text.begin(), text.end()); }

// Returns an empty buffer when zlib fails or does not finish in one call.
Bytes RawDeflate(const Bytes& data) {
  z_stream stream{};
  // A negative window size makes zlib write raw deflate data with no zlib header or trailer, which
  // is what ZIP method 8 holds.
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return Bytes();
  }
  // The buffer is sized from deflateBound, plus some slack, so that a single Z_FINISH call can
  // write all the output.
  Bytes out(deflateBound(&stream, static_cast<uLong>(data.size())) + 16);
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return status == Z_STREAM_END ? out : Bytes();
}

// What the central directory needs to repeat about each entry once its local header has been
// written.
struct Written {
  std::uint32_t offset;
  std::uint32_t crc;
  std::uint32_t compressedSize;
  std::uint32_t size;
  std::uint16_t method;
};

// The fields the local header and the central-directory entry share, in their common order:
// version needed, flags, method, time, date, CRC, sizes, name length.
void PutSharedHeaderFields(Bytes& out, const ZipEntrySpec& entry, const Written& w) {
  // Version needed to extract: 2.0.
  Put16(out, 20);
  Put16(out, entry.flags);
  Put16(out, w.method);
  Put16(out, entry.dosTime);
  Put16(out, entry.dosDate);
  Put32(out, w.crc);
  Put32(out, w.compressedSize);
  Put32(out, w.size);
  Put16(out, static_cast<std::uint32_t>(entry.name.size()));
}

}  // namespace

Bytes MakeZip(const std::vector<ZipEntrySpec>& entries, const std::vector<std::size_t>& centralOrder) {
  Bytes out;
  std::vector<Written> written;
  for (const ZipEntrySpec& entry : entries) {
    // A name ending in "/" makes a folder entry, which is always stored with no data.
    const bool folder = !entry.name.empty() && entry.name.back() == '/';
    const Bytes data = folder ? Bytes() : entry.data;
    const bool deflated = entry.deflate && !folder;
    const Bytes payload = deflated ? RawDeflate(data) : data;
    Written w{};
    w.offset = static_cast<std::uint32_t>(out.size());
    // The CRC covers the uncompressed data, not the payload.
    w.crc = static_cast<std::uint32_t>(crc32(0L, data.data(), static_cast<uInt>(data.size())));
    // Flipping fixed bits always gives a CRC that differs from the true one.
    if (entry.wrongCrc) w.crc ^= 0x5A5A5A5Au;
    w.compressedSize = static_cast<std::uint32_t>(payload.size());
    w.size = static_cast<std::uint32_t>(data.size());
    w.method = deflated ? 8 : 0;

    // Local file header signature.
    Put32(out, 0x04034b50);
    PutSharedHeaderFields(out, entry, w);
    // Extra field length: none.
    Put16(out, 0);
    PutText(out, entry.name);
    out.insert(out.end(), payload.begin(), payload.end());
    written.push_back(w);
  }

  // With no order given, the directory lists the entries in the order they were written.
  std::vector<std::size_t> order = centralOrder;
  if (order.empty()) {
    for (std::size_t i = 0; i < entries.size(); ++i) order.push_back(i);
  }
  const std::uint32_t centralStart = static_cast<std::uint32_t>(out.size());
  for (std::size_t index : order) {
    // Every index in centralOrder must be below entries.size(), because it is used without a
    // check; an index may repeat, and each use adds another directory record.
    const ZipEntrySpec& entry = entries[index];
    const Written& w = written[index];
    Put32(out, 0x02014b50);
    Put16(out, 20);  // made by: MS-DOS, 2.0
    PutSharedHeaderFields(out, entry, w);
    Put16(out, 0);  // extra field
    Put16(out, 0);  // comment
    Put16(out, 0);  // disk
    Put16(out, 0);  // internal attributes
    Put32(out, entry.externalAttributes);
    Put32(out, w.offset);
    PutText(out, entry.name);
  }
  const std::uint32_t centralSize = static_cast<std::uint32_t>(out.size()) - centralStart;

  // End of central directory record: both disk numbers are 0, then the record count for this disk
  // and in total, the directory's size and offset, and an empty comment.
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<std::uint32_t>(order.size()));
  Put16(out, static_cast<std::uint32_t>(order.size()));
  Put32(out, centralSize);
  Put32(out, centralStart);
  Put16(out, 0);
  return out;
}

// Xorshift over 32-bit state seeded from `seed`; the same count and seed always give the same
// bytes.
Bytes NoiseBytes(std::size_t count, std::uint32_t seed) {
  Bytes out(count);
  std::uint32_t state = seed * 2654435761u + 1;
  for (unsigned char& byte : out) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // Only the top byte of each state is kept.
    byte = static_cast<unsigned char>(state >> 24);
  }
  return out;
}
