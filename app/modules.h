// Every module's state at once: tests, fuzz targets and benchmarks start each
// case from a freshly started program's state with one call.
#pragma once

// Resets the host layer, the store, the interface files, the registry and
// the wizard's shared variables.
void ResetAllModules();
// Switches the three logs on, as start-up's resets do, without rotating or
// deleting anything.
void SwitchLogsOn();
