// The install's state, kept here alone: whether an install click is under way, whether the
// install runs or is finished, which folder was accepted, and whether the window's close is held.
//
// It keeps the install's roads safe while the window stays responsive: a second click on the
// install button during the click's pauses starts nothing, a close of the window while the
// install or its worker threads run is held until the finish, and the try-now click can wait
// for the update thread's finish before the process ends.
#pragma once

#include <windows.h>

#include "installer/support/held_folder.h"
#include "runtime/text.h"

// One install click, from its start to the start of the installation sequence; the click makes
// it first thing. While it lives the window's close is held. When it goes out of scope without
// StartInstallation (a refused folder, say), the click ends without an install: a later click
// may start again and a held close goes ahead.
class InstallClick {
 public:
  InstallClick();
  ~InstallClick();
  InstallClick(const InstallClick&) = delete;
  InstallClick& operator=(const InstallClick&) = delete;

  // False when a click is already under way or an install was started: ignore this one.
  explicit operator bool() const { return begun_; }

  // The installation sequence takes over: the close stays held until the install's finish.
  void StartInstallation();

 private:
  bool begun_ = false;
  bool handedOver_ = false;
};

// Holds the folder that `folder` leads to from the click's judgement to the end of the run
// (installer/support/held_folder.h), in place of any held before. False, holding nothing, when
// it opens no folder. A click that ends without an install lets it go.
bool HoldInstallFolder(const Text& folder);

// The held folder's handle, for judging where it really is; null when none is held.
HANDLE HeldInstallFolder();

// True while `folder` (g_installDir, or a worker thread's copy of it) still leads to the folder
// held: each step that cleans, writes or deletes in the install folder asks first. False when
// none is held (no install in this run, or it was stopped).
bool InstallFolderStillHeld(const Text& folder);

// The held install folder, for every deletion and move below it: it joins each name to the
// folder's name right after asking whether that name still leads here. Its name is empty when
// none is held.
const HeldFolder& InstallFolder();

// The folder the click accepted for the install becomes g_installDir.
void AcceptInstallFolder(const Text& folder);

// The installation sequence stopped before it started the worker threads (its folder's name
// led elsewhere): the held folder is let go, a held close goes ahead, and a later click may
// start again.
void AbandonInstallation();

// The update thread no longer holds the close: a close from now on does not wait for it.
void StopHoldingClose();

// The install is complete: a held close goes ahead, the try-now click stops waiting.
void MarkUpdateFinished();

// Marks the install finished when it goes out of scope, whatever road the finish leaves by.
class InstallFinish {
 public:
  InstallFinish() = default;
  ~InstallFinish() { MarkUpdateFinished(); }
  InstallFinish(const InstallFinish&) = delete;
  InstallFinish& operator=(const InstallFinish&) = delete;
};

// Waits, dispatching the calling thread's messages, until the update thread's finish is done
// or the timeout passes. True when the finish is done (or no install ever started).
bool WaitForUpdateFinished(DWORD timeoutMilliseconds);
