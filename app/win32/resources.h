// Identifiers of pickstep.exe's resources (pickstep.rc), shared with the
// code that loads them.
#pragma once

// The emblem, in several sizes: the program's icon and the window's picture.
#define IDI_EMBLEM 1
