// Device numbers split as Linux does, for the portable code that names a
// device by them. Windows's devices are volume serial numbers, whose halves
// these give; no table of Linux mounts will list them.
#pragma once

#define major(device) (static_cast<unsigned>((device) >> 32))
#define minor(device) (static_cast<unsigned>((device)&0xFFFFFFFFu))
