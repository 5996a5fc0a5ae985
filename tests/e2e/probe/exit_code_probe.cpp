// Starts a program, waits for it and writes its Windows exit code (a signed decimal) into a file
// the moment it ends. Wine's server ends with SIGKILL a process that has not finished going away
// a second after it ended itself, so on a busy machine a program that exited with 0 can show -9
// to Linux; the code Windows reports for it is the one that counts.
// Usage: exit_code_probe.exe CODE_FILE FOLDER PROGRAM [ARGUMENTS...]: the program runs in FOLDER
// (the probe itself stays out of it: a test may have planted libraries there), with the probe's
// environment and standard handles.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

// One argument as CommandLineToArgvW reads it back.
std::wstring Quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

}  // namespace

int main() {
  int argc = 0;
  LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (!argv || argc < 4) {
    std::printf("usage: exit_code_probe CODE_FILE FOLDER PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  const std::wstring codeFile = argv[1];
  const std::wstring folder = argv[2];
  std::wstring commandLine;
  for (int i = 3; i < argc; ++i) commandLine += (i > 3 ? L" " : L"") + Quoted(argv[i]);
  const std::wstring program = argv[3];
  ::LocalFree(argv);

  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!::CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(), &startup,
                        &process)) {
    std::printf("could not start the program: error %lu\n", ::GetLastError());
    return 3;
  }
  ::CloseHandle(process.hThread);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hProcess);

  // Written whole under another name and then renamed, so that a reader never sees half of it.
  const std::wstring partial = codeFile + L".partial";
  HANDLE file = ::CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 4;
  char text[32];
  const int length = std::snprintf(text, sizeof text, "%ld\n", static_cast<long>(static_cast<LONG>(code)));
  DWORD written = 0;
  const BOOL ok = ::WriteFile(file, text, static_cast<DWORD>(length), &written, nullptr);
  ::CloseHandle(file);
  if (!ok || !::MoveFileExW(partial.c_str(), codeFile.c_str(), MOVEFILE_REPLACE_EXISTING)) return 4;
  return 0;
}
