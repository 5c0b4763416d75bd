// Every numbered action of the window's handlers runs on its own: a failure is
// written to standard error with its operation and reason, the action is
// skipped and the handler goes on with the next one. Warnings (a log line that
// could not be written) go to standard error as well. Nothing is shown to the
// user. Closing the wizard is no failure and passes through.
#pragma once

#include <exception>
#include <string>
#include <string_view>

// Thrown when the wizard unloads, to end the running handler at once.
struct WizardClosed {};

// The program named at the start of each line written (pickstep, or talvdb
// when it runs the wizard).
void SetReportLabel(std::string_view label);
// Writes a swallowed failure to standard error.
void ReportSwallowed(std::string_view action, const std::exception& failure);
// Writes one warning of an action to standard error, as the store's are.
void ReportWarning(std::string_view action, std::string_view warning);
// Writes the warnings of an action (platform/warnings.h) to standard error.
void ReportWarnings(std::string_view action);

// Runs action; returns false when it failed, with the failure's text in
// failureText when one is given.
template <class Action>
bool Guarded(std::string_view what, Action&& action, std::string* failureText = nullptr) {
  try {
    action();
    ReportWarnings(what);
    return true;
  } catch (const WizardClosed&) {
    throw;
  } catch (const std::exception& failure) {
    ReportWarnings(what);
    ReportSwallowed(what, failure);
    if (failureText) *failureText = failure.what();
    return false;
  }
}
