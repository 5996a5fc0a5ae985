// The carried archive as setup.exe holds it: the counted block, the archive's form read through
// minizip (the same reader the ZIP component uses), and, for the sample archive, the sample
// tool's programs doing under Windows what the end-to-end tests rely on.
#include <windows.h>

#include <gtest/gtest.h>
#include <unzip.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "base/handles.h"
#include "carried_archive_settings.h"
#include "common/prefix_lock.h"
#include "installer/carried_archive.h"

namespace {

// Sizes of the carried archive and of its central directory; the block, the end record and the
// sums over the entries are all checked against them.
constexpr std::uint32_t kArchiveSize = 3685405;
constexpr std::uint32_t kCentralDirectorySize = 1585;

// One row of the table the read entries are matched against, in archive order: the name, the
// uncompressed size and the compressed size.
struct ExpectedEntry {
  const char* name;  // an extension alone (".fne", ".fnr") where the name is ours to choose
  std::uint32_t size;
  std::uint32_t compressed;
};

// Seventeen rows, the same count the end record must give. Where the name is an extension alone,
// the entry name is checked only by its tail.
const ExpectedEntry kEntries[] = {
    {"plnrmain.exe", 861949, 721431},   {"plnrapp.epk", 1626369, 774743},
    {"plresdll.epk", 124601, 31904},    {".fne", 274432, 125771},
    {".fne", 61440, 25380},             {".fnr", 208896, 92051},
    {".fne", 503808, 236025},           {".fne", 393216, 174464},
    {"inplnrtl.exe", 884736, 427801},   {".fne", 192512, 88911},
    {".fnr", 1290240, 607421},          {"qphexin.tvbd", 771, 326},
    {".fne", 61440, 23859},             {".fne", 14848, 6218},
    {"uncss.tvbd", 6769, 1256},         {"unhexin.tvbd", 20291, 3096},
    {"Uninstall.exe", 700416, 342440},
};

// Reads a little-endian 32-bit word. The top byte is widened to unsigned before the shift by 24,
// since a byte of 0x80 or more shifted as int would overflow into the sign bit.
std::uint32_t Le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// False when the tail is longer than the text, so compare is never given a start before the text.
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// GetTempPathA answers with the length without the terminating zero, so the string takes exactly
// the path. The trailing backslash is dropped so that joins with "\\" do not double it. A failed
// call answers 0 and gives an empty path.
std::string TempFolder() {
  char buffer[MAX_PATH];
  DWORD length = GetTempPathA(MAX_PATH, buffer);
  std::string path(buffer, length);
  if (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

// A folder of this test program's own under the temporary folder, emptied and removed at the
// end (the programs in it have ended by then).
class TestFolder {
 public:
  // The process id in the name keeps two runs of this test program from sharing a folder.
  explicit TestFolder(const std::string& tag)
      : path_(TempFolder() + "\\" + tag + " " + std::to_string(GetCurrentProcessId())) {
    CreateDirectoryA(path_.c_str(), nullptr);
  }
  ~TestFolder() { Remove(path_); }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  // Empties the folder depth first, then removes it. Failures are ignored, so a file still in use
  // stays and the folder with it.
  static void Remove(const std::string& folder) {
    WIN32_FIND_DATAA found;
    UniqueFindHandle find(FindFirstFileA((folder + "\\*").c_str(), &found));
    if (find) {
      do {
        std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        std::string path = folder + "\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          Remove(path);
        } else {
          // Read-only files would refuse DeleteFileA, so their attributes are cleared first.
          SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
          DeleteFileA(path.c_str());
        }
      } while (FindNextFileA(find.Get(), &found));
    }
    // The find handle is closed before RemoveDirectoryA, because an open search on the folder
    // keeps it from being removed.
    find.Reset();
    RemoveDirectoryA(folder.c_str());
  }
  std::string path_;
};

// The stream state after the write covers both a file that could not be opened and a short write.
bool WriteFileBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Splits on CRLF only. Text after the last CRLF is dropped, so "a\r\nb" gives just "a"; a line
// still being written is never seen.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// What the reader yields for one entry, kept for every test of the suite.
struct ReadEntry {
  std::string name;
  unz_file_info64 info{};
  std::vector<unsigned char> centralExtra;
  // Taken from the local header, which can differ from the central entry's extra field.
  uInt localExtraSize = 0;
  ZPOS64_T dataOffset = 0;  // where the compressed data begins
  Bytes content;
  int closeResult = UNZ_OK;  // minizip checks the CRC when the entry is closed after a full read
};

// The carried archive, written to a file and read back entry by entry the way an extractor
// reads it: from the end record through the central directory to each local header.
class CarriedArchiveTest : public ::testing::Test {
 protected:
  // The archive is written and read once for the whole suite, and every test shares the static
  // results. A failing ASSERT here only leaves this function, so the entries read so far stay.
  static void SetUpTestSuite() {
    folder_ = new TestFolder("carried archive");
    archivePath_ = folder_->Path() + "\\piugins.zip";
    bytes_ = new Bytes(CarriedArchiveBytes());
    entries_ = new std::vector<ReadEntry>();
    ASSERT_TRUE(WriteFileBytes(archivePath_, *bytes_));

    unzFile zip = unzOpen64(archivePath_.c_str());
    ASSERT_NE(zip, nullptr);
    ASSERT_EQ(unzGetGlobalInfo64(zip, &global_), UNZ_OK);
    // Walks the central directory in order. The loop ends at the first answer other than UNZ_OK,
    // which includes end of list.
    for (int more = unzGoToFirstFile(zip); more == UNZ_OK; more = unzGoToNextFile(zip)) {
      ReadEntry entry;
      char name[256] = {};
      unsigned char extra[256] = {};
      ASSERT_EQ(unzGetCurrentFileInfo64(zip, &entry.info, name, sizeof name, extra, sizeof extra,
                                        nullptr, 0),
                UNZ_OK);
      entry.name = name;
      entry.centralExtra.assign(extra, extra + entry.info.size_file_extra);
      ASSERT_EQ(unzOpenCurrentFile(zip), UNZ_OK) << name;
      // With no buffer, unzGetLocalExtrafield answers with the size of the local extra field.
      entry.localExtraSize = static_cast<uInt>(unzGetLocalExtrafield(zip, nullptr, 0));
      entry.dataOffset = unzGetCurrentFileZStreamPos64(zip);
      unsigned char buffer[16384];
      // Reads until 0 (end of data) or a negative answer (error). A short content then shows up in
      // the size check.
      for (int got; (got = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0;) {
        entry.content.insert(entry.content.end(), buffer, buffer + got);
      }
      entry.closeResult = unzCloseCurrentFile(zip);
      entries_->push_back(std::move(entry));
    }
    unzClose(zip);
  }
  static void TearDownTestSuite() {
    delete entries_;
    delete bytes_;
    delete folder_;
  }

  // The first entry of that name, or nullptr. Names are checked to be unique elsewhere.
  static const ReadEntry* Find(const std::string& name) {
    for (const ReadEntry& entry : *entries_) {
      if (entry.name == name) return &entry;
    }
    return nullptr;
  }

  static TestFolder* folder_;
  static std::string archivePath_;
  static Bytes* bytes_;
  static unz_global_info64 global_;
  static std::vector<ReadEntry>* entries_;
};
TestFolder* CarriedArchiveTest::folder_ = nullptr;
std::string CarriedArchiveTest::archivePath_;
Bytes* CarriedArchiveTest::bytes_ = nullptr;
unz_global_info64 CarriedArchiveTest::global_{};
std::vector<ReadEntry>* CarriedArchiveTest::entries_ = nullptr;

TEST_F(CarriedArchiveTest, BlockIsCountedBytesOfTheWholeArchive) {
  // The block is a 32-bit word that must be 1, then the archive's size, then the archive itself
  // from offset 8.
  EXPECT_EQ(Le32(CarriedArchive), 1u);
  EXPECT_EQ(Le32(CarriedArchive + 4), kArchiveSize);
  ASSERT_EQ(bytes_->size(), kArchiveSize);
  EXPECT_EQ(std::memcmp(bytes_->data(), CarriedArchive + 8, kArchiveSize), 0);
  // The ZIP local file header signature.
  EXPECT_EQ(Le32(bytes_->data()), 0x04034B50u) << "the archive begins with a local header";
}

TEST_F(CarriedArchiveTest, EndRecordClosesTheCentralDirectory) {
  ASSERT_EQ(bytes_->size(), kArchiveSize);
  // The end-of-central-directory record is 22 bytes long when it has no comment, so it lies
  // exactly at the end.
  const unsigned char* end = bytes_->data() + kArchiveSize - 22;
  EXPECT_EQ(Le32(end), 0x06054B50u);
  EXPECT_EQ(Le16(end + 4), 0) << "disk";
  EXPECT_EQ(Le16(end + 6), 0) << "disk of the central directory";
  EXPECT_EQ(Le16(end + 8), 17) << "entries on this disk";
  EXPECT_EQ(Le16(end + 10), 17) << "entries";
  EXPECT_EQ(Le32(end + 12), kCentralDirectorySize);
  // The central directory's offset plus its size must reach the end record: nothing lies between
  // them.
  EXPECT_EQ(Le32(end + 16) + kCentralDirectorySize, kArchiveSize - 22);
  EXPECT_EQ(Le16(end + 20), 0) << "comment";
  EXPECT_EQ(global_.number_entry, 17u);
  EXPECT_EQ(global_.size_comment, 0u);
}

TEST_F(CarriedArchiveTest, EntriesHaveTheInstalledToolsForm) {
  ASSERT_EQ(entries_->size(), std::size(kEntries));
  ZPOS64_T nextHeader = 0;
  std::map<std::string, int> seen;
  std::uint64_t totalSize = 0, totalCompressed = 0;
  for (std::size_t i = 0; i < entries_->size(); ++i) {
    const ReadEntry& entry = (*entries_)[i];
    const ExpectedEntry& expected = kEntries[i];
    SCOPED_TRACE("entry " + std::to_string(i + 1) + " " + entry.name);
    // An extension-alone row asks for a name ending in it, longer than the extension, and without
    // path separators or a drive colon.
    if (expected.name[0] == '.') {
      EXPECT_TRUE(EndsWith(entry.name, expected.name));
      EXPECT_GT(entry.name.size(), 4u);
      EXPECT_EQ(entry.name.find_first_of("\\/:"), std::string::npos);
    } else {
      EXPECT_EQ(entry.name, expected.name);
    }
    EXPECT_EQ(++seen[entry.name], 1) << "names are unique";
    EXPECT_EQ(entry.info.uncompressed_size, expected.size);
    EXPECT_EQ(entry.info.compressed_size, expected.compressed);
    // Method 8 is deflate. Version 20 is the ZIP 2.0 that deflate needs. Flag bit 11 marks UTF-8
    // names.
    EXPECT_EQ(entry.info.compression_method, 8u);
    EXPECT_EQ(entry.info.version_needed, 20u);
    EXPECT_EQ(entry.info.flag, 0x0800u) << "UTF-8 names, no data descriptor";
    // 0x20 is the archive attribute; the .tvbd entries add the hidden bit (0x02).
    EXPECT_EQ(entry.info.external_fa, EndsWith(entry.name, ".tvbd") ? 0x22u : 0x20u);
    EXPECT_EQ(entry.info.size_file_comment, 0u);

    // The central entry carries the NTFS times; the local header carries no extra field.
    ASSERT_EQ(entry.centralExtra.size(), 36u);
    // The NTFS extra field (tag 0x000A, 32 bytes of data) holds attribute tag 1 with 24 bytes:
    // three 8-byte file times. With the 4-byte header that makes 36.
    EXPECT_EQ(Le16(&entry.centralExtra[0]), 0x000A);
    EXPECT_EQ(Le16(&entry.centralExtra[2]), 32);
    EXPECT_EQ(Le16(&entry.centralExtra[8]), 1);
    EXPECT_EQ(Le16(&entry.centralExtra[10]), 24);
    EXPECT_EQ(entry.localExtraSize, 0u);

    // Each entry's data follows the one before it, and the central directory the last one.
    EXPECT_EQ(entry.dataOffset, nextHeader + 30 + entry.name.size());
    nextHeader = entry.dataOffset + entry.info.compressed_size;

    EXPECT_EQ(entry.content.size(), expected.size);
    EXPECT_EQ(entry.closeResult, UNZ_OK) << "CRC";
    EXPECT_EQ(crc32(0, entry.content.data(), static_cast<uInt>(entry.content.size())),
              entry.info.crc);
    totalSize += entry.info.uncompressed_size;
    totalCompressed += entry.info.compressed_size;
  }
  // After the last entry the next header position must be the central directory's offset, read
  // from the end record at +16.
  EXPECT_EQ(nextHeader, Le32(bytes_->data() + kArchiveSize - 22 + 16));
  EXPECT_EQ(totalSize, 7226734u);
  EXPECT_EQ(totalCompressed, 3683097u);
}

// ---- the sample tool ---------------------------------------------------------------------------

#ifdef _WIN64
constexpr WORD kOwnMachine = IMAGE_FILE_MACHINE_AMD64;
#else
constexpr WORD kOwnMachine = IMAGE_FILE_MACHINE_I386;
#endif

// The machine word of a PE file: e_lfanew at 0x3C points to "PE\0\0", and the machine follows it.
// Answers 0 for anything that is not a PE image.
WORD PeMachine(const Bytes& file) {
  if (file.size() < 0x40 || file[0] != 'M' || file[1] != 'Z') return 0;
  std::uint32_t pe = Le32(&file[0x3C]);
  if (pe + 6 > file.size() || std::memcmp(&file[pe], "PE\0\0", 4) != 0) return 0;
  return Le16(&file[pe + 4]);
}

class SampleToolTest : public CarriedArchiveTest {
 protected:
  void SetUp() override {
    // The sample tool's programs are only in a build that carries the sample archive; with any
    // other archive these tests are skipped.
    if (!CARRIED_ARCHIVE_IS_SAMPLE) GTEST_SKIP() << "the build carries the maker's archive";
  }

  // Writes one program of the archive into a folder of its own; returns its path.
  std::string Extract(const std::string& name, const std::string& folder) {
    // Empty for a name not in the archive or a file that could not be written. Only the last
    // folder level is created.
    const ReadEntry* entry = Find(name);
    if (entry == nullptr) return {};
    CreateDirectoryA(folder.c_str(), nullptr);
    std::string path = folder + "\\" + name;
    return WriteFileBytes(path, entry->content) ? path : std::string();
  }

  // Starts a program in the given current folder, as the setup starts the launcher.
  static UniqueHandle Start(const std::string& program, const std::string& currentFolder) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // The program path is quoted so that folders with spaces stay one argument. CreateProcessA
    // needs a writable command line, hence the string's own buffer.
    std::string commandLine = "\"" + program + "\"";
    if (!CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                        currentFolder.c_str(), &startup, &process)) {
      return UniqueHandle();
    }
    // Only the process handle is kept; the caller owns it through UniqueHandle.
    CloseHandle(process.hThread);
    return UniqueHandle(process.hProcess);
  }

  static DWORD WaitForExit(const UniqueHandle& process) {
    // A program still running after 30 seconds reports STILL_ACTIVE, which is never 0, so the
    // tests expecting 0 fail.
    if (WaitForSingleObject(process.Get(), 30000) != WAIT_OBJECT_0) return STILL_ACTIVE;
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process.Get(), &code);
    return code;
  }

  // The sample programs' logs are read from the temporary folder.
  static std::string LogPath(const char* name) { return TempFolder() + "\\" + name; }
};

TEST_F(SampleToolTest, ProgramsAreWindowsProgramsOfThisBuildsMachine) {
  for (const char* name : {"plnrmain.exe", "inplnrtl.exe", "Uninstall.exe"}) {
    const ReadEntry* entry = Find(name);
    ASSERT_NE(entry, nullptr) << name;
    EXPECT_EQ(PeMachine(entry->content), kOwnMachine) << name;
  }
}

TEST_F(SampleToolTest, LauncherRecordsTheFolderItWasStartedIn) {
  // The folder a launcher is started in need not be its own; a Chinese name checks that the
  // folder comes through in the system's code page.
  std::string programFolder = folder_->Path() + "\\程序 目录";
  std::string startFolder = folder_->Path() + "\\当前 文件夹";
  CreateDirectoryA(startFolder.c_str(), nullptr);
  std::string launcher = Extract("inplnrtl.exe", programFolder);
  ASSERT_FALSE(launcher.empty());

  UniqueHandle process = Start(launcher, startFolder);
  ASSERT_TRUE(process) << GetLastError();
  EXPECT_EQ(WaitForExit(process), 0u);

  // The line the launcher must have logged, with the start folder and the program path
  // tab-separated.
  std::string expected = "started cwd=" + startFolder + "\texe=" + launcher;
  std::vector<std::string> lines = Lines(ReadFileText(LogPath("tovaro-sample-launcher.log")));
  bool found = false;
  for (const std::string& line : lines) found = found || line == expected;
  EXPECT_TRUE(found) << "no line \"" << expected << "\" among " << lines.size();
}

TEST_F(SampleToolTest, MainProgramKeepsRunningUntilEnded) {
  // Other test programs of this prefix run the window's start-up, which ends a running
  // "plnrmain.exe"; they wait while this one runs.
  PrefixLock toolLock("running-plnrmain");
  ASSERT_TRUE(toolLock.Held());
  std::string program = Extract("plnrmain.exe", folder_->Path() + "\\main");
  ASSERT_FALSE(program.empty());
  UniqueHandle process = Start(program, folder_->Path());
  ASSERT_TRUE(process) << GetLastError();

  // WAIT_TIMEOUT after 2 seconds shows the program still running.
  EXPECT_EQ(WaitForSingleObject(process.Get(), 2000), static_cast<DWORD>(WAIT_TIMEOUT));
  // Only the start of the line is matched: the pid and a tab, whatever follows.
  std::string started = "started pid=" + std::to_string(GetProcessId(process.Get())) + "\t";
  bool found = false;
  for (const std::string& line : Lines(ReadFileText(LogPath("tovaro-sample-main.log")))) {
    found = found || line.compare(0, started.size(), started) == 0;
  }
  EXPECT_TRUE(found) << "no line beginning \"" << started << "\"";

  // The program does not end by itself, so the test ends it and waits for it to go.
  ASSERT_TRUE(TerminateProcess(process.Get(), 0));
  EXPECT_EQ(WaitForSingleObject(process.Get(), 10000), static_cast<DWORD>(WAIT_OBJECT_0));
}

TEST_F(SampleToolTest, UninstallerRecordsThatItStarted) {
  std::string program = Extract("Uninstall.exe", folder_->Path() + "\\uninstaller");
  ASSERT_FALSE(program.empty());
  UniqueHandle process = Start(program, folder_->Path());
  ASSERT_TRUE(process) << GetLastError();
  EXPECT_EQ(WaitForExit(process), 0u);

  // Unlike the launcher's, this line has a tab after "started".
  std::string expected = "started\tcwd=" + folder_->Path() + "\texe=" + program;
  bool found = false;
  for (const std::string& line : Lines(ReadFileText(LogPath("tovaro-sample-uninstall.log")))) {
    found = found || line == expected;
  }
  EXPECT_TRUE(found) << "no line \"" << expected << "\"";
}

}  // namespace
