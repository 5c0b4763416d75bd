// setenv and unsetenv, which the tests use to set up their scratch world,
// over the C runtime's _putenv_s (an empty value removes a variable there).
// Included into every test file of a Windows build.
#pragma once

#include <cstdlib>

inline int setenv(const char* name, const char* value, int overwrite) {
  if (!overwrite && std::getenv(name)) return 0;
  return _putenv_s(name, value);
}

inline int unsetenv(const char* name) {
  return _putenv_s(name, "");
}
