// The setup window's commands: the browse button, the try-now button and the publisher label.
#pragma once

#include <cstdint>

#include "runtime/text.h"

// Lets the user pick a folder; the path box then shows the tool's folder below it.
void OnBrowseClicked();

// Waits for the update thread's finish, starts the installed launcher and ends the program.
void OnTryNowClicked();

// Opens the maker's home page. The event's arguments are not read.
void OnPublisherLabelClicked(std::int32_t pointerPosition, std::int32_t pressedControl);

// Opens `url` with the shell's "open" verb.
void ShellOpen(const Text& url);
