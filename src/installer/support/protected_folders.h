// Folders that the install must never clean.
//
// The install deletes every program file of six kinds from the folder the user names. Naming a
// drive's root or a folder that Windows or the shell own would wipe other programs' files, so
// such a folder is refused before anything is deleted. Their sub-folders (for example the
// default folder below the application-data folder) are ordinary install folders.
//
// The setup runs elevated, and the path may be typed by someone who knows how Windows reads
// paths, or lead through a folder link that someone else placed in a folder they can write.
// So the folder is judged as Windows opens it, never by its text alone.
#pragma once

#include <windows.h>

#include "installer/support/folder_path_form.h"
#include "runtime/text.h"

// True when `path`, as the install will use it, is a drive's root or the root of a network
// share, lies in the Windows folder (or is it), or is itself a folder that the shell names for
// the user or for all users: every known folder and every CSIDL folder (Program Files, the
// users' folder, the profile, its desktop, documents, downloads, music, pictures, saved games,
// links, application data and the application-data folder that holds it, the Start menu...)
// and the temporary folder. Folders inside those are ordinary install folders (the default
// one below the application-data folder, a folder in Program Files).
//
// Judged are the path's comparison form (NormalizeFolderPath) and, when something answers to
// the path, the final path Windows reports for it after every link, in the same form; the
// well-known folders are taken in both forms too. A path that cannot be resolved, or that
// leads to something whose final path cannot be told, counts as protected; the empty text does
// not (the caller refuses it on its own).
bool IsProtectedFolder(const Text& path);

// True when the folder that `folder` holds open is protected by its final path, as
// IsProtectedFolder judges it, or when its final path cannot be told.
bool IsProtectedOpenedFolder(HANDLE folder);

// True when the folder `path` would be made where no install folder may be: the nearest folder
// of the path that exists is judged on its final path (after every link and drive mapping), and
// the folders still to be made below it are added to that path; the whole is protected when it
// lies in the Windows folder or is a folder the shell names, as IsProtectedFolder judges it. A
// path of which no part can be told, or that resolves to nothing, counts as protected. For an
// existing folder the same as IsProtectedFolder.
bool IsProtectedNewFolder(const Text& path);

// Looks up the next few of the well-known folders that the first IsProtectedFolder would look up
// all at once (they are looked up once and do not move while the setup runs): false once all
// are. For the pieces of a moment when the install waits anyway, with the window answering
// between them.
bool LookUpProtectedFoldersPiece();
