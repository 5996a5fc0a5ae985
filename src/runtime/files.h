// The run time's file commands. Paths are GBK texts; no command shows a message.
#pragma once

#include <cstddef>

#include "runtime/text.h"

// 1 when the file was deleted; a read-only file stays. A link under the name goes as a link, its
// target untouched.
int RtDeleteFile(const Text& path);
int RtFileExists(const Text& path);                       // 1 when a file or folder of that name exists
// 1 on success (2 = hidden). A link under the name is refused (its target is not changed).
int RtSetFileAttributes(const Text& path, int attributes);
Bytes RtReadFile(const Text& path);                       // empty bytes when missing or unreadable
// As RtReadFile, and empty bytes when the name is a link.
Bytes ReadFileUnlessLink(const Text& path);
// The same, for a caller that must tell an unreadable file from none: true with the file's
// bytes, or with no bytes when nothing or a link bears the name (a link's target is never
// read); false when a file or folder is there that cannot be read whole (held by a program).
bool ReadFileUnlessLink(const Text& path, Bytes& bytes);
// Creates or replaces the file with exactly these bytes (also none). A file or a link under the
// name is replaced as a name, never written through. 1 on success, 0 when the path is empty,
// the folder is missing, the name is a read-only file or a folder, the file is held open by a
// program, or the bytes cannot be wholly written.
int RtWriteFile(const Text& path, const Bytes& bytes);
// As RtWriteFile, with the bytes where they lie (the program's own data, say), never copied.
// Written in pieces; on the UI thread the window keeps painting between them (RtBusyWork).
int RtWriteFile(const Text& path, const void* data, std::size_t size);
