#include "app/guard.h"

#include <iostream>
#include <string>

#include "platform/codepage.h"

void ReportSwallowed(std::string_view action, const std::exception& failure) {
  std::cerr << "pickstep: " << action << ": " << platform::AnsiToUtf8(failure.what()) << '\n';
}
