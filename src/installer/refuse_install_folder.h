// The invalid-folder message, which the install click and the installation sequence both show.
#pragma once

// The invalid-folder message: the folder named is none to install into, or its name no longer
// leads to the folder judged.
void RefuseInstallFolder();
