/* Shared by the three sample programs: each appends one line to its own log in the user's
 * temporary folder, so that a test can tell afterwards that the program ran and how. */
#ifndef SAMPLE_LOG_H
#define SAMPLE_LOG_H

#include <windows.h>
#include <stdio.h>

/* Appends `line` and CRLF to %TEMP%\<logName>. Opening for appending with shared access lets
 * several copies started at once each add their line whole. */
static void AppendLogLine(const char* logName, const char* line) {
  char path[MAX_PATH + 64];
  DWORD length = GetTempPathA(MAX_PATH, path);
  if (length == 0 || length >= MAX_PATH) return;
  lstrcpynA(path + length, logName, (int)(sizeof(path) - length));

  HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return;
  char buffer[3 * MAX_PATH + 128];
  int size = snprintf(buffer, sizeof(buffer), "%s\r\n", line);
  if (size > 0 && size < (int)sizeof(buffer)) {
    DWORD written = 0;
    WriteFile(file, buffer, (DWORD)size, &written, NULL);
  }
  CloseHandle(file);
}

/* Records a start: `head`, then "cwd=<current folder>" TAB "exe=<own file>", as the system
 * reports them. A tab never occurs in a path, so a reader can split the fields safely. */
static void RecordStart(const char* logName, const char* head) {
  char folder[MAX_PATH], module[MAX_PATH], line[2 * MAX_PATH + 64];
  DWORD length = GetCurrentDirectoryA(MAX_PATH, folder);
  if (length == 0 || length >= MAX_PATH) folder[0] = '\0';
  length = GetModuleFileNameA(NULL, module, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) module[0] = '\0';
  snprintf(line, sizeof(line), "%scwd=%s\texe=%s", head, folder, module);
  AppendLogLine(logName, line);
}

#endif
