// The window layouts the program carries: for each window, the window itself and its controls,
// each with id, names, kind, place, size, design values, skin pictures and event bindings.
// The layout is one readable text table (resources/setup_window.layout, UTF-8); see its head
// for the format.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "runtime/text.h"

struct LayoutEntry {
  std::uint32_t id = 0;
  Text name;        // the Chinese name, in the program's code page
  Text identifier;  // the English identifier the code uses
  Text kind;        // window, frame, label, button, imagebutton, check, progress, edit, zip
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<std::pair<Text, Text>> values;               // design values, in the program's code page
  std::vector<std::pair<Text, TextList>> skins;            // look group -> picture names ("-": none)
  std::vector<std::pair<int, Text>> events;                // event number -> routine name

  bool HasValue(const Text& key) const;
  Text Value(const Text& key, const Text& fallback = Text()) const;
  std::int32_t IntValue(const Text& key, std::int32_t fallback) const;
  // A colour written as RRGGBB, as a COLORREF (0x00BBGGRR).
  std::uint32_t ColourValue(const Text& key, std::uint32_t fallback) const;
  // The pictures of a look group; empty when the group is not given.
  TextList Skin(const Text& group) const;
};

struct WindowLayout {
  LayoutEntry window;
  std::vector<LayoutEntry> controls;  // in layout order
};

// Parses the layout text. False when a line is malformed; `badLine` then holds its number.
bool ParseWindowLayouts(const std::string& utf8, std::vector<WindowLayout>& layouts, int* badLine = nullptr);

// The layouts carried in the program's resources (RCDATA "WINDOW_LAYOUT"); false when they are
// missing or malformed.
bool LoadWindowLayouts(std::vector<WindowLayout>& layouts);
