/*
 * Opens or runs a file through ShellExecuteA and turns its result code into a success flag.
 */
#include <windows.h>
#include <shellapi.h>

#include <cstdint>

#include "base/shell_library.h"
#include "runtime/shell.h"

bool ShellExecuteFile(const Text& file, const Text* verb, const Text* parameters, const Text* workingFolder,
                      int showMode) {
  // A null verb lets the shell take the file's default action; absent parameters and folder are
  // passed as empty texts.
  HINSTANCE result = shell::ShellExecuteA(nullptr, verb != nullptr ? verb->c_str() : nullptr, file.c_str(),
                                     parameters != nullptr ? parameters->c_str() : "",
                                     workingFolder != nullptr ? workingFolder->c_str() : "", showMode);
  // ShellExecute reports success as a value above 32.
  return reinterpret_cast<std::intptr_t>(result) > 32;
}
