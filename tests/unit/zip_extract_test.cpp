// ZipExtractAll against real archives and real files: the archives are made byte for byte by
// tests/unit/common/zip_writer, so a test can name its entries as a hostile archive would.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>

#include "base/handles.h"
#include "common/scratch_folder.h"
#include "common/unix_link.h"
#include "common/zip_writer.h"
#include "installer/setup_window_ids.h"
#include "runtime/files.h"
#include "runtime/zip.h"

namespace {

// No window is loaded in this program: the progress event finds nothing bound and is ignored.
const RtControlRef kComponent{SetupWindow, ZipExtractor};

Bytes TextBytes(const Text& text) { return TextToBytes(text); }

ZipEntrySpec Entry(const Text& name, const Text& content, bool deflate = true) {
  ZipEntrySpec entry;
  entry.name = name;
  entry.data = TextBytes(content);
  entry.deflate = deflate;
  return entry;
}

class ZipExtractTest : public ::testing::Test {
 protected:
  // Writes the archive next to the destination, never inside it.
  Text WriteArchive(const std::vector<ZipEntrySpec>& entries, const std::vector<std::size_t>& order = {}) {
    Text path = root_ / "archive.zip";
    EXPECT_TRUE(WriteWholeFile(path, MakeZip(entries, order)));
    return path;
  }
  Text Destination() const { return root_ / "dest"; }
  // Makes the destination and, beside it, a folder holding keep.txt for links to point at.
  Text OutsideAndDestination() {
    const Text outside = root_ / "outside";
    EXPECT_TRUE(::CreateDirectoryA(outside.c_str(), nullptr));
    EXPECT_TRUE(WriteWholeFile(outside + "\\keep.txt", TextBytes("keep")));
    EXPECT_TRUE(::CreateDirectoryA(Destination().c_str(), nullptr));
    return outside;
  }
  static void ExpectUntouched(const Text& outside) {
    EXPECT_EQ(FolderNames(outside), (std::vector<Text>{"keep.txt"}));
    EXPECT_EQ(RtReadFile(outside + "\\keep.txt"), TextBytes("keep"));
  }

  ScratchFolder root_{"zipx"};
};

TEST_F(ZipExtractTest, StoredAndDeflatedEntriesLandWithTheirContentAndEntryTime) {
  const Bytes big = NoiseBytes(100000, 7);  // several 16 KiB pieces
  ZipEntrySpec deflated = Entry("big.bin", "");
  deflated.data = big;
  std::vector<ZipEntrySpec> entries = {Entry("stored.txt", "plain text", false), deflated,
                                       Entry("empty.txt", "", true)};
  entries[0].externalAttributes = 0x22;  // archive + hidden, as the tool's data files carry
  const Text archive = WriteArchive(entries);

  for (const Text& destination : {Destination(), Destination() + "\\"}) {
    SCOPED_TRACE(destination);
    RemoveTree(Destination());
    ASSERT_EQ(ZipExtractAll(kComponent, archive, destination), 1);
    EXPECT_EQ(RtReadFile(Destination() + "\\stored.txt"), TextBytes("plain text"));
    EXPECT_EQ(RtReadFile(Destination() + "\\big.bin"), big);
    EXPECT_TRUE(FileExistsAt(Destination() + "\\empty.txt"));
    EXPECT_EQ(FolderNames(Destination()), (std::vector<Text>{"big.bin", "empty.txt", "stored.txt"}));
    EXPECT_EQ(::GetFileAttributesA((Destination() + "\\stored.txt").c_str()) &
                  (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM),
              0u);
  }

  // The entry's DOS time is local time: 2021-03-04 05:06:08.
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(::GetFileAttributesExA((Destination() + "\\big.bin").c_str(), GetFileExInfoStandard, &data));
  for (const FILETIME& utc : {data.ftLastWriteTime, data.ftCreationTime}) {
    FILETIME local{};
    SYSTEMTIME time{};
    ASSERT_TRUE(::FileTimeToLocalFileTime(&utc, &local));
    ASSERT_TRUE(::FileTimeToSystemTime(&local, &time));
    EXPECT_EQ(time.wYear, 2021);
    EXPECT_EQ(time.wMonth, 3);
    EXPECT_EQ(time.wDay, 4);
    EXPECT_EQ(time.wHour, 5);
    EXPECT_EQ(time.wMinute, 6);
    EXPECT_EQ(time.wSecond, 8);
  }
}

TEST_F(ZipExtractTest, FolderEntriesMakeTheirFoldersLevelByLevel) {
  const Text archive = WriteArchive({Entry("top/", ""), Entry("top/mid/deep/", ""),
                                     Entry("top/mid/deep/f.txt", "deep"), Entry("top/mid/", ""),
                                     Entry("top\\back\\", "")});
  ASSERT_EQ(ZipExtractAll(kComponent, archive, Destination()), 1);
  EXPECT_EQ(RtReadFile(Destination() + "\\top\\mid\\deep\\f.txt"), TextBytes("deep"));
  EXPECT_TRUE(FolderExistsAt(Destination() + "\\top\\back"));
  // Running it again over existing folders is no failure.
  EXPECT_EQ(ZipExtractAll(kComponent, archive, Destination()), 1);
}

TEST_F(ZipExtractTest, MissingDestinationIsCreatedLevelByLevel) {
  const Text archive = WriteArchive({Entry("x.txt", "x")});
  const Text deep = root_ / "a\\b\\c\\d";
  ASSERT_EQ(ZipExtractAll(kComponent, archive, deep + "\\"), 1);
  EXPECT_EQ(RtReadFile(deep + "\\x.txt"), TextBytes("x"));
}

TEST_F(ZipExtractTest, DestinationThatCannotBeMadeGivesZero) {
  const Text archive = WriteArchive({Entry("x.txt", "x")});
  ASSERT_TRUE(WriteWholeFile(root_ / "plainfile", TextBytes("in the way")));
  EXPECT_EQ(ZipExtractAll(kComponent, archive, root_ / "plainfile\\sub"), 0);
  EXPECT_EQ(ZipExtractAll(kComponent, archive, ""), 0);
}

TEST_F(ZipExtractTest, FileEntryWithoutItsFolderStopsTheExtraction) {
  const Text archive = WriteArchive({Entry("first.txt", "1"), Entry("nofolder/x.txt", "x"), Entry("last.txt", "3")});
  EXPECT_EQ(ZipExtractAll(kComponent, archive, Destination()), 0);
  EXPECT_EQ(FolderNames(Destination()), (std::vector<Text>{"first.txt"}));
}

TEST_F(ZipExtractTest, ReadOnlyHiddenAndSystemFilesAreReplacedAndLeftNormal) {
  ASSERT_TRUE(::CreateDirectoryA(Destination().c_str(), nullptr));
  const struct {
    const char* name;
    DWORD attributes;
  } existing[] = {{"ro.txt", FILE_ATTRIBUTE_READONLY},
                  {"hidden.txt", FILE_ATTRIBUTE_HIDDEN},
                  {"all.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM}};
  std::vector<ZipEntrySpec> entries;
  for (const auto& file : existing) {
    const Text path = Destination() + "\\" + file.name;
    ASSERT_TRUE(WriteWholeFile(path, TextBytes("old content that is longer than the new")));
    ASSERT_TRUE(::SetFileAttributesA(path.c_str(), file.attributes));
    entries.push_back(Entry(file.name, Text("new ") + file.name));
  }
  ASSERT_EQ(ZipExtractAll(kComponent, WriteArchive(entries), Destination()), 1);
  for (const auto& file : existing) {
    SCOPED_TRACE(file.name);
    const Text path = Destination() + "\\" + file.name;
    EXPECT_EQ(RtReadFile(path), TextBytes(Text("new ") + file.name));
    EXPECT_EQ(::GetFileAttributesA(path.c_str()) &
                  (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
              0u);
  }
}

TEST_F(ZipExtractTest, FileHeldOpenStopsInCentralDirectoryOrder) {
  ASSERT_TRUE(::CreateDirectoryA(Destination().c_str(), nullptr));
  const Text held = Destination() + "\\b.txt";
  ASSERT_TRUE(WriteWholeFile(held, TextBytes("held")));
  UniqueFileHandle lock(::CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(lock.Valid());

  // The data lies a, b, c; the central directory names c, b, a, and that order counts.
  const Text archive = WriteArchive({Entry("a.txt", "a"), Entry("b.txt", "b"), Entry("c.txt", "c")}, {2, 1, 0});
  EXPECT_EQ(ZipExtractAll(kComponent, archive, Destination()), 0);
  EXPECT_EQ(FolderNames(Destination()), (std::vector<Text>{"b.txt", "c.txt"}));
  EXPECT_EQ(RtReadFile(Destination() + "\\c.txt"), TextBytes("c"));
  lock.Reset();
  EXPECT_EQ(RtReadFile(held), TextBytes("held"));
}

// Links someone else placed in the destination. A file link under an entry's name goes as a
// name: the entry's file takes its place and the target keeps its bytes and attributes.
TEST_F(ZipExtractTest, FileLinkUnderAnEntryNameIsReplacedAndItsTargetKept) {
  const Text outside = root_ / "outside";
  ASSERT_TRUE(::CreateDirectoryA(outside.c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryA(Destination().c_str(), nullptr));
  const struct {
    const char* name;
    DWORD attributes;
  } targets[] = {{"plain.tvbd", 0},
                 {"readonly.tvbd", FILE_ATTRIBUTE_READONLY},
                 {"system.exe", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM}};
  constexpr DWORD kKept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  std::vector<std::unique_ptr<UnixLink>> links;
  std::vector<ZipEntrySpec> entries;
  for (const auto& target : targets) {
    const Text path = outside + "\\" + target.name;
    ASSERT_TRUE(WriteWholeFile(path, TextBytes(Text("target ") + target.name)));
    if (target.attributes) {
      ASSERT_TRUE(::SetFileAttributesA(path.c_str(), target.attributes));
    }
    links.push_back(std::make_unique<UnixLink>(Destination() + "\\" + target.name, path));
    ASSERT_TRUE(links.back()->Made()) << target.name;
    entries.push_back(Entry(target.name, Text("new ") + target.name));
  }

  ASSERT_EQ(ZipExtractAll(kComponent, WriteArchive(entries), Destination()), 1);
  for (const auto& target : targets) {
    SCOPED_TRACE(target.name);
    const Text installed = Destination() + "\\" + target.name;
    const Text path = outside + "\\" + target.name;
    EXPECT_EQ(RtReadFile(installed), TextBytes(Text("new ") + target.name));
    EXPECT_EQ(::GetFileAttributesA(installed.c_str()) & kKept, 0u);
    EXPECT_EQ(RtReadFile(path), TextBytes(Text("target ") + target.name));
    EXPECT_EQ(::GetFileAttributesA(path.c_str()) & kKept, target.attributes);
  }
  EXPECT_EQ(FolderNames(outside), (std::vector<Text>{"plain.tvbd", "readonly.tvbd", "system.exe"}));
}

// A name taken by nothing but a link to a missing file is still taken: the entry's file is not
// made through the link (where its target would appear), it replaces the link as a name.
TEST_F(ZipExtractTest, DanglingLinkUnderAnEntryNameIsReplacedWithoutMakingItsTarget) {
  const Text outside = OutsideAndDestination();
  const Text gone = outside + "\\gone.txt";
  ASSERT_TRUE(WriteWholeFile(gone, TextBytes("gone")));
  UnixLink link(Destination() + "\\dangling.txt", gone);
  ASSERT_TRUE(link.Made());
  ASSERT_TRUE(::DeleteFileA(gone.c_str()));  // the link now leads nowhere

  const Text archive = WriteArchive({Entry("dangling.txt", "new"), Entry("fresh.txt", "fresh")});
  ASSERT_EQ(ZipExtractAll(kComponent, archive, Destination()), 1);
  EXPECT_EQ(RtReadFile(Destination() + "\\dangling.txt"), TextBytes("new"));
  EXPECT_EQ(RtReadFile(Destination() + "\\fresh.txt"), TextBytes("fresh"));
  ExpectUntouched(outside);
}

// A folder link is no folder of ours: nothing of the archive lands below it, whether the link
// is named by a folder entry or only by the files' paths, at the top or further down, and the
// extraction goes on with the other entries.
TEST_F(ZipExtractTest, NothingLandsBelowAFolderLink) {
  const Text outside = OutsideAndDestination();
  ASSERT_TRUE(::CreateDirectoryA((Destination() + "\\real").c_str(), nullptr));
  UnixLink top(Destination() + "\\linked", outside);
  UnixLink deeper(Destination() + "\\real\\linked", outside);
  ASSERT_TRUE(top.Made() && deeper.Made());

  const Text archive = WriteArchive({Entry("linked/", ""), Entry("linked/keep.txt", "overwritten"),
                                     Entry("linked/new.txt", "new"), Entry("linked/sub/", ""),
                                     Entry("linked/sub/deep.txt", "deep"), Entry("real/linked/z.txt", "z"),
                                     Entry("real/linked/made/", ""), Entry("real/inside.txt", "inside"),
                                     Entry("after.txt", "after")});
  ASSERT_EQ(ZipExtractAll(kComponent, archive, Destination()), 1);
  ExpectUntouched(outside);
  EXPECT_EQ(RtReadFile(Destination() + "\\real\\inside.txt"), TextBytes("inside"));
  EXPECT_EQ(RtReadFile(Destination() + "\\after.txt"), TextBytes("after"));
  EXPECT_EQ(FolderNames(Destination()), (std::vector<Text>{"after.txt", "linked", "real"}));
}

// The destination's name made to lead elsewhere while the entries are written (the folder
// renamed away, a link put under its name): the check the caller passes in, asked before each
// entry and before each entry's file takes its name, stops the extraction. Nothing lands where
// the link leads; what was written before stays in the folder renamed away. The swap comes at
// the n-th ask: 1 before the destination is made, 2 before the 1st entry, 3 before it takes its
// name (written beside keep.txt, which is there already), 4 before the 2nd entry, 5 before the
// 2nd takes its name (made at the name, there being nothing). A file whose name leads elsewhere
// now is not deleted (under Wine that would delete what the name leads to): the 1st entry's
// file made beside keep.txt stays beside it, and the 2nd, made at its name, stays there.
TEST_F(ZipExtractTest, DestinationSwappedForALinkMidWayTakesNoMoreEntries) {
  const Text archive = WriteArchive({Entry("keep.txt", "new keep"), Entry("fresh.txt", "fresh"),
                                     Entry("last.txt", "last")});
  const Text away = root_ / "away";
  const struct {
    int swapAt;
    std::vector<Text> stayed;
    const char* keep;
  } cases[] = {{1, {"keep.txt"}, "old keep"},
               {2, {"keep.txt"}, "old keep"},
               {3, {"keep.txt", "~setup-*.tmp"}, "old keep"},
               {4, {"keep.txt"}, "new keep"},
               {5, {"fresh.txt", "keep.txt"}, "new keep"},
               {6, {"fresh.txt", "keep.txt"}, "new keep"}};
  for (const auto& item : cases) {
    SCOPED_TRACE(item.swapAt);
    RemoveTree(Destination());
    RemoveTree(away);
    RemoveTree(root_ / "outside");
    const Text outside = OutsideAndDestination();
    ASSERT_TRUE(WriteWholeFile(Destination() + "\\keep.txt", TextBytes("old keep")));
    BY_HANDLE_FILE_INFORMATION judged{};
    {
      UniqueFileHandle folder(::CreateFileA(Destination().c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ |
                                            FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
      ASSERT_TRUE(folder.Valid() && ::GetFileInformationByHandle(folder.Get(), &judged));
    }
    std::unique_ptr<UnixLink> link;
    int asked = 0;
    ZipGuard guard;
    guard.destinationHeld = [&] {
      if (++asked == item.swapAt) {
        EXPECT_TRUE(::MoveFileA(Destination().c_str(), away.c_str()));
        link = std::make_unique<UnixLink>(Destination(), outside);
        EXPECT_TRUE(link->Made());
      }
      UniqueFileHandle now(::CreateFileA(Destination().c_str(), FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_BACKUP_SEMANTICS, nullptr));
      BY_HANDLE_FILE_INFORMATION found{};
      return now.Valid() && ::GetFileInformationByHandle(now.Get(), &found) &&
             found.dwVolumeSerialNumber == judged.dwVolumeSerialNumber &&
             found.nFileIndexHigh == judged.nFileIndexHigh && found.nFileIndexLow == judged.nFileIndexLow;
    };
    EXPECT_EQ(ZipExtractAll(kComponent, archive, Destination(), guard), 0);
    EXPECT_EQ(asked, item.swapAt);
    ExpectUntouched(outside);
    std::vector<Text> stayed = FolderNames(away);
    for (Text& name : stayed) {
      if (TextLeft(name, 7) == "~setup-" && TextEndsWith(name, ".tmp")) name = "~setup-*.tmp";
    }
    EXPECT_EQ(stayed, item.stayed);
    EXPECT_EQ(RtReadFile(away + "\\keep.txt"), TextBytes(item.keep));
    link.reset();
  }
}

// A folder, or a link to one, where a file goes is not replaced: the extraction stops there.
TEST_F(ZipExtractTest, FolderWhereAFileGoesStopsTheExtraction) {
  const Text outside = OutsideAndDestination();
  ASSERT_TRUE(::CreateDirectoryA((Destination() + "\\folder.txt").c_str(), nullptr));
  UnixLink link(Destination() + "\\linked.txt", outside);
  ASSERT_TRUE(link.Made());

  for (const Text name : {"folder.txt", "linked.txt"}) {
    SCOPED_TRACE(name);
    const Text archive = WriteArchive({Entry("first.txt", "1"), Entry(name, "x"), Entry("last.txt", "3")});
    EXPECT_EQ(ZipExtractAll(kComponent, archive, Destination()), 0);
    EXPECT_EQ(FolderNames(Destination()), (std::vector<Text>{"first.txt", "folder.txt", "linked.txt"}));
    EXPECT_TRUE(FolderExistsAt(Destination() + "\\" + name));
    ExpectUntouched(outside);
    ASSERT_TRUE(::DeleteFileA((Destination() + "\\first.txt").c_str()));
  }
}

TEST_F(ZipExtractTest, NamesLeadingOutsideAreSkippedAndLaterEntriesWritten) {
  const Text drive = TextLeft(root_.Path(), 2);  // "C:"
  const Text outsideNames[] = {"escape-dotdot.txt", "escape-b.txt", "escape-abs.txt", "escape-drive.txt",
                               "escape-drive2.txt"};
  for (const Text& name : outsideNames) ASSERT_FALSE(FileExistsAt(drive + "\\" + name)) << name;

  std::vector<ZipEntrySpec> entries = {
      Entry("..\\escape-dotdot.txt", "bad"),
      Entry("../escape-dotdot.txt", "bad"),
      Entry("a/../../escape-b.txt", "bad"),
      Entry("sub/../inside-but-dotdot.txt", "bad"),
      Entry("\\escape-abs.txt", "bad"),
      Entry("/escape-abs.txt", "bad"),
      Entry(drive + "\\escape-drive.txt", "bad"),
      Entry(drive + "/escape-drive2.txt", "bad"),
      Entry(drive + "escape-drive2.txt", "bad"),
      Entry("//server/share/x.txt", "bad"),
      Entry("\\\\server\\x.txt", "bad"),
      Entry("stream.txt:hidden", "bad"),
      Entry("CON", "bad"),
      Entry("nul.txt", "bad"),
      Entry("..", "bad"),
      Entry("../", ""),
      Entry("good.txt", "good"),
  };
  ASSERT_EQ(ZipExtractAll(kComponent, WriteArchive(entries), Destination()), 1);
  EXPECT_EQ(FolderNames(Destination()), (std::vector<Text>{"good.txt"}));
  EXPECT_EQ(RtReadFile(Destination() + "\\good.txt"), TextBytes("good"));
  // The destination's parent holds only what the test put there.
  EXPECT_EQ(FolderNames(root_.Path()), (std::vector<Text>{"archive.zip", "dest"}));
  for (const Text& name : outsideNames) EXPECT_FALSE(FileExistsAt(drive + "\\" + name)) << name;
}

TEST_F(ZipExtractTest, CrcMismatchIsNotReported) {
  ZipEntrySpec entry = Entry("crc.txt", "content whose CRC is stored wrongly");
  entry.wrongCrc = true;
  ASSERT_EQ(ZipExtractAll(kComponent, WriteArchive({entry, Entry("after.txt", "after")}), Destination()), 1);
  EXPECT_EQ(RtReadFile(Destination() + "\\crc.txt"), TextBytes("content whose CRC is stored wrongly"));
  EXPECT_TRUE(FileExistsAt(Destination() + "\\after.txt"));
}

// The bytes written are counted across all entries, whatever the entries declare: the
// extraction stops before what would pass the bound, and an archive within it unpacks whole.
TEST_F(ZipExtractTest, WritesNoMoreThanTheBoundInAll) {
  const Bytes piece = NoiseBytes(40000, 3);
  const Text archive = WriteArchive({ZipEntrySpec{"a.bin", piece}, ZipEntrySpec{"b.bin", piece},
                                     ZipEntrySpec{"c.bin", piece}});
  const struct {
    std::uint64_t mostBytes;
    int outcome;
    std::vector<Text> landed;
  } cases[] = {
      {100000, 0, {"a.bin", "b.bin"}},
      {120000, 1, {"a.bin", "b.bin", "c.bin"}},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.mostBytes);
    RemoveTree(Destination());
    ZipGuard guard;
    guard.mostBytes = item.mostBytes;
    EXPECT_EQ(ZipExtractAll(kComponent, archive, Destination(), guard), item.outcome);
    std::uint64_t written = 0;
    for (const Text& name : FolderNames(Destination())) written += RtReadFile(Destination() + "\\" + name).size();
    EXPECT_LE(written, item.mostBytes);
    for (const Text& name : item.landed) EXPECT_TRUE(RtReadFile(Destination() + "\\" + name) == piece) << name;
  }
}

TEST_F(ZipExtractTest, BrokenOrMissingArchives) {
  const Bytes good = MakeZip({Entry("a.txt", "a"), Entry("b.txt", "b")});
  const struct {
    const char* what;
    Bytes content;
  } broken[] = {
      {"truncated", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2))},
      {"not a zip", TextBytes("MZ this is no archive at all")},
      {"empty file", Bytes()},
      {"end record alone", MakeZip({})},
  };
  for (const auto& item : broken) {
    SCOPED_TRACE(item.what);
    const Text path = root_ / "broken.zip";
    ASSERT_TRUE(WriteWholeFile(path, item.content));
    EXPECT_EQ(ZipExtractAll(kComponent, path, Destination()), 0);
    EXPECT_TRUE(FolderNames(Destination()).empty());
  }

  EXPECT_EQ(ZipExtractAll(kComponent, "", Destination()), -1);
  EXPECT_EQ(ZipExtractAll(kComponent, root_ / "missing.zip", Destination()), -1);
  EXPECT_EQ(ZipExtractAll(kComponent, root_.Path(), Destination()), -1);  // a folder, not a file
}

TEST_F(ZipExtractTest, ChinesePathsAndNames) {
  // GBK folder and archive names; one entry named in GBK, one flagged as UTF-8.
  const Text folder = root_ / "安装目录";
  ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
  ZipEntrySpec utf8 = Entry(u8"工具说明.txt", "utf8 name");
  utf8.flags = 0x0800;
  const Text archive = folder + "\\更新包.zip";
  ASSERT_TRUE(WriteWholeFile(archive, MakeZip({Entry("数据.tvbd", "gbk name"), utf8})));
  const Text destination = folder + "\\目标\\子目录\\";
  ASSERT_EQ(ZipExtractAll(kComponent, archive, destination), 1);
  EXPECT_EQ(RtReadFile(destination + "数据.tvbd"), TextBytes("gbk name"));
  EXPECT_EQ(RtReadFile(destination + "工具说明.txt"), TextBytes("utf8 name"));
}

}  // namespace
