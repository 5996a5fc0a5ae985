// The tool's shortcuts: on the desktop through the Windows Script Host's shell object, in the
// Start menu through the shell link object.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "runtime/text.h"

// Writes a shortcut into the desktop folder. `name` is the shortcut's name, or a path whose
// file title serves as the name; ".lnk" is added unless the name holds it in any letter case.
// On return `name` holds the shortcut file's full path. An existing file there is deleted
// first. The working folder is the target's folder; the icon, when not given, is the target's
// first icon, or a shell icon for a target without extension. Only the icon's given-flag
// counts: every other omitted value is written as 0 or the empty text. False when the target
// has no folder part, or the shell object, the shortcut object or its target cannot be made;
// the later settings and the save are not checked. `between` runs between the steps that take
// long (making the shell object, making the shortcut object, saving).
bool CreateShellShortcut(Text& name, const Text& target, std::optional<Text> arguments,
                         std::optional<Text> icon, std::optional<std::int32_t> windowStyle,
                         std::optional<Text> description, std::optional<Text> hotkey,
                         const std::function<void()>& between = [] {});

// Loads, ahead of the shortcuts, what making them needs the first time: the shell's link object
// given the launcher's path, and the Windows Script Host's shell object; both are let go at
// once, and nothing is written. For the pause before the shortcuts.
void PrepareShortcuts();

// The tool's launcher on the desktop. `between` as for CreateShellShortcut.
void CreateDesktopShortcut(const std::function<void()>& between = [] {});

// The launcher and the uninstaller in the maker's folder of the Start menu. `between` runs
// between the two saves.
void CreateStartMenuShortcuts(const std::function<void()>& between = [] {});
