// The form in which the install compares folder paths: the folder Windows would open for a
// path, as far as the text alone tells it.
//
// The install appends "\" to the path and joins file names to it, and Windows reads the result
// with its own rules: device and long-path prefixes, drive-relative paths, "." and "..", short
// names, stream suffixes, trailing dots and spaces. Comparing the raw text with a list of
// folders would let any of these spellings name a folder the list holds.
#pragma once

#include "runtime/text.h"

// The comparison form of `path`, taken as the install uses it (with "\" appended, so "C:" is
// the root "C:\" and not the drive's current folder):
//  - "/" read as "\"; the prefixes \\?\, \\.\ and \??\ before a drive letter dropped, and
//    \\?\UNC\ (also \\.\UNC\, \??\UNC\) read as the "\\" of a network path;
//  - the full path: a relative one resolved against the current folder, "." and ".." removed;
//  - in every part, a stream suffix (":x", "::$INDEX_ALLOCATION") and trailing dots and spaces
//    removed, which Windows drops or reads as the folder itself;
//  - a drive's administrative share (\\server\C$) read as that drive and ADMIN$ as the Windows
//    folder, whatever the server: on this computer they are its own folders, and on another
//    one its system drive deserves the same care;
//  - long names where the folder exists; runs of "\" folded into one (the leading pair of a
//    network path stays), no final "\", the ASCII letters lower-cased.
// The empty text when the path is empty or cannot be resolved.
Text NormalizeFolderPath(const Text& path);

// True when a comparison form is nothing but a root: a drive ("c:"), a network share
// ("\\server\share") or a server ("\\server").
bool IsRootFolderForm(const Text& form);
