// The STATUS registry: a databank shared by the family's programs in which
// each registers itself as running, with its path and the date and time of
// its start. This header gathers the registry's operations; each concept has
// its own header.
#pragma once

#include "status/application.h"
#include "status/hooks.h"
#include "status/information.h"
#include "status/location.h"
#include "status/registration.h"
#include "status/state.h"
