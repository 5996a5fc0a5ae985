// The update archive's road into the install folder: staged, checked against the digest the
// reply named, then moved over the installed files; or left out entirely.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <map>

#include <zlib.h>

#include "base/handles.h"
#include "common/scratch_folder.h"
#include "common/unix_link.h"
#include "common/zip_writer.h"
#include "installer/setup_window_ids.h"
#include "installer/update_staging.h"
#include "runtime/files.h"

namespace {

const RtControlRef kComponent{SetupWindow, ZipExtractor};
const Text kNewPackageDigest = "FBD1EB4A967944DDADCD51EDDB11C04C";    // MD5 of "new package"
const Text kEmptyDigest = "D41D8CD98F00B204E9800998ECF8427E";         // MD5 of no bytes

ZipEntrySpec Entry(const Text& name, const Text& content) {
  ZipEntrySpec entry;
  entry.name = name;
  entry.data = TextToBytes(content);
  return entry;
}

// Every file below a folder with its content, by relative path.
void Collect(const Text& folder, const Text& prefix, std::map<Text, Bytes>& out) {
  for (const Text& name : FolderNames(folder)) {
    const Text path = folder + "\\" + name;
    if (FolderExistsAt(path)) {
      Collect(path, prefix + name + "\\", out);
    } else {
      out[prefix + name] = RtReadFile(path);
    }
  }
}
std::map<Text, Bytes> Snapshot(const Text& folder) {
  std::map<Text, Bytes> out;
  Collect(folder, "", out);
  return out;
}

class UpdateStagingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_ = root_ / "tool";
    ASSERT_TRUE(::CreateDirectoryA(install_.c_str(), nullptr));
    ASSERT_TRUE(installFolder_.Hold(InstallDir()));
    Put("plnrapp.epk", "old package");
    Put("runtime.fne", "old runtime");
    Put("keep.txt", "not in the update");
    Put("gengxin.zip", "");  // replaced by each test's archive
  }
  void Put(const Text& relative, const Text& content) {
    ASSERT_TRUE(WriteWholeFile(install_ + "\\" + relative, TextToBytes(content)));
  }
  Text Read(const Text& relative) { return BytesToText(RtReadFile(install_ + "\\" + relative)); }
  Text Archive(const std::vector<ZipEntrySpec>& entries) {
    const Text path = install_ + "\\gengxin.zip";
    EXPECT_TRUE(WriteWholeFile(path, MakeZip(entries)));
    return path;
  }
  // The install folder as the setup passes it: with its final "\".
  Text InstallDir() const { return install_ + "\\"; }

  ScratchFolder root_{"staging"};
  Text install_;
  HeldFolder installFolder_;  // as the install click holds it
};

TEST_F(UpdateStagingTest, MatchingPackageReplacesInstalledFilesKeepingSubFolders) {
  ASSERT_TRUE(::SetFileAttributesA((install_ + "\\runtime.fne").c_str(), FILE_ATTRIBUTE_READONLY));
  const Text archive = Archive({Entry("plnrapp.epk", "new package"), Entry("runtime.fne", "new runtime"),
                                Entry("data/", ""), Entry("data/skins/", ""), Entry("data/skins/a.tvbd", "skin")});

  ASSERT_TRUE(StageAndApplyUpdate(kComponent, archive, installFolder_, kNewPackageDigest));
  EXPECT_EQ(Read("plnrapp.epk"), "new package");
  EXPECT_EQ(Read("runtime.fne"), "new runtime");
  EXPECT_EQ(Read("data\\skins\\a.tvbd"), "skin");
  EXPECT_EQ(Read("keep.txt"), "not in the update");

  RemoveUpdateStaging(installFolder_);
  EXPECT_FALSE(FolderExistsAt(UpdateStagingFolder(InstallDir())));
  EXPECT_EQ(FolderNames(install_),
            (std::vector<Text>{"data", "gengxin.zip", "keep.txt", "plnrapp.epk", "runtime.fne"}));
}

TEST_F(UpdateStagingTest, ArchivesThatDoNotMatchTheReplyChangeNothing) {
  const struct {
    const char* what;
    std::vector<ZipEntrySpec> entries;
    Text expected;
  } cases[] = {
      {"other package", {Entry("plnrapp.epk", "tampered package"), Entry("runtime.fne", "evil")}, kNewPackageDigest},
      {"digest named in lower case",
       {Entry("plnrapp.epk", "new package"), Entry("runtime.fne", "new")},
       "fbd1eb4a967944ddadcd51eddb11c04c"},
      {"no package, reply names the empty digest", {Entry("runtime.fne", "evil")}, kEmptyDigest},
      {"a folder under the package's name, reply names the empty digest",
       {Entry("plnrapp.epk/", ""), Entry("runtime.fne", "evil")},
       kEmptyDigest},
      {"package only in a sub-folder", {Entry("sub/", ""), Entry("sub/plnrapp.epk", "new package")}, kNewPackageDigest},
      {"extraction stops after the package",
       {Entry("plnrapp.epk", "new package"), Entry("nofolder/x.dll", "x"), Entry("runtime.fne", "new")},
       kNewPackageDigest},
      {"empty reply field", {Entry("plnrapp.epk", "")}, ""},
      // The whole digest counts: one that agrees up to its last digit, or the first half alone.
      {"digest differing in its last digit only", {Entry("plnrapp.epk", "new package")},
       "FBD1EB4A967944DDADCD51EDDB11C04D"},
      {"reply naming the digest's first half only", {Entry("plnrapp.epk", "new package")}, "FBD1EB4A967944DD"},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.what);
    const Text archive = Archive(item.entries);
    const std::map<Text, Bytes> before = Snapshot(install_);
    EXPECT_FALSE(StageAndApplyUpdate(kComponent, archive, installFolder_, item.expected));
    RemoveUpdateStaging(installFolder_);
    EXPECT_EQ(Snapshot(install_), before);
  }
}

TEST_F(UpdateStagingTest, DownloadsThatAreNoArchiveChangeNothing) {
  const Bytes downloads[] = {Bytes(), TextToBytes("<html><body>500 Internal Server Error</body></html>")};
  for (const Bytes& download : downloads) {
    ASSERT_TRUE(WriteWholeFile(install_ + "\\gengxin.zip", download));
    const std::map<Text, Bytes> before = Snapshot(install_);
    EXPECT_FALSE(StageAndApplyUpdate(kComponent, install_ + "\\gengxin.zip", installFolder_, kNewPackageDigest));
    RemoveUpdateStaging(installFolder_);
    EXPECT_EQ(Snapshot(install_), before);
  }
}

TEST_F(UpdateStagingTest, EntriesAimedOutsideTheStagingFolderReachNothing) {
  const Text archive = Archive({Entry("plnrapp.epk", "new package"), Entry("../keep.txt", "overwritten"),
                                Entry("../../outside.txt", "escaped"), Entry("..\\runtime.fne", "escaped")});
  ASSERT_TRUE(StageAndApplyUpdate(kComponent, archive, installFolder_, kNewPackageDigest));
  RemoveUpdateStaging(installFolder_);
  EXPECT_EQ(Read("keep.txt"), "not in the update");
  EXPECT_EQ(Read("runtime.fne"), "old runtime");
  EXPECT_EQ(Read("plnrapp.epk"), "new package");
  EXPECT_EQ(FolderNames(root_.Path()), (std::vector<Text>{"tool"}));
}

TEST_F(UpdateStagingTest, LeftoversOfAnEarlierStagingAreNotApplied) {
  const Text staging = UpdateStagingFolder(InstallDir());
  ASSERT_TRUE(::CreateDirectoryA(staging.c_str(), nullptr));
  ASSERT_TRUE(WriteWholeFile(staging + "\\stale.dll", TextToBytes("stale")));
  const Text archive = Archive({Entry("plnrapp.epk", "new package")});
  ASSERT_TRUE(StageAndApplyUpdate(kComponent, archive, installFolder_, kNewPackageDigest));
  RemoveUpdateStaging(installFolder_);
  EXPECT_FALSE(FileExistsAt(install_ + "\\stale.dll"));
}

TEST_F(UpdateStagingTest, FileHeldOpenStaysOldWhileTheOthersAreReplaced) {
  UniqueFileHandle lock(::CreateFileA((install_ + "\\runtime.fne").c_str(), GENERIC_READ, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(lock.Valid());
  const Text archive = Archive({Entry("runtime.fne", "new runtime"), Entry("plnrapp.epk", "new package")});
  EXPECT_TRUE(StageAndApplyUpdate(kComponent, archive, installFolder_, kNewPackageDigest));
  lock.Reset();
  RemoveUpdateStaging(installFolder_);
  EXPECT_EQ(Read("runtime.fne"), "old runtime");
  EXPECT_EQ(Read("plnrapp.epk"), "new package");
  EXPECT_FALSE(FolderExistsAt(UpdateStagingFolder(InstallDir())));
}

// Links someone else placed in the install folder: a file link under a staged file's name is
// replaced by the staged file and its read-only target stays as it was; nothing of the update
// lands below a folder link, while the rest of the update is applied.
TEST_F(UpdateStagingTest, LinksInTheInstallFolderAreNeverWrittenThrough) {
  const Text outside = root_ / "outside";
  ASSERT_TRUE(::CreateDirectoryA(outside.c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryA((outside + "\\data").c_str(), nullptr));
  ASSERT_TRUE(WriteWholeFile(outside + "\\data\\keep.tvbd", TextToBytes("keep")));
  const Text target = outside + "\\system.fne";
  ASSERT_TRUE(WriteWholeFile(target, TextToBytes("a file of the system")));
  ASSERT_TRUE(::SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(::DeleteFileA((install_ + "\\runtime.fne").c_str()));
  UnixLink fileLink(install_ + "\\runtime.fne", target);
  UnixLink folderLink(install_ + "\\data", outside + "\\data");
  ASSERT_TRUE(fileLink.Made() && folderLink.Made());

  const Text archive = Archive({Entry("plnrapp.epk", "new package"), Entry("runtime.fne", "new runtime"),
                                Entry("data/", ""), Entry("data/keep.tvbd", "overwritten"),
                                Entry("data/skins/", ""), Entry("data/skins/a.tvbd", "skin")});
  ASSERT_TRUE(StageAndApplyUpdate(kComponent, archive, installFolder_, kNewPackageDigest));
  RemoveUpdateStaging(installFolder_);

  EXPECT_EQ(Read("plnrapp.epk"), "new package");
  EXPECT_EQ(Read("runtime.fne"), "new runtime");
  EXPECT_EQ(BytesToText(RtReadFile(target)), "a file of the system");
  EXPECT_EQ(::GetFileAttributesA(target.c_str()) & FILE_ATTRIBUTE_READONLY, static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(FolderNames(outside + "\\data"), (std::vector<Text>{"keep.tvbd"}));
  EXPECT_EQ(BytesToText(RtReadFile(outside + "\\data\\keep.tvbd")), "keep");
  EXPECT_EQ(FolderNames(outside), (std::vector<Text>{"data", "system.fne"}));
}

TEST_F(UpdateStagingTest, RemovingTheStagingFolderTouchesNothingElse) {
  const Text staging = UpdateStagingFolder(InstallDir());
  ASSERT_TRUE(::CreateDirectoryA(staging.c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryA((staging + "\\deep").c_str(), nullptr));
  ASSERT_TRUE(WriteWholeFile(staging + "\\deep\\ro.bin", TextToBytes("x")));
  ASSERT_TRUE(::SetFileAttributesA((staging + "\\deep\\ro.bin").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  const std::map<Text, Bytes> before = [&] {
    std::map<Text, Bytes> all = Snapshot(install_);
    all.erase("gengxin.staging\\deep\\ro.bin");
    return all;
  }();

  RemoveUpdateStaging(installFolder_);
  EXPECT_FALSE(FolderExistsAt(staging));
  EXPECT_EQ(Snapshot(install_), before);

  RemoveUpdateStaging(HeldFolder());  // no install folder: nothing to remove, and nothing at a drive's root
  RemoveUpdateStaging(installFolder_);  // already gone
  EXPECT_EQ(Snapshot(install_), before);
}

// A close has a fraction of a second for what an abandoned update staged: the removal stops
// when told, before the next name, and asks no more; a later one removes the rest.
TEST_F(UpdateStagingTest, RemovingTheStagingFolderStopsWhenToldAndALaterOneEndsIt) {
  const std::map<Text, Bytes> installed = Snapshot(install_);
  const Text staging = UpdateStagingFolder(InstallDir());
  const Text many = staging + "\\many";
  ASSERT_TRUE(::CreateDirectoryA(staging.c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryA(many.c_str(), nullptr));
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(WriteWholeFile(many + "\\f" + IntToText(i), TextToBytes("x")));
  ASSERT_TRUE(WriteWholeFile(staging + "\\plnrapp.epk", TextToBytes("staged")));

  int askedAfterStop = 0;
  EXPECT_FALSE(RemoveUpdateStaging(installFolder_, [&] {
    if (FolderNames(many).size() > 10) return true;
    ++askedAfterStop;
    return askedAfterStop > 1;  // a removal that asked again would go on
  }));
  EXPECT_EQ(askedAfterStop, 1);
  EXPECT_EQ(FolderNames(many).size(), 10u);

  EXPECT_TRUE(RemoveUpdateStaging(installFolder_));
  EXPECT_FALSE(FolderExistsAt(staging));
  EXPECT_EQ(Snapshot(install_), installed);
  EXPECT_TRUE(RemoveUpdateStaging(installFolder_));  // nothing left to remove
}

// Links someone else placed in the staging folder, or in its place, go as links (a folder link
// where Windows lets the link itself be removed; under Wine it stays): what they lead to keeps
// its files, an empty folder included.
TEST_F(UpdateStagingTest, RemovingTheStagingFolderLeavesWhatLinksInItLeadTo) {
  if (!RunsUnderWine()) GTEST_SKIP() << "the links are made on Wine's Linux side";
  const Text outside = root_ / "outside";
  ASSERT_TRUE(::CreateDirectoryA(outside.c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryA((outside + "\\empty").c_str(), nullptr));
  ASSERT_TRUE(WriteWholeFile(outside + "\\system.dll", TextToBytes("a file of the system")));
  const Text staging = UpdateStagingFolder(InstallDir());
  {
    ASSERT_TRUE(::CreateDirectoryA(staging.c_str(), nullptr));
    ASSERT_TRUE(WriteWholeFile(staging + "\\plnrapp.epk", TextToBytes("staged")));
    UnixLink fileLink(staging + "\\system.dll", outside + "\\system.dll");
    UnixLink folderLink(staging + "\\empty", outside + "\\empty");
    ASSERT_TRUE(fileLink.Made() && folderLink.Made());
    RemoveUpdateStaging(installFolder_);
    EXPECT_FALSE(FileExistsAt(staging + "\\plnrapp.epk"));
    EXPECT_EQ(::GetFileAttributesA((staging + "\\system.dll").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(FolderNames(outside), (std::vector<Text>{"empty", "system.dll"}));
    EXPECT_EQ(BytesToText(RtReadFile(outside + "\\system.dll")), "a file of the system");
  }
  RemoveUpdateStaging(installFolder_);
  EXPECT_FALSE(FolderExistsAt(staging));

  UnixLink stagingLink(staging, outside);
  ASSERT_TRUE(stagingLink.Made());
  RemoveUpdateStaging(installFolder_);
  EXPECT_EQ(FolderNames(outside), (std::vector<Text>{"empty", "system.dll"}));
  EXPECT_EQ(BytesToText(RtReadFile(outside + "\\system.dll")), "a file of the system");
}

// The uncompressed size the central directory declares for the entry at `index`: what an archive
// made to lie about its contents says.
void DeclareSize(Bytes& zip, std::size_t index, std::uint32_t size) {
  std::size_t found = 0;
  for (std::size_t at = 0; at + 46 <= zip.size(); ++at) {
    if (zip[at] == 'P' && zip[at + 1] == 'K' && zip[at + 2] == 1 && zip[at + 3] == 2 && found++ == index) {
      for (int i = 0; i < 4; ++i) zip[at + 24 + i] = static_cast<unsigned char>(size >> (8 * i));
      return;
    }
  }
  ADD_FAILURE() << "no entry " << index;
}

void PutLittleEndian(Bytes& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// An update made to talk its way past the bounds: two ZIP64 entries whose declared sizes add up,
// past 64 bits, to 100 bytes; the first holds 4.5 GiB of deflated zeros in 4.6 MB.
Bytes SizesThatWrapPast64Bits() {
  // A mebibyte of zeros deflated to stand alone (a full flush forgets what came before), so that
  // the piece repeated inflates to as many mebibytes; a final empty block ends the data.
  const Bytes zeros(1 << 20);
  Bytes piece(1 << 16), end(64);
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
  z.next_in = const_cast<Bytef*>(zeros.data());
  z.avail_in = static_cast<uInt>(zeros.size());
  z.next_out = piece.data();
  z.avail_out = static_cast<uInt>(piece.size());
  EXPECT_EQ(deflate(&z, Z_FULL_FLUSH), Z_OK);
  piece.resize(piece.size() - z.avail_out);
  z.next_out = end.data();
  z.avail_out = static_cast<uInt>(end.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  end.resize(end.size() - z.avail_out);
  deflateEnd(&z);
  const std::uint64_t mebibytes = 4608;
  Bytes data;
  uLong crc = 0;
  const uLong pieceCrc = crc32(0, zeros.data(), static_cast<uInt>(zeros.size()));
  for (std::uint64_t i = 0; i < mebibytes; ++i) {
    data.insert(data.end(), piece.begin(), piece.end());
    crc = crc32_combine(crc, pieceCrc, static_cast<z_off_t>(zeros.size()));
  }
  data.insert(data.end(), end.begin(), end.end());

  struct Lying {
    Text name;
    std::uint64_t declared;
    const Bytes* data;
    uLong crc;
    std::uint16_t method;
  };
  const Bytes one = TextToBytes("b");
  const Lying entries[] = {{"a.bin", 0ull - (1ull << 20), &data, crc, 8},
                           {"b.bin", (1ull << 20) + 100, &one, crc32(0, one.data(), 1), 0}};
  Bytes zip, central;
  for (const Lying& entry : entries) {
    const std::uint64_t at = zip.size();
    for (Bytes* out : {&zip, &central}) {
      const bool inCentral = out == &central;
      PutLittleEndian(*out, inCentral ? 0x02014b50 : 0x04034b50, 4);
      if (inCentral) PutLittleEndian(*out, 45, 2);  // made by
      PutLittleEndian(*out, 45, 2);                 // ZIP64 needed
      PutLittleEndian(*out, 0, 2);                  // flags
      PutLittleEndian(*out, entry.method, 2);
      PutLittleEndian(*out, 0, 4);  // time and date
      PutLittleEndian(*out, entry.crc, 4);
      PutLittleEndian(*out, 0xFFFFFFFFu, 4);  // sizes: in the ZIP64 field
      PutLittleEndian(*out, 0xFFFFFFFFu, 4);
      PutLittleEndian(*out, entry.name.size(), 2);
      PutLittleEndian(*out, 20, 2);
      if (inCentral) {
        PutLittleEndian(*out, 0, 6);     // comment, disk, internal attributes
        PutLittleEndian(*out, 0x20, 4);  // external attributes
        PutLittleEndian(*out, at, 4);
      }
      out->insert(out->end(), entry.name.begin(), entry.name.end());
      PutLittleEndian(*out, 1, 2);  // the ZIP64 field: unpacked, then packed size
      PutLittleEndian(*out, 16, 2);
      PutLittleEndian(*out, entry.declared, 8);
      PutLittleEndian(*out, entry.data->size(), 8);
    }
    zip.insert(zip.end(), entry.data->begin(), entry.data->end());
  }
  const std::uint64_t centralAt = zip.size();
  zip.insert(zip.end(), central.begin(), central.end());
  PutLittleEndian(zip, 0x06054b50, 4);
  PutLittleEndian(zip, 0, 4);
  PutLittleEndian(zip, 2, 2);
  PutLittleEndian(zip, 2, 2);
  PutLittleEndian(zip, central.size(), 4);
  PutLittleEndian(zip, centralAt, 4);
  PutLittleEndian(zip, 0, 2);
  return zip;
}

// Archives beyond what any update holds are refused before anything of them is unpacked (no
// staging folder is made), whether they hold too many entries or would unpack to too much;
// an entry whose data goes on past its declared size stops the extraction there.
TEST_F(UpdateStagingTest, ArchivesBeyondTheBoundsAreRefusedBeforeAnythingIsApplied) {
  std::vector<ZipEntrySpec> many{Entry("plnrapp.epk", "new package")};
  for (int i = 0; i < 10000; ++i) many.push_back(Entry("f" + IntToText(i), "x"));
  Bytes huge = MakeZip({Entry("plnrapp.epk", "new package"), Entry("a.bin", "a"), Entry("b.bin", "b")});
  DeclareSize(huge, 1, 0xFFFFFFFFu);  // two entries of 4 GiB each
  DeclareSize(huge, 2, 0xFFFFFFFFu);
  Bytes bomb = MakeZip({Entry("runtime.fne", Text(100000, 'z')), Entry("plnrapp.epk", "new package")});
  DeclareSize(bomb, 0, 1000);  // inflates to a hundred times what it declares
  const struct {
    const char* what;
    Bytes zip;
    bool anythingStaged;
  } cases[] = {
      {"10,001 entries", MakeZip(many), false},
      {"8 GiB declared", huge, false},
      {"declared sizes that add up past 64 bits to 100 bytes", SizesThatWrapPast64Bits(), false},
      {"an entry that inflates past its declared size", bomb, true},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.what);
    ASSERT_TRUE(WriteWholeFile(install_ + "\\gengxin.zip", item.zip));
    const std::map<Text, Bytes> before = Snapshot(install_);
    const DWORD start = ::GetTickCount();
    EXPECT_FALSE(StageAndApplyUpdate(kComponent, install_ + "\\gengxin.zip", installFolder_, kNewPackageDigest));
    EXPECT_LT(::GetTickCount() - start, 3000u);  // refused, not unpacked
    const Text staging = UpdateStagingFolder(InstallDir());
    if (item.anythingStaged) {
      EXPECT_FALSE(FileExistsAt(staging + "\\plnrapp.epk"));  // the extraction stopped at the bomb
      EXPECT_LE(RtReadFile(staging + "\\runtime.fne").size(), 1000u);
    } else {
      EXPECT_FALSE(FolderExistsAt(staging));  // refused before the extraction made it
    }
    RemoveUpdateStaging(installFolder_);
    EXPECT_EQ(Snapshot(install_), before);
  }
}

// A close asks the extraction to stop: it does so between entries and within a large entry.
TEST_F(UpdateStagingTest, StagingStopsWhenToldBetweenEntriesAndWithinOne) {
  const Bytes big = NoiseBytes(8 << 20, 7);
  const Text archive = Archive({Entry("runtime.fne", "new runtime"), ZipEntrySpec{"big.bin", big},
                                Entry("plnrapp.epk", "new package")});
  // Asked before each entry and before each piece: the 1st ask comes before the first entry, the
  // 6th after the big entry's first piece (two asks for the small entry, one before the big one).
  for (const int stopAt : {1, 6}) {
    SCOPED_TRACE(stopAt);
    int asked = 0;
    const std::map<Text, Bytes> before = Snapshot(install_);
    EXPECT_FALSE(StageAndApplyUpdate(kComponent, archive, installFolder_, kNewPackageDigest,
                                     [&] { return ++asked < stopAt; }));
    EXPECT_EQ(asked, stopAt);
    EXPECT_FALSE(FileExistsAt(UpdateStagingFolder(InstallDir()) + "\\big.bin"));
    RemoveUpdateStaging(installFolder_);
    EXPECT_EQ(Snapshot(install_), before);
  }
}

}  // namespace
