#include "runtime/files.h"

#include <windows.h>

#include <algorithm>
#include <limits>
#include <new>

#include "runtime/handles.h"

int RtDeleteFile(const Text& path) {
  if (path.empty()) return 0;
  return ::DeleteFileA(path.c_str()) ? 1 : 0;
}

int RtFileExists(const Text& path) {
  if (path.empty()) return 0;
  return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES ? 1 : 0;
}

int RtSetFileAttributes(const Text& path, int attributes) {
  if (path.empty()) return 0;
  return ::SetFileAttributesA(path.c_str(), static_cast<DWORD>(attributes)) ? 1 : 0;
}

Bytes RtReadFile(const Text& path) {
  if (path.empty()) return Bytes();
  UniqueFileHandle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return Bytes();
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0 ||
      static_cast<unsigned long long>(size.QuadPart) > std::numeric_limits<std::size_t>::max() / 2) {
    return Bytes();
  }
  // A file larger than the memory the process can get reads as unreadable, not as its end.
  Bytes bytes;
  try {
    bytes.resize(static_cast<std::size_t>(size.QuadPart));
  } catch (const std::bad_alloc&) {
    return Bytes();
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD read = 0;
    if (!::ReadFile(file.Get(), bytes.data() + done, chunk, &read, nullptr)) return Bytes();
    if (read == 0) break;  // the file shrank meanwhile: keep what is there
    done += read;
  }
  bytes.resize(done);
  return bytes;
}

int RtWriteFile(const Text& path, const Bytes& bytes) {
  if (path.empty()) return 0;
  // OPEN_ALWAYS and an explicit truncation instead of CREATE_ALWAYS: CREATE_ALWAYS refuses to
  // replace a hidden or system file, and the setup rewrites files it has hidden itself.
  UniqueFileHandle file(::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return 0;
  if (!::SetEndOfFile(file.Get())) return 0;  // a new handle stands at offset 0
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file.Get(), bytes.data() + done, chunk, &written, nullptr) || written == 0) return 0;
    done += written;
  }
  return 1;
}
