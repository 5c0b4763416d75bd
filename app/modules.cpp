/*
 * Resets the platform, Data, File, STATUS and Declarations state in that order.
 */
#include "app/modules.h"

#include "app/declarations.h"
#include "databank/state.h"
#include "interface/state.h"
#include "platform/state.h"
#include "status/state.h"

void ResetAllModules() {
  platform::ResetState();
  Data::ResetState();
  File::ResetState();
  STATUS::ResetState();
  Declarations::ResetState();
}
