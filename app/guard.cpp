#include "app/guard.h"

#include <iostream>
#include <string>

#include "platform/codepage.h"
#include "platform/warnings.h"

void ReportSwallowed(std::string_view action, const std::exception& failure) {
  std::cerr << "pickstep: " << action << ": " << platform::AnsiToUtf8(failure.what()) << '\n';
}

void ReportWarnings(std::string_view action) {
  for (const std::string& warning : platform::TakeWarnings())
    std::cerr << "pickstep: " << action << ": warning: " << platform::AnsiToUtf8(warning) << '\n';
}
