#include "installer/update_check.h"

#include "build_settings.h"
#include "installer/globals.h"
#include "installer/install_state.h"
#include "installer/setup_window_ids.h"
#include "installer/support/delay.h"
#include "installer/support/http_request.h"
#include "installer/support/md5.h"
#include "installer/support/update_reply.h"
#include "installer/uninstall_entry.h"
#include "installer/update_staging.h"
#include "runtime/files.h"
#include "runtime/internet.h"
#include "runtime/window.h"

namespace {

// The uninstall entry is written beside this thread; the window may close (and the process
// end) once the finish is marked, so the registry thread gets this long to be done first.
constexpr DWORD kRegistryThreadWait = 10000;

// A real reply is a few dozen bytes; one this long is nobody's reply, and it is not kept.
constexpr std::size_t kLongestReply = 64 * 1024;

void Pause() { DelayWithMessagePump(1000, true, 0, false); }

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

bool ShowStatus(const Text& status) {
  return WhileTheWindowStays([&] { RtWriteProperty(SetupWindow, StatusLabel, kPropLabelTitle, status); });
}

// What an abandoned update leaves in the install folder goes; the window's destruction removes it
// too, and whichever comes last finds less. A file still held open goes with the process.
void RemoveUpdateLeftovers(const Text& installDir) {
  RtDeleteFile(installDir + "\\gengxin.zip");
  RemoveUpdateStaging(installDir);
}

}  // namespace

void CheckForUpdateAndFinish() {
  // The thread's own copy: once a close has abandoned the update, the exit routine releases the
  // global while this thread may still wait for the network.
  const Text installDir = g_installDir;
  const RtControlRef zipComponent{SetupWindow, ZipExtractor};
  TextList fields;
  if (!ShowStatus("正在检测是否有新版！.......")) return;
  // A close from here on does not wait for the network: the window goes and the update with it.
  RtDeferClose(SetupWindow, false);

  const Bytes body = HttpRequest(Text("http://") + UPDATE_HOST + "/gengxin.php?typ=pltype", {}, {}, nullptr, nullptr,
                                 nullptr, nullptr, {}, nullptr, {}, kLongestReply);
  const Text decoded = DecodeUpdateReply(BytesToText(body), UPDATE_KEY_WORD);
  if (!decoded.empty()) fields = TextSplit(decoded, "|");

  const Text packageDigest = Md5HexOfFile(installDir + "\\plnrapp.epk", true);
  const bool update = fields.Count() >= 2 && fields.At(1) != packageDigest;

  if (update) {
    if (!ShowStatus("安装进度：从云端下载官方文件....")) return;
    Pause();
    // Written as it arrives; a close stops it between two pieces.
    HttpDownloadFile(fields.At(2), installDir + "\\gengxin.zip", [] { return RtWindowAlive(SetupWindow); });

    if (!ShowStatus("安装进度：从云端下载官方文件存储到本地....")) {
      RemoveUpdateLeftovers(installDir);
      return;
    }
    Pause();
    // The archive reaches the install folder only through the staging folder, and only when its
    // package is the one field 1 names; only the move into place holds a close, so the update is
    // applied whole or not at all.
    const bool staged = StageUpdate(zipComponent, installDir + "\\gengxin.zip", installDir, fields.At(1));
    if (!WhileTheWindowStays([&] {
          if (staged) ApplyStagedUpdate(installDir);
        })) {
      RemoveUpdateLeftovers(installDir);
      return;
    }

    Pause();
    if (!ShowStatus("")) return;
  }

  Pause();
  WhileTheWindowStays([&] {
    RtWriteProperty(SetupWindow, TryNowButton, kPropButtonVisible, 1);
    RtWriteProperty(SetupWindow, TryNowButton, kPropLeft, RtReadIntProperty(SetupWindow, InstallButton, kPropLeft));
    RtWriteProperty(SetupWindow, InstallButton, kPropButtonVisible, 0);
    RtDeleteFile(installDir + "\\piugins.zip");
    RemoveUpdateLeftovers(installDir);
    RtWriteProperty(SetupWindow, StatusLabel, kPropLabelTitle, Text());
  });

  WaitForRegistryThread(kRegistryThreadWait);
  MarkUpdateFinished();
}

DWORD WINAPI UpdateThreadProc(LPVOID) {
  CheckForUpdateAndFinish();
  return 0;
}
