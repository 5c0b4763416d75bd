// The calls around the store that a program of the family needs (program.h).
#include "pickstep/program.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/file_names.h"
#include "platform/host.h"
#include "platform/line_reader.h"
#include "platform/paths.h"
#include "platform/staged_file.h"
#include "platform/warnings.h"

namespace pickstep {

// Only hands argc and argv to the platform layer, which later calls read for the program's name
// and command line.
void StartProgram(int argc, char** argv) {
  platform::SetProcessArguments(argc, argv);
}

void SetLaunchCommand(std::string_view command) {
  platform::SetLaunchCommand(std::string(command));
}

// The result of platform::Host() is discarded; the call exists so that a host it cannot read
// throws here rather than in a later store call.
void CheckHost() {
  platform::Host();
}

std::string CommandLine() {
  return platform::CommandLine();
}

void SetCommandLine(std::string_view commandLine) {
  platform::SetCommandLine(std::string(commandLine));
}

std::string ProgramDirectory() {
  return platform::ProgramDirectory();
}

void SetProgramDirectory(std::string_view hostFolder) {
  platform::SetProgramDirHost(std::string(hostFolder));
}

std::string Environment(std::string_view name) {
  return platform::Environment(name);
}

bool FileExists(std::string_view path) {
  return platform::FileExists(path);
}

std::string FullPath(std::string_view path) {
  return platform::FullPath(path);
}

// Each line is copied into an owned string, so the returned lines outlive the reader, which is
// gone at return.
std::vector<std::string> ReadLines(std::string_view path) {
  platform::LineReader reader(path);
  std::vector<std::string> lines;
  for (std::string_view line; reader.Next(line);) lines.emplace_back(line);
  return lines;
}

// Replace runs only after the whole text was written; when Write throws it is never reached, so
// the file at path is not replaced by a partial text.
void WriteTextFile(std::string_view path, std::string_view text) {
  platform::StagedFile fresh(path);
  fresh.Write(text);
  fresh.Replace();
}

std::vector<std::string> TakeWarnings() {
  return platform::TakeWarnings();
}

float SecondsSinceMidnight() {
  return platform::SecondsSinceMidnight();
}

double SecondsSince(float start) {
  return platform::SecondsSince(start);
}

void SleepSeconds(double seconds) {
  platform::SleepSeconds(seconds);
}

}  // namespace pickstep
