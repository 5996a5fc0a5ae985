// The run time's file commands. Paths are GBK texts; no command shows a message.
#pragma once

#include "runtime/text.h"

int RtDeleteFile(const Text& path);                       // 1 when the file was deleted
int RtFileExists(const Text& path);                       // 1 when a file or folder of that name exists
int RtSetFileAttributes(const Text& path, int attributes);  // 1 on success (2 = hidden)
Bytes RtReadFile(const Text& path);                       // empty bytes when missing or unreadable
// Creates or replaces the file with exactly these bytes (also none). 1 on success, 0 when the
// path is empty or the file cannot be opened or wholly written.
int RtWriteFile(const Text& path, const Bytes& bytes);
