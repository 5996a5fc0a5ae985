#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include <string>

#include "base/handles.h"
#include "base/wide_text.h"
#include "runtime/file_replace.h"
#include "runtime/shell.h"

namespace {

ComPtr<IShellLinkA> NewShellLink() {
  ComPtr<IShellLinkA> link;
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.PutVoid()))) {
    return ComPtr<IShellLinkA>();
  }
  return link;
}

}  // namespace

void ShellPrepareShortcuts(const Text& target) {
  ComPtr<IShellLinkA> link = NewShellLink();
  if (link) link->SetPath(target.c_str());
}

bool ShellCreateShortcut(const Text& shortcutPath, const Text& target, const Text* description,
                         const Text* arguments, const Text* workingFolder) {
  ComPtr<IShellLinkA> link = NewShellLink();
  if (!link) return false;
  ComPtr<IPersistFile> file;
  if (FAILED(link->QueryInterface(IID_IPersistFile, file.PutVoid())) || !file) return false;

  link->SetPath(target.c_str());
  link->SetShowCmd(SW_SHOW);
  if (description) link->SetDescription(description->c_str());
  if (arguments) link->SetArguments(arguments->c_str());
  if (workingFolder) link->SetWorkingDirectory(workingFolder->c_str());

  Text path = shortcutPath;
  if (!TextContains(path, ".")) path += ".lnk";
  // The file interface takes UTF-16: the ANSI code page gives the text its characters.
  std::wstring wide = AnsiToWide(path);
  if (wide.empty()) return false;
  // The save writes by name, through a link under the name into what it leads to: whatever
  // bears the name goes as a name first, as a shortcut that replaces another takes its place.
  FreeFileName(path, ReadOnlyFile::kKeep);
  return SUCCEEDED(file->Save(wide.c_str(), TRUE));
}
