#include "installer/install_state.h"

#include <atomic>

#include "base/handles.h"
#include "installer/globals.h"
#include "installer/support/held_folder.h"
#include "installer/setup_window_ids.h"
#include "runtime/window.h"

namespace {

enum class Phase {
  kIdle,        // no click under way, no install started
  kClick,       // a click checks, makes and cleans the folder
  kInstalling,  // the installation sequence and its threads run
  kFinished,    // the update thread's finish is done
};

std::atomic<Phase> g_phase{Phase::kIdle};

// Manual-reset event, signalled once the update thread's finish is done (and while no click
// is under way).
HANDLE FinishedEvent() {
  static UniqueHandle event(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
  return event.Get();
}

// While the close is held, a close of the window is remembered and carried out when the hold
// ends; the run time keeps the remembered close, this file alone sets the hold.
void HoldClose(bool hold) { RtDeferClose(SetupWindow, hold); }

// Taken and let go only on the UI thread, before the worker threads start or once a stopped
// install has none; the workers only ask it.
HeldFolder g_heldFolder;

}  // namespace

InstallClick::InstallClick() {
  Phase idle = Phase::kIdle;
  if (!g_phase.compare_exchange_strong(idle, Phase::kClick)) return;
  begun_ = true;
  ::ResetEvent(FinishedEvent());
  HoldClose(true);
}

InstallClick::~InstallClick() {
  if (!begun_ || handedOver_) return;
  AbandonInstallation();
}

void InstallClick::StartInstallation() {
  if (!begun_) return;
  handedOver_ = true;
  g_phase = Phase::kInstalling;
}

bool HoldInstallFolder(const Text& folder) { return g_heldFolder.Hold(folder); }

HANDLE HeldInstallFolder() { return g_heldFolder.Held() ? g_heldFolder.Handle() : nullptr; }

const HeldFolder& InstallFolder() { return g_heldFolder; }

bool InstallFolderStillHeld(const Text& folder) { return !g_heldFolder.Lost() && g_heldFolder.StillLeadsHere(folder); }

void AcceptInstallFolder(const Text& folder) { g_installDir = folder; }

void AbandonInstallation() {
  g_heldFolder.Release();
  g_phase = Phase::kIdle;
  ::SetEvent(FinishedEvent());
  HoldClose(false);
}

void StopHoldingClose() { HoldClose(false); }

void MarkUpdateFinished() {
  g_phase = Phase::kFinished;
  ::SetEvent(FinishedEvent());
  HoldClose(false);
}

bool WaitForUpdateFinished(DWORD timeoutMilliseconds) {
  if (g_phase == Phase::kIdle) return true;
  HANDLE event = FinishedEvent();
  const DWORD start = ::GetTickCount();
  for (;;) {
    DWORD elapsed = ::GetTickCount() - start;
    if (elapsed >= timeoutMilliseconds) return ::WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
    DWORD r = ::MsgWaitForMultipleObjects(1, &event, FALSE, timeoutMilliseconds - elapsed, QS_ALLINPUT);
    if (r == WAIT_OBJECT_0) return true;
    RtProcessEvents();  // a quit request stays queued for the message loop
  }
}
