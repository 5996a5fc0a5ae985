// Writing into folders where someone else may have placed links. The setup runs elevated from
// and into folders that other programs can write to; a link placed there under the name of a
// file the setup writes must not carry the write anywhere else.
//
// A file is therefore never opened for writing by its name. It is made new under a name of its
// own beside that name (CREATE_NEW, which never follows a link), written and given its times
// and attributes through its handle, and then renamed through the same handle over the name:
// whatever stood there, a file or a link to anywhere, goes as a name. Where nothing bears the
// name yet, a caller may have it made at the name itself, with the same CREATE_NEW. Nothing is deleted by a
// name that may be a link either: under Wine, DeleteFileW and RemoveDirectoryW on a Unix
// symbolic link remove its target, and the rename is the one removal of a link that is right
// on Windows and under Wine alike.
//
// Folders below the one a caller was given are held open while files are written into them, so
// that nobody can rename them, delete them or put a link in their place meanwhile.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>

#include "base/handles.h"
#include "runtime/text.h"

// What becomes of a read-only file under the name: replaced like any other file (the install
// and the update own the files they replace), or kept, the write failing (as a write into the
// file itself would).
enum class ReadOnlyFile { kReplace, kKeep };

// Opens what `path` names, without following a link: an invalid handle when it is a link (as
// its name shows it or as the opened handle shows it) or cannot be opened. `attributes` gets
// its attributes. Folders open too.
UniqueFileHandle OpenUnlessLink(const Text& path, DWORD access, DWORD share, DWORD& attributes);

// Where a ReplacementFile is made. kAtNameWhenFree makes it at the name itself when nothing
// bears the name yet (the usual case in a folder just cleaned): CREATE_NEW never follows a link
// and fails when anything is there, a file, a folder or a link, dangling or not; only then is
// the file made beside the name. Meanwhile the file shows under its name while it is written,
// so it suits a caller for whom a half-written file left by a stopped program is no worse than
// a missing one.
enum class NewFilePlace { kBeside, kAtNameWhenFree };

// Whether other programs may delete the new file while it is open. Nobody else opens it
// otherwise; a file that shows under its name while it is written may be deleted by whoever
// cleans up after the writer was told to stop.
enum class OthersMayDelete { kNo, kYes };

// Whether the new file may be opened by its own name, to be read and written, while it is held
// (never deleted or renamed): for a Windows call that works on a file by its name alone
// (LendByName). Such a file is written without the right to rename it, which is taken anew,
// from a handle opened by the name and checked to be the same file, when it is put in place.
enum class OthersMayWrite { kNo, kYes };

// A new file for `path`, written beside it and then put in its place.
class ReplacementFile {
 public:
  // Makes the new, empty file in the folder of `path`; false (operator bool) when the folder is
  // missing or allows no new file.
  explicit ReplacementFile(const Text& path, NewFilePlace place = NewFilePlace::kBeside,
                           OthersMayDelete othersMayDelete = OthersMayDelete::kNo,
                           OthersMayWrite othersMayWrite = OthersMayWrite::kNo);
  // Deletes the new file, through its handle, unless it was put in place (see Discard).
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  explicit operator bool() const { return file_.Valid(); }
  HANDLE Handle() const { return file_.Get(); }
  // Lets `call` work on the new file by its name (OthersMayWrite::kYes): the file is held open
  // meanwhile, so that nobody can rename or delete it or put a link in its place. False when
  // the call fails, or when the file could not be held or found again afterwards.
  bool LendByName(const std::function<bool(const Text& name)>& call);
  // Appends the bytes; false when they could not all be written.
  bool Write(const void* data, std::size_t size);
  // Sets creation, access and write time (when `time` is given) and the attributes.
  bool SetTimesAndAttributes(const FILETIME* time, DWORD attributes);
  // Renames the file over `path`, replacing a file or a file link of that name (never a folder
  // or a folder link). False when it stays where it was, and the destructor removes it. A file
  // made at the name is in place already.
  bool PutInPlace(ReadOnlyFile readOnly);
  // Deletes the new file through its handle while the name it stands under still leads to it:
  // in place, this takes away the name it was put over. False when it could not be deleted, or
  // when its name leads elsewhere now (a folder above it swapped), where it stays.
  bool Discard();

 private:
  // Makes file_ a handle that may rename and delete the file, from its name, when it is not one
  // already; false when the name no longer leads to the same file.
  bool HoldForRename();

  Text path_;
  Text newName_;
  UniqueFileHandle file_;
  bool mayRename_ = true;
  bool atName_ = false;
  bool placed_ = false;
};

// Moves the file `from` over the file or file link `to` as ReplacementFile::PutInPlace does,
// a read-only file under the name included. False when `from` stays.
bool MoveFileOver(const Text& from, const Text& to);

// Deletes the file that `path` names as a name, never through it: a new empty file of our own
// is put in its place (ReplacementFile) and then deleted through its handle. A file goes; a
// link under the name goes as a link, and what it leads to keeps its content. A read-only file
// stays with kKeep (as a deletion by name leaves it) and goes with kReplace. False when nothing
// was deleted: no file under the name, a folder, a file held open, or no right to replace it.
bool DeleteFileAsName(const Text& path, ReadOnlyFile readOnly);

// Takes away whatever bears the name `path`, unless it is a folder or a folder link, as a name:
// a file, or a link, dangling or not, goes as DeleteFileAsName takes it, and what a link leads
// to keeps its content. For a caller that then writes a file by the name through a call that
// would follow a link there (a shortcut's save). True when the name is free now of what bore it.
bool FreeFileName(const Text& path, ReadOnlyFile readOnly);

// Removes the empty folder `path` as a name: a real folder, or a folder link as a link where
// the link itself opens (Windows). Where opening a folder link leads into its target (Wine),
// the link stays: removing it there would remove the target. False when nothing was removed.
bool RemoveFolderAsName(const Text& path);

// What a folder level looks like, seen without following a link.
enum class FolderLevel { kMissing, kRealFolder, kLink, kOther };

// Looks at `path` and, when it is a real folder, holds it open in `held` (without sharing
// deletion) until `held` is released: meanwhile it cannot be renamed, deleted or replaced by a
// link. kOther: a file, or something that cannot be opened.
FolderLevel HoldFolderLevel(const Text& path, UniqueFileHandle& held);
