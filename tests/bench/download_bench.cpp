// Times the setup's download (HttpDownloadFile, with the bounds the update uses) against a floor:
// WinINet's own synchronous InternetReadFile of the same URL in 64 KiB pieces, each written into
// a file as it comes. Both read the same loopback service in turns, so that both see the same
// load, and the medians are printed:
//   download setup_ms=X floor_ms=Y ratio=X/Y runs=N bytes=B
// Usage: download_bench.exe URL WORK_FOLDER [RUNS]
#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/handles.h"
#include "runtime/internet.h"

namespace {

struct InternetTraits {
  using Handle = HINTERNET;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { ::InternetCloseHandle(h); }
};
using Internet = UniqueResource<InternetTraits>;

// The floor: the least a program does to put the body on disk through WinINet.
bool FloorDownload(const std::string& url, const std::string& path) {
  Internet internet(::InternetOpenA("floor", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
  if (!internet) return false;
  Internet request(::InternetOpenUrlA(internet.Get(), url.c_str(), nullptr, 0,
                                      INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0));
  if (!request) return false;
  UniqueFileHandle file(::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                      nullptr));
  if (!file) return false;
  std::vector<unsigned char> piece(64 * 1024);
  for (;;) {
    DWORD got = 0;
    if (!::InternetReadFile(request.Get(), piece.data(), static_cast<DWORD>(piece.size()), &got)) return false;
    if (got == 0) return true;
    DWORD written = 0;
    if (!::WriteFile(file.Get(), piece.data(), got, &written, nullptr) || written != got) return false;
  }
}

bool SetupDownload(const std::string& url, const std::string& path) {
  // The update's own bounds: a kilobyte in every 30 s.
  return HttpDownloadFile(url, path, [] { return true; }, 1024, 30000) == 1;
}

double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER frequency;
  ::QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

template <typename Download>
bool Timed(Download download, const std::string& url, const std::string& path, std::vector<double>& times,
           ULONGLONG& bytes) {
  ::DeleteFileA(path.c_str());
  LARGE_INTEGER start, end;
  ::QueryPerformanceCounter(&start);
  const bool whole = download(url, path);
  ::QueryPerformanceCounter(&end);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!whole || !::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
  bytes = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  times.push_back(Milliseconds(start, end));
  ::DeleteFileA(path.c_str());
  return true;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: download_bench.exe URL WORK_FOLDER [RUNS]\n");
    return 2;
  }
  const std::string url = argv[1];
  const std::string folder = argv[2];
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  ::CreateDirectoryA(folder.c_str(), nullptr);
  const std::string path = folder + "\\download.bin";
  std::vector<double> setup, floor;
  ULONGLONG setupBytes = 0, floorBytes = 0;
  for (int run = 0; run < runs; ++run) {
    if (!Timed(SetupDownload, url, path, setup, setupBytes)) {
      std::fprintf(stderr, "the setup's download failed\n");
      return 1;
    }
    if (!Timed(FloorDownload, url, path, floor, floorBytes)) {
      std::fprintf(stderr, "the floor's download failed\n");
      return 1;
    }
    if (setupBytes != floorBytes) {
      std::fprintf(stderr, "the setup got %llu bytes, the floor %llu\n", setupBytes, floorBytes);
      return 1;
    }
  }
  const double setupMs = Median(setup);
  const double floorMs = Median(floor);
  std::printf("download setup_ms=%.1f floor_ms=%.1f ratio=%.3f runs=%d bytes=%llu\n", setupMs, floorMs,
              setupMs / floorMs, runs, floorBytes);
  return 0;
}
