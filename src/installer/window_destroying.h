// The setup window's destruction: what an install of this run leaves behind goes.
#pragma once

// Deletes the carried archive and an abandoned update's archive and staging folder from the
// install folder (as much of the staging folder as a fraction of a second allows: the next
// install removes the rest), then gives the uninstall entry's thread time to finish. Nothing
// when no install was started in this run.
void OnSetupWindowDestroying();
