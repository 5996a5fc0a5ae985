// The spine of the setup program: its entry, its global objects and its exit routine.
#pragma once

class RegistryAccess;

// Called once on the UI thread by the program's start; runs the whole program and returns 0.
int ProgramEntry();
// Makes the one RegistryAccess object (g_registry); nobody reads the result.
RegistryAccess* CreateGlobalObjects();
// Does nothing; kept as the start-up step it is.
int StartupRoutine();
// The exit routine: releases the install path and the RegistryAccess object.
void OnProgramExit();
