/*
 * Writes failures and warnings to standard error. Each line is prefixed with a label, which is
 * "pickstep" until SetReportLabel replaces it. Messages are converted from ANSI to UTF-8 first.
 */
#include "app/guard.h"

#include <iostream>
#include <string>

#include "pickstep/program.h"
#include "pickstep/text.h"

namespace {
// A function-local static, so the label exists whenever the first report is written.
std::string& Label() {
  static std::string label = "pickstep";
  return label;
}
}  // namespace

void SetReportLabel(std::string_view label) {
  Label() = label;
}

void ReportSwallowed(std::string_view action, const std::exception& failure) {
  std::cerr << Label() << ": " << action << ": " << pickstep::AnsiToUtf8(failure.what()) << '\n';
}

void ReportWarning(std::string_view action, std::string_view warning) {
  std::cerr << Label() << ": " << action << ": warning: " << pickstep::AnsiToUtf8(warning) << '\n';
}

void ReportWarnings(std::string_view action) {
  for (const std::string& warning : pickstep::TakeWarnings()) ReportWarning(action, warning);
}
