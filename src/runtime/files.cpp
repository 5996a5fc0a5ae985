#include "runtime/files.h"

#include <windows.h>

#include <algorithm>
#include <limits>
#include <new>

#include "base/handles.h"
#include "runtime/file_replace.h"
#include "runtime/window.h"

namespace {

// Large enough that the pieces cost nothing, small enough that the window never waits long.
constexpr std::size_t kWritePiece = 4u << 20;

// False, with no bytes, when the file could not be read whole.
bool ReadOpenFile(HANDLE file, Bytes& bytes) {
  bytes.clear();
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file, &size) || size.QuadPart < 0 ||
      static_cast<unsigned long long>(size.QuadPart) > std::numeric_limits<std::size_t>::max() / 2) {
    return false;
  }
  // A file larger than the memory the process can get reads as unreadable, not as its end.
  try {
    bytes.resize(static_cast<std::size_t>(size.QuadPart));
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD read = 0;
    if (!::ReadFile(file, bytes.data() + done, chunk, &read, nullptr)) {
      bytes.clear();
      return false;
    }
    if (read == 0) break;  // the file shrank meanwhile: keep what is there
    done += read;
  }
  bytes.resize(done);
  return true;
}

Bytes ReadOpenFile(HANDLE file) {
  Bytes bytes;
  ReadOpenFile(file, bytes);
  return bytes;
}

}  // namespace

int RtDeleteFile(const Text& path) {
  if (path.empty()) return 0;
  // Never DeleteFile: under Wine it deletes what a link under the name leads to.
  return DeleteFileAsName(path, ReadOnlyFile::kKeep) ? 1 : 0;
}

int RtFileExists(const Text& path) {
  if (path.empty()) return 0;
  return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES ? 1 : 0;
}

int RtSetFileAttributes(const Text& path, int attributes) {
  // Through a handle on what the name holds: a link under the name is refused, not followed.
  DWORD current = 0;
  UniqueFileHandle file = OpenUnlessLink(path, FILE_WRITE_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, current);
  if (!file) return 0;
  FILE_BASIC_INFO info{};  // zero times: left as they are
  info.FileAttributes = attributes != 0 ? static_cast<DWORD>(attributes) : FILE_ATTRIBUTE_NORMAL;
  return ::SetFileInformationByHandle(file.Get(), FileBasicInfo, &info, sizeof info) ? 1 : 0;
}

Bytes RtReadFile(const Text& path) {
  if (path.empty()) return Bytes();
  UniqueFileHandle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return file ? ReadOpenFile(file.Get()) : Bytes();
}

Bytes ReadFileUnlessLink(const Text& path) {
  Bytes bytes;
  ReadFileUnlessLink(path, bytes);
  return bytes;
}

bool ReadFileUnlessLink(const Text& path, Bytes& bytes) {
  bytes.clear();
  if (path.empty()) return false;
  const DWORD byName = ::GetFileAttributesA(path.c_str());
  if (byName == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  }
  if ((byName & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return true;
  DWORD attributes = 0;
  UniqueFileHandle file = OpenUnlessLink(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, attributes);
  if (!file) {
    // A link that shows only once opened counts as one; anything else unopened is unreadable.
    const DWORD now = ::GetFileAttributesA(path.c_str());
    return now != INVALID_FILE_ATTRIBUTES && (now & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  return ReadOpenFile(file.Get(), bytes);
}

int RtWriteFile(const Text& path, const Bytes& bytes) { return RtWriteFile(path, bytes.data(), bytes.size()); }

int RtWriteFile(const Text& path, const void* data, std::size_t size) {
  if (path.empty()) return 0;
  // Never by opening the name: a link placed under it would carry the bytes elsewhere. A new
  // file takes the name's place, hidden or system files' too; a read-only one stays, as it
  // would for a write into the file itself.
  ReplacementFile file(path);
  if (!file) return 0;
  const auto* bytes = static_cast<const unsigned char*>(data);
  RtBusyWork busy;
  for (std::size_t done = 0; done < size;) {
    const std::size_t piece = std::min<std::size_t>(size - done, kWritePiece);
    if (!file.Write(bytes + done, piece)) return 0;
    done += piece;
    busy.Poll();
  }
  return file.PutInPlace(ReadOnlyFile::kKeep) ? 1 : 0;
}
