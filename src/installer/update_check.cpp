#include "installer/update_check.h"

#include "build_settings.h"
#include "installer/globals.h"
#include "installer/install_state.h"
#include "installer/setup_window_ids.h"
#include "installer/status_line.h"
#include "installer/support/delay.h"
#include "installer/support/http_request.h"
#include "installer/support/md5.h"
#include "installer/support/update_reply.h"
#include "installer/tool_names.h"
#include "installer/uninstall_entry.h"
#include "installer/update_staging.h"
#include "runtime/files.h"
#include "runtime/internet.h"
#include "runtime/window.h"

namespace {

// A real reply is a few dozen bytes; one this long is nobody's reply, and it is not kept.
constexpr std::size_t kLongestReply = 64 * 1024;
// A reply still coming this long after the request is given up, however steadily it trickles;
// so is a download that brings less than kLeastDownloadBytes in any stretch of kDownloadWindow.
// Either way the install finishes as with no update.
constexpr DWORD kReplyWithinMilliseconds = 30000;
constexpr DWORD kLeastDownloadBytes = 1024;
constexpr DWORD kDownloadWindowMilliseconds = 30000;

// Every step of this thread that touches the window or the install folder holds the window for
// its duration: a close waits for a step that has begun, and once the window is going away no
// step runs. False when the window is going away: the update is abandoned.
template <typename Step>
bool WhileTheWindowStays(Step step) {
  RtWindowWork work(SetupWindow);
  if (!work) return false;
  step();
  return true;
}

bool ShowStatusWhileTheWindowStays(const Text& status) {
  return WhileTheWindowStays([&] { ShowStatus(status); });
}

// False from the moment the window begins to go away (RtWindowAlive stays true until its
// destruction is done): long work of this thread stops then, and leaves the close to itself.
bool WindowStays() {
  return WhileTheWindowStays([] {});
}

// What the update left in the install folder goes, without holding the window: an update may
// have staged thousands of files. A close meanwhile stops it, and removes what it can itself.
void RemoveUpdateLeftovers() {
  if (!WindowStays()) return;
  InstallFolder().DeleteFileBelow(kUpdateArchiveFile, ReadOnlyFile::kKeep);
  RemoveUpdateStaging(InstallFolder(), WindowStays);
}

// The update service's reply, decoded and split at "|": field 1 the current package's digest,
// field 2 the archive's address. No fields when no valid reply came.
TextList AskForCurrentPackage() {
  const Bytes body = HttpRequest(Text("http://") + UPDATE_HOST + "/gengxin.php?typ=pltype", {}, {}, nullptr, nullptr,
                                 nullptr, nullptr, {}, nullptr, {}, kLongestReply, kReplyWithinMilliseconds);
  const Text decoded = DecodeUpdateReply(BytesToText(body), UPDATE_KEY_WORD);
  return decoded.empty() ? TextList() : TextSplit(decoded, "|");
}

// True when the reply names a package other than the installed one. Never when the install
// folder's name no longer leads to the folder installed into: nothing is read, downloaded or
// applied there.
bool NewerPackageOffered(const TextList& fields, const Text& installDir) {
  // The package is read and hashed only when the reply names a package to compare it with.
  if (fields.Count() < 2 || !InstallFolderStillHeld(installDir)) return false;
  return fields.At(1) != Md5HexOfFile(InFolder(installDir, kAppPackageFile), true);
}

// Downloads the offered archive and applies it. False when the window went away meanwhile: the
// update is abandoned, and what it left in the install folder is the close's to remove (this
// thread ends with the process, maybe half-way through a deletion) or the next install's.
bool DownloadAndApplyUpdate(const TextList& fields, const Text& installDir) {
  const Text archivePath = InFolder(installDir, kUpdateArchiveFile);
  if (!ShowStatusWhileTheWindowStays("安装进度：从云端下载官方文件....")) return false;
  PauseOneSecond();
  // Written as it arrives; a close stops it between two pieces, and so does a name of the
  // install folder that leads elsewhere now, and an archive larger than an update may be or than
  // the drive holds. Only an archive that arrived whole is looked into.
  const bool whole =
      HttpDownloadFile(fields.At(2), archivePath,
                       [&installDir] { return RtWindowAlive(SetupWindow) && InstallFolderStillHeld(installDir); },
                       kLeastDownloadBytes, kDownloadWindowMilliseconds, UpdateRoom(installDir)) == 1;

  if (!ShowStatusWhileTheWindowStays("安装进度：从云端下载官方文件存储到本地....")) return false;
  PauseOneSecond();
  // The archive reaches the install folder only through the staging folder, and only when its
  // package is the one field 1 names; only the move into place holds a close, so the update is
  // applied whole or not at all.
  // Both ask before each name whether the install folder's name still leads to the folder held.
  const bool staged =
      whole && StageUpdate(RtControlRef{SetupWindow, ZipExtractor}, archivePath, InstallFolder(), fields.At(1), WindowStays);
  if (!WhileTheWindowStays([&] {
        if (staged) ApplyStagedUpdate(InstallFolder());
      })) {
    return false;
  }

  PauseOneSecond();
  return ShowStatusWhileTheWindowStays("");
}

// The install's last look: the try-now button takes the install button's place, and the
// archives go from the install folder. The update's leftovers go first, so that the try-now
// button finds them gone.
void ShowTryNow() {
  RemoveUpdateLeftovers();
  WhileTheWindowStays([&] {
    RtWriteProperty(SetupWindow, TryNowButton, kPropButtonVisible, 1);
    RtWriteProperty(SetupWindow, TryNowButton, kPropLeft, RtReadIntProperty(SetupWindow, InstallButton, kPropLeft));
    RtWriteProperty(SetupWindow, InstallButton, kPropButtonVisible, 0);
    InstallFolder().DeleteFileBelow(kCarriedArchiveFile, ReadOnlyFile::kKeep);
    ShowStatus(Text());
  });
}

}  // namespace

void CheckForUpdateAndFinish() {
  // Whatever road this thread leaves by, the install is finished then: a held close goes ahead.
  InstallFinish finish;
  // The thread's own copy: once a close has abandoned the update, the exit routine releases the
  // global while this thread may still wait for the network.
  const Text installDir = g_installDir;
  if (!ShowStatusWhileTheWindowStays("正在检测是否有新版！.......")) return;
  // A close from here on does not wait for the network: the window goes and the update with it.
  StopHoldingClose();

  const TextList fields = AskForCurrentPackage();
  if (NewerPackageOffered(fields, installDir) && !DownloadAndApplyUpdate(fields, installDir)) return;

  PauseOneSecond();
  ShowTryNow();
  // The uninstall entry is written beside this thread; the window may close (and the process
  // end) once the finish is marked, so the registry thread gets its time to be done first.
  WaitForRegistryThread(kRegistryThreadWait);
}

DWORD WINAPI UpdateThreadProc(LPVOID) {
  CheckForUpdateAndFinish();
  return 0;
}
