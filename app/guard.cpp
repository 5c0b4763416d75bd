#include "app/guard.h"

#include <iostream>
#include <string>

#include "pickstep/program.h"
#include "pickstep/text.h"

void ReportSwallowed(std::string_view action, const std::exception& failure) {
  std::cerr << "pickstep: " << action << ": " << pickstep::AnsiToUtf8(failure.what()) << '\n';
}

void ReportWarnings(std::string_view action) {
  for (const std::string& warning : pickstep::TakeWarnings())
    std::cerr << "pickstep: " << action << ": warning: " << pickstep::AnsiToUtf8(warning) << '\n';
}
