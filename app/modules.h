// Every module's state at once: tests, fuzz targets and benchmarks start each
// case from a freshly started program's state with one call.
#pragma once

// Resets the host layer, the store, the interface files, the registry and
// the wizard's shared variables.
void ResetAllModules();
