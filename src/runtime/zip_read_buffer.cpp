/*
 * Serves minizip's file calls for reading an archive from two 64 KiB windows over one Windows file
 * handle, so its many small reads stay in memory and fewer reach the system. ZipOpen makes a
 * BufferedFile, and its pointer is the stream that minizip passes to every later call until
 * ZipClose deletes it. Seeking only moves the position. Read copies from a window holding that
 * position, refills the window used longest ago, or reads a large ask directly. A failed read sets
 * a flag that stays set and is reported as -1 by ZipTestError.
 */
#include "runtime/zip_read_buffer.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "base/handles.h"

namespace {

constexpr std::size_t kWindowSize = 64 * 1024;

// A stretch of the file held in memory.
struct Window {
  std::vector<unsigned char> bytes;
  std::uint64_t start = 0;
  std::size_t length = 0;
  std::uint64_t lastUse = 0;
  bool Holds(std::uint64_t at) const { return length > 0 && at >= start && at < start + length; }
};

struct BufferedFile {
  UniqueFileHandle file;
  std::uint64_t size = 0;
  std::uint64_t position = 0;
  std::uint64_t uses = 0;
  bool failed = false;
  Window windows[2];

  bool ReadAt(std::uint64_t at, void* into, std::size_t count, std::size_t& got) {
    got = 0;
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(at);
    if (!::SetFilePointerEx(file.Get(), to, nullptr, FILE_BEGIN)) return false;
    auto* bytes = static_cast<unsigned char*>(into);
    while (got < count) {
      DWORD read = 0;
      // Each ReadFile ask is capped at 1 GiB so that it fits a DWORD, and larger counts take
      // several turns.
      const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(count - got, 1u << 30));
      if (!::ReadFile(file.Get(), bytes + got, ask, &read, nullptr)) return false;
      // Zero bytes read means the end of the file: true comes back with `got` below `count`.
      if (read == 0) break;
      got += read;
    }
    return true;
  }

  // The window that holds `at`, filled from there when none does (the one used longest ago
  // gives way); null when the file cannot be read there.
  Window* WindowAt(std::uint64_t at) {
    Window* chosen = nullptr;
    for (Window& w : windows) {
      if (w.Holds(at)) chosen = &w;
    }
    if (!chosen) {
      // On a tie the first window is chosen, so the first fill, with both windows still at 0, goes
      // to windows[0].
      chosen = windows[0].lastUse <= windows[1].lastUse ? &windows[0] : &windows[1];
      // The length is cleared before the read, so a failed fill leaves a window that Holds no
      // position rather than one with stale bytes.
      chosen->length = 0;
      // A window's 64 KiB buffer is allocated the first time it is filled.
      if (chosen->bytes.empty()) chosen->bytes.resize(kWindowSize);
      std::size_t got = 0;
      if (!ReadAt(at, chosen->bytes.data(), chosen->bytes.size(), got) || got == 0) return nullptr;
      chosen->start = at;
      chosen->length = got;
    }
    chosen->lastUse = ++uses;
    return chosen;
  }

  std::size_t Read(void* into, std::size_t count) {
    auto* bytes = static_cast<unsigned char*>(into);
    std::size_t done = 0;
    while (done < count && position < size) {
      const std::size_t left = count - done;
      // A large ask goes straight into the caller's memory, past the windows.
      Window* held = nullptr;
      for (Window& w : windows) {
        if (w.Holds(position)) held = &w;
      }
      // The direct path is taken only when no window holds the position and at least a window's
      // worth is still wanted.
      if (!held && left >= kWindowSize) {
        std::size_t got = 0;
        if (!ReadAt(position, bytes + done, left, got)) {
          failed = true;
          break;
        }
        done += got;
        position += got;
        // One direct read ends the call: it either fills the rest of the ask or stops short at the
        // end of the file.
        break;
      }
      Window* w = held ? held : WindowAt(position);
      if (!w) {
        failed = true;
        break;
      }
      w->lastUse = ++uses;
      const std::size_t offset = static_cast<std::size_t>(position - w->start);
      // Holds keeps `offset` below `length`; with start 1000, length 65536 and position 66000,
      // offset is 65000 and at most 536 bytes come from this window.
      const std::size_t piece = std::min(left, w->length - offset);
      std::memcpy(bytes + done, w->bytes.data() + offset, piece);
      done += piece;
      position += piece;
    }
    return done;
  }
};

voidpf ZCALLBACK ZipOpen(voidpf, const void* name, int mode) {
  // Only a read-only open is accepted, and any other mode makes minizip's open fail.
  if (!name || (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
  std::unique_ptr<BufferedFile> opened(new (std::nothrow) BufferedFile());
  if (!opened) return nullptr;
  opened->file.Reset(::CreateFileA(static_cast<const char*>(name), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size{};
  // Returning here lets the unique_ptr delete the unfinished BufferedFile.
  if (!opened->file || !::GetFileSizeEx(opened->file.Get(), &size) || size.QuadPart < 0) return nullptr;
  opened->size = static_cast<std::uint64_t>(size.QuadPart);
  // The BufferedFile now belongs to minizip until it calls ZipClose.
  return opened.release();
}

uLong ZCALLBACK ZipRead(voidpf, voidpf stream, void* into, uLong count) {
  return static_cast<uLong>(static_cast<BufferedFile*>(stream)->Read(into, count));
}

// The archive is only read: a write takes no bytes.
uLong ZCALLBACK ZipWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK ZipTell(voidpf, voidpf stream) { return static_cast<BufferedFile*>(stream)->position; }

long ZCALLBACK ZipSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* file = static_cast<BufferedFile*>(stream);
  std::uint64_t base = 0;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = file->position; break;
    case ZLIB_FILEFUNC_SEEK_END: base = file->size; break;
    default: return -1;
  }
  // The position moves without reading, and the next Read fetches from there; at or past `size`,
  // Read copies nothing.
  file->position = base + offset;
  return 0;
}

int ZCALLBACK ZipClose(voidpf, voidpf stream) {
  delete static_cast<BufferedFile*>(stream);
  return 0;
}

int ZCALLBACK ZipTestError(voidpf, voidpf stream) { return static_cast<BufferedFile*>(stream)->failed ? -1 : 0; }

}  // namespace

// `opaque` stays null because each open makes its own BufferedFile.
void FillBufferedZipReadFunctions(zlib_filefunc64_def& functions) {
  functions.zopen64_file = &ZipOpen;
  functions.zread_file = &ZipRead;
  functions.zwrite_file = &ZipWrite;
  functions.ztell64_file = &ZipTell;
  functions.zseek64_file = &ZipSeek;
  functions.zclose_file = &ZipClose;
  functions.zerror_file = &ZipTestError;
  functions.opaque = nullptr;
}
