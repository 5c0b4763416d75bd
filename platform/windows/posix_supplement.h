// What the portable code of platform/ uses from POSIX's C library that the
// Windows C runtime lacks; included into each of its files on Windows.
#pragma once

#include <cstddef>

extern "C" void* memmem(const void* haystack, size_t haystackLength, const void* needle,
                        size_t needleLength);
