// The status line under the install button, which tells the user which step the install is in.
#pragma once

#include "runtime/text.h"

// Shows `status` in the setup window's status label (the empty text clears it).
void ShowStatus(const Text& status);
