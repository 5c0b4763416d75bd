// libpickstep: the store that the TALV family of programs shares, for a
// program to link. Databanks (key=value text files read and written by many
// programs at once), their serial lists, the interface files used as message
// queues, the STATUS registry of running applications and the three logs,
// over a host layer that maps the family's Windows paths onto the host's
// files. Every write happens whole or not at all, and says which: a call
// that cannot do its work throws pickstep::Failure.
//
// The library keeps its state (caches, the chosen folders, the logs' switch)
// per process; call it from one thread at a time.
//
//   #include <pickstep/pickstep.h>
//   int main(int argc, char** argv) {
//     pickstep::StartProgram(argc, argv);
//     pickstep::Set("Sample.cfg", "Colour", "Blue");
//     return pickstep::Query("Sample.cfg", "Colour") == "Blue" ? 0 : 1;
//   }
#pragma once

#include "pickstep/byref.h"
#include "pickstep/databank.h"
#include "pickstep/entries.h"
#include "pickstep/export.h"
#include "pickstep/failure.h"
#include "pickstep/logs.h"
#include "pickstep/program.h"
#include "pickstep/registry.h"
#include "pickstep/series.h"
#include "pickstep/store.h"
#include "pickstep/text.h"
#include "pickstep/version.h"
