#include <windows.h>

#include "build_settings.h"
#include "installer/globals.h"
#include "installer/install_state.h"
#include "installer/setup_window_events.h"
#include "installer/setup_window_ids.h"
#include "installer/support/delay.h"
#include "installer/support/http_request.h"
#include "installer/support/md5.h"
#include "installer/support/update_reply.h"
#include "installer/update_staging.h"
#include "runtime/files.h"
#include "runtime/internet.h"
#include "runtime/window.h"

namespace {

// The uninstall entry is written beside this thread; the window may close (and the process
// end) once the finish is marked, so the registry thread gets this long to be done first.
constexpr DWORD kRegistryThreadWait = 10000;

void ShowStatus(const Text& status) { RtWriteProperty(SetupWindow, StatusLabel, kPropLabelTitle, status); }

void Pause() { DelayWithMessagePump(1000, true, 0, false); }

}  // namespace

void CheckForUpdateAndFinish() {
  TextList fields;
  ShowStatus("正在检测是否有新版！.......");

  const Bytes body = HttpRequest(Text("http://") + UPDATE_HOST + "/gengxin.php?typ=pltype");
  const Text decoded = DecodeUpdateReply(BytesToText(body), UPDATE_KEY_WORD);
  if (!decoded.empty()) fields = TextSplit(decoded, "|");

  const Text packageDigest = Md5Hex(RtReadFile(g_installDir + "\\plnrapp.epk"), true);
  const bool update = fields.Count() >= 2 && fields.At(1) != packageDigest;

  if (update) {
    ShowStatus("安装进度：从云端下载官方文件....");
    Pause();
    RtWriteFile(g_installDir + "\\gengxin.zip", HttpReadFile(fields.At(2)));

    ShowStatus("安装进度：从云端下载官方文件存储到本地....");
    Pause();
    // The archive reaches the install folder only through the staging folder, and only when
    // its package is the one field 1 names.
    StageAndApplyUpdate(RtControlRef{SetupWindow, ZipExtractor}, g_installDir + "\\gengxin.zip", g_installDir,
                        fields.At(1));

    Pause();
    ShowStatus("");
  }

  Pause();
  RtWriteProperty(SetupWindow, TryNowButton, kPropButtonVisible, 1);
  RtWriteProperty(SetupWindow, TryNowButton, kPropLeft, RtReadIntProperty(SetupWindow, InstallButton, kPropLeft));
  RtWriteProperty(SetupWindow, InstallButton, kPropButtonVisible, 0);
  RtDeleteFile(g_installDir + "\\piugins.zip");
  RtDeleteFile(g_installDir + "\\gengxin.zip");
  RemoveUpdateStaging(g_installDir);
  ShowStatus("");

  WaitForRegistryThread(kRegistryThreadWait);
  MarkUpdateFinished();
}

DWORD WINAPI UpdateThreadProc(LPVOID) {
  CheckForUpdateAndFinish();
  return 0;
}
