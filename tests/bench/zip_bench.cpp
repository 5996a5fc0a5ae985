// Times ZipExtractAll against a floor: the least work that puts the same files on disk. The
// floor reads the central directory in one read, walks it itself, and for each entry reads its
// local header and its data (in 64 KiB pieces), inflates it with zlib and writes it with one
// CreateFile, WriteFile (per 64 KiB piece), SetFileTime and CloseHandle, each folder made once. Both run into the same emptied folder, in turns, and the medians are printed:
//   NAME extract_ms=X floor_ms=Y ratio=X/Y runs=N entries=E bytes=B
// Usage: zip_bench.exe NAME ARCHIVE WORK_FOLDER [RUNS]
#include <windows.h>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/handles.h"
#include "runtime/zip.h"

namespace {

using Path = std::string;

void RemoveTree(const Path& folder) {
  WIN32_FIND_DATAA found{};
  UniqueFindHandle find(::FindFirstFileA((folder + "\\*").c_str(), &found));
  if (find) {
    do {
      const Path name = found.cFileName;
      if (name == "." || name == "..") continue;
      const Path path = folder + "\\" + name;
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
          (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        RemoveTree(path);
      } else {
        ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileA(path.c_str());
      }
    } while (::FindNextFileA(find.Get(), &found));
  }
  find.Reset();
  ::RemoveDirectoryA(folder.c_str());
}

std::uint32_t U16(const unsigned char* p) { return p[0] | (p[1] << 8); }
std::uint32_t U32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Reads `count` bytes at `at`; false when fewer are there.
bool ReadAt(HANDLE file, std::uint64_t at, std::vector<unsigned char>& into, std::size_t count) {
  into.resize(count);
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(at);
  DWORD got = 0;
  return ::SetFilePointerEx(file, to, nullptr, FILE_BEGIN) &&
         ::ReadFile(file, into.data(), static_cast<DWORD>(count), &got, nullptr) && got == count;
}

bool WriteAll(HANDLE file, const unsigned char* data, std::size_t size) {
  DWORD written = 0;
  return ::WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) && written == size;
}

void MakeFolders(const Path& destination, const Path& relative, std::set<Path>& made) {
  for (std::size_t slash = relative.find('\\'); slash != Path::npos; slash = relative.find('\\', slash + 1)) {
    const Path level = relative.substr(0, slash);
    if (made.insert(level).second) ::CreateDirectoryA((destination + "\\" + level).c_str(), nullptr);
  }
}

// The floor. Entry names are taken as they are (the benchmark's archives hold plain names).
int FloorExtract(const Path& archive, const Path& destination, std::uint64_t& entries) {
  UniqueFileHandle archiveFile(::CreateFileA(archive.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  LARGE_INTEGER size{};
  if (!archiveFile || !::GetFileSizeEx(archiveFile.Get(), &size) || size.QuadPart < 22) return 0;
  const HANDLE in = archiveFile.Get();
  // The end record, then the whole central directory, each in one read.
  std::vector<unsigned char> tail, directory, header, input(1 << 16), output(1 << 16);
  const std::size_t tailSize = static_cast<std::size_t>(std::min<LONGLONG>(size.QuadPart, 65557));
  if (!ReadAt(in, static_cast<std::uint64_t>(size.QuadPart) - tailSize, tail, tailSize)) return 0;
  std::size_t end = tailSize - 22;
  while (end > 0 && U32(tail.data() + end) != 0x06054b50) --end;
  if (U32(tail.data() + end) != 0x06054b50) return 0;
  const std::uint32_t count = U16(tail.data() + end + 10);
  if (!ReadAt(in, U32(tail.data() + end + 16), directory, U32(tail.data() + end + 12))) return 0;
  std::size_t at = 0;

  ::CreateDirectoryA(destination.c_str(), nullptr);
  std::set<Path> made;
  entries = 0;
  for (std::uint32_t i = 0; i < count; ++i, ++entries) {
    const unsigned char* entry = directory.data() + at;
    if (U32(entry) != 0x02014b50) return 0;
    const std::uint32_t method = U16(entry + 10);
    const std::uint32_t dosTime = U16(entry + 12), dosDate = U16(entry + 14);
    const std::uint32_t packed = U32(entry + 20);
    const std::uint32_t nameLength = U16(entry + 28);
    const std::uint32_t localHeader = U32(entry + 42);
    Path name(reinterpret_cast<const char*>(entry + 46), nameLength);
    std::replace(name.begin(), name.end(), '/', '\\');
    at += 46 + nameLength + U16(entry + 30) + U16(entry + 32);

    if (!name.empty() && name.back() == '\\') {
      MakeFolders(destination, name, made);
      continue;
    }
    MakeFolders(destination, name, made);
    if (!ReadAt(in, localHeader, header, 30)) return 0;
    UniqueFileHandle file(::CreateFileA((destination + "\\" + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return 0;
    // The packed data in pieces (the file pointer stands right after the local header), each
    // inflated (or, stored, written) as it comes.
    LARGE_INTEGER skip;
    skip.QuadPart = U16(header.data() + 26) + U16(header.data() + 28);
    if (!::SetFilePointerEx(in, skip, nullptr, FILE_CURRENT)) return 0;
    z_stream stream{};
    if (method != 0 && inflateInit2(&stream, -MAX_WBITS) != Z_OK) return 0;
    int status = Z_OK;
    for (std::uint32_t left = packed; left > 0 && status == Z_OK;) {
      DWORD got = 0;
      const DWORD ask = std::min<std::uint32_t>(left, static_cast<std::uint32_t>(input.size()));
      if (!::ReadFile(in, input.data(), ask, &got, nullptr) || got != ask) status = Z_ERRNO;
      left -= ask;
      if (status != Z_OK) break;
      if (method == 0) {
        if (!WriteAll(file.Get(), input.data(), got)) status = Z_ERRNO;
        continue;
      }
      stream.next_in = input.data();
      stream.avail_in = got;
      do {
        stream.next_out = output.data();
        stream.avail_out = static_cast<uInt>(output.size());
        status = inflate(&stream, Z_NO_FLUSH);
        if (status == Z_BUF_ERROR && stream.avail_in == 0) status = Z_OK;  // the next piece is needed
        if (status != Z_OK && status != Z_STREAM_END) break;
        if (!WriteAll(file.Get(), output.data(), output.size() - stream.avail_out)) status = Z_ERRNO;
      } while (status == Z_OK && stream.avail_out == 0);
    }
    if (method != 0) inflateEnd(&stream);
    if (status != (method == 0 ? Z_OK : Z_STREAM_END)) return 0;
    FILETIME localTime{}, utc{};
    ::DosDateTimeToFileTime(static_cast<WORD>(dosDate), static_cast<WORD>(dosTime), &localTime);
    ::LocalFileTimeToFileTime(&localTime, &utc);
    ::SetFileTime(file.Get(), &utc, &utc, &utc);
  }
  return 1;
}

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  ::QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::uint64_t TreeBytes(const Path& folder) {
  std::uint64_t total = 0;
  WIN32_FIND_DATAA found{};
  UniqueFindHandle find(::FindFirstFileA((folder + "\\*").c_str(), &found));
  if (!find) return 0;
  do {
    const Path name = found.cFileName;
    if (name == "." || name == "..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      total += TreeBytes(folder + "\\" + name);
    } else {
      total += (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    }
  } while (::FindNextFileA(find.Get(), &found));
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: zip_bench NAME ARCHIVE WORK_FOLDER [RUNS]\n");
    return 2;
  }
  const Path name = argv[1], archive = argv[2], work = argv[3];
  const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 5;
  const Path extractInto = work + "\\extract", floorInto = work + "\\floor";
  ::CreateDirectoryA(work.c_str(), nullptr);

  std::vector<double> extract, floor;
  std::uint64_t entries = 0, extractBytes = 0, floorBytes = 0;
  for (int run = 0; run < runs; ++run) {
    // In turns, each into a folder emptied just before, and each first every other run, so that
    // neither inherits the other's warm or cold state more than the other does.
    for (int turn = 0; turn < 2; ++turn) {
      const bool floorsTurn = (turn == 0) == (run % 2 == 1);
      const Path& into = floorsTurn ? floorInto : extractInto;
      RemoveTree(into);
      LARGE_INTEGER start, stop;
      ::QueryPerformanceCounter(&start);
      const int result = floorsTurn ? FloorExtract(archive, into, entries) : ZipExtractAll(RtControlRef{0, 0}, archive, into);
      ::QueryPerformanceCounter(&stop);
      if (result != 1) {
        std::fprintf(stderr, floorsTurn ? "the floor could not read the archive\n" : "ZipExtractAll gave %d\n", result);
        return 1;
      }
      (floorsTurn ? floor : extract).push_back(Milliseconds(start, stop));
    }
  }
  extractBytes = TreeBytes(extractInto);
  floorBytes = TreeBytes(floorInto);
  RemoveTree(extractInto);
  RemoveTree(floorInto);
  if (extractBytes != floorBytes) {
    std::fprintf(stderr, "the two wrote different amounts: %llu and %llu bytes\n",
                 static_cast<unsigned long long>(extractBytes), static_cast<unsigned long long>(floorBytes));
    return 1;
  }
  const double e = Median(extract), f = Median(floor);
  std::printf("%s extract_ms=%.1f floor_ms=%.1f ratio=%.3f runs=%d entries=%llu bytes=%llu\n", name.c_str(), e, f,
              f > 0 ? e / f : 0.0, runs, static_cast<unsigned long long>(entries),
              static_cast<unsigned long long>(extractBytes));
  return 0;
}
