/*
 * Gives the library's version, the PICKSTEP_VERSION text fixed when the library was built.
 */
#include "pickstep/version.h"

namespace pickstep {

const char* Version() {
  return PICKSTEP_VERSION;
}

}  // namespace pickstep
