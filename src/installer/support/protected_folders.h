// Folders that the install must never clean.
//
// The install deletes every program file of six kinds from the folder the user names. Naming a
// drive's root or a folder that Windows or the shell own would wipe other programs' files, so
// such a folder is refused before anything is deleted. Their sub-folders (for example the
// default folder below the application-data folder) are ordinary install folders.
#pragma once

#include "runtime/text.h"

// The form in which two folder paths are compared: the full path (a relative one resolved
// against the current folder, "." and ".." parts removed), long names where the folder exists,
// runs of "\" folded into one (the leading pair of a network path stays), no final "\", and the
// ASCII letters lower-cased. The empty text when the path is empty or cannot be resolved.
Text NormalizeFolderPath(const Text& path);

// True when `path` is a drive's root or the root of a network share, or is itself one of the
// well-known folders: the Windows and system folders, Program Files (both), the users' folder,
// the user's profile, desktop, documents, downloads, application data (roaming and local), the
// Start menu with its programs and startup folders, and the all-users variants of these. A
// path that cannot be resolved counts as protected; the empty text does not (the caller
// refuses it on its own).
bool IsProtectedFolder(const Text& path);
