// The C interface (capi.h), first part: the interface itself, the program
// around the store and the texts. Each call runs its C++ counterpart inside
// capi::Guard, so no exception ever crosses into C.
#include "pickstep/capi.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "library/capi_guard.h"
#include "pickstep/program.h"
#include "pickstep/text.h"
#include "pickstep/version.h"

using capi::Give;
using capi::Guard;

namespace {

// The array of texts pickstep_read_lines gives: each text and the array
// from malloc, all released again when one cannot be made.
char** GiveLines(const std::vector<std::string>& lines) {
  // One slot more than there are lines leaves the array ending in NULL. calloc zeroes every slot,
  // so slots not yet filled hold NULL.
  char** array = static_cast<char**>(std::calloc(lines.size() + 1, sizeof(char*)));
  if (!array) throw std::bad_alloc();
  try {
    for (size_t i = 0; i < lines.size(); ++i) array[i] = Give(lines[i]);
  } catch (...) {
    // Slots not yet filled are still NULL, so freeing all lines.size() slots releases exactly the
    // texts already given.
    pickstep_free_lines(array, static_cast<int32_t>(lines.size()));
    throw;
  }
  return array;
}

}  // namespace

extern "C" {

const char* pickstep_last_error(void) {
  return capi::LastError();
}

void pickstep_free(char* text) {
  std::free(text);
}

// A NULL array is accepted. count tells how many texts to free, and the array itself is freed
// last.
void pickstep_free_lines(char** lines, int32_t count) {
  if (!lines) return;
  for (int32_t i = 0; i < count; ++i) std::free(lines[i]);
  std::free(lines);
}

const char* pickstep_version(void) {
  return pickstep::Version();
}

// argc and the entries of argv are checked here because Guard only checks the pointers it lists. A
// NULL argv skips the loop and is then refused by Guard.
int pickstep_start_program(int argc, char** argv) {
  if (argc < 0) {
    capi::Remember("pickstep_start_program: the argument argc is negative");
    return PICKSTEP_BAD_ARGUMENT;
  }
  for (int i = 0; argv && i < argc; ++i) {
    if (argv[i]) continue;
    capi::Remember("pickstep_start_program: the argument argv[" + std::to_string(i) + "] is NULL");
    return PICKSTEP_BAD_ARGUMENT;
  }
  return Guard(__func__, [&] { pickstep::StartProgram(argc, argv); }, {{"argv", argv}});
}

int pickstep_set_launch_command(const char* command) {
  return Guard(__func__, [&] { pickstep::SetLaunchCommand(command); }, {{"command", command}});
}

int pickstep_check_host(void) {
  return Guard(__func__, [] { pickstep::CheckHost(); });
}

// *command_line is written only after Give returns, so on a failure the caller's pointer keeps its
// old value.
int pickstep_command_line(char** command_line) {
  return Guard(__func__, [&] { *command_line = Give(pickstep::CommandLine()); },
               {{"command_line", command_line}});
}

int pickstep_set_command_line(const char* command_line) {
  return Guard(__func__, [&] { pickstep::SetCommandLine(command_line); },
               {{"command_line", command_line}});
}

int pickstep_program_directory(char** directory) {
  return Guard(__func__, [&] { *directory = Give(pickstep::ProgramDirectory()); },
               {{"directory", directory}});
}

int pickstep_set_program_directory(const char* host_folder) {
  return Guard(__func__, [&] { pickstep::SetProgramDirectory(host_folder); },
               {{"host_folder", host_folder}});
}

int pickstep_environment(const char* name, char** value) {
  return Guard(__func__, [&] { *value = Give(pickstep::Environment(name)); },
               {{"name", name}, {"value", value}});
}

// The bool becomes 1 or 0 for C.
int pickstep_file_exists(const char* path, int* exists) {
  return Guard(__func__, [&] { *exists = pickstep::FileExists(path) ? 1 : 0; },
               {{"path", path}, {"exists", exists}});
}

int pickstep_write_text_file(const char* path, const char* text) {
  return Guard(__func__, [&] { pickstep::WriteTextFile(path, text); },
               {{"path", path}, {"text", text}});
}

int pickstep_full_path(const char* path, char** full) {
  return Guard(__func__, [&] { *full = Give(pickstep::FullPath(path)); },
               {{"path", path}, {"full", full}});
}

int pickstep_read_lines(const char* path, char*** lines, int32_t* count) {
  return Guard(__func__,
               [&] {
                 std::vector<std::string> read = pickstep::ReadLines(path);
                 // The check comes before GiveLines, so nothing is allocated for a count that
                 // cannot be returned. *lines and *count are set only together, after every copy
                 // has succeeded.
                 if (read.size() > INT32_MAX)
                   throw std::length_error("more lines than an int32_t counts");
                 *lines = GiveLines(read);
                 *count = static_cast<int32_t>(read.size());
               },
               {{"path", path}, {"lines", lines}, {"count", count}});
}

int pickstep_take_warnings(char** warnings) {
  return Guard(__func__,
               [&] {
                 // Every warning is followed by "\n". With no warnings the caller receives an
                 // empty text, not NULL.
                 std::string joined;
                 for (const std::string& warning : pickstep::TakeWarnings())
                   joined += warning + "\n";
                 *warnings = Give(joined);
               },
               {{"warnings", warnings}});
}

int pickstep_seconds_since_midnight(float* seconds) {
  return Guard(__func__, [&] { *seconds = pickstep::SecondsSinceMidnight(); },
               {{"seconds", seconds}});
}

// start is passed by value, so seconds is the only pointer checked.
int pickstep_seconds_since(float start, double* seconds) {
  return Guard(__func__, [&] { *seconds = pickstep::SecondsSince(start); }, {{"seconds", seconds}});
}

// With no pointer arguments, Guard checks nothing and only turns an exception into a code.
int pickstep_sleep_seconds(double seconds) {
  return Guard(__func__, [&] { pickstep::SleepSeconds(seconds); });
}

// Refuses a character that Windows-1252 has no place for: made a "?", it
// would make two different keys or values one.
int pickstep_utf8_to_ansi(const char* utf8, char** ansi) {
  return Guard(__func__,
               [&] {
                 // The check runs before any conversion, so no partial text is given. Code point
                 // 0x1F600 is shown as "U+1F600", and at least four hex digits are always printed.
                 // 16 bytes hold "U+", eight digits and the NUL.
                 if (auto c = pickstep::FirstCharacterOutsideAnsi(utf8)) {
                   char codePoint[16];
                   std::snprintf(codePoint, sizeof codePoint, "U+%04X",
                                 static_cast<unsigned>(c->codePoint));
                   throw std::runtime_error(std::string("Utf8ToAnsi: the text holds ") + codePoint +
                                            ", which Windows-1252 cannot hold");
                 }
                 *ansi = Give(pickstep::Utf8ToAnsi(utf8));
               },
               {{"utf8", utf8}, {"ansi", ansi}});
}

int pickstep_ansi_to_utf8(const char* ansi, char** utf8) {
  return Guard(__func__, [&] { *utf8 = Give(pickstep::AnsiToUtf8(ansi)); },
               {{"ansi", ansi}, {"utf8", utf8}});
}

int pickstep_trim(const char* text, char** trimmed) {
  return Guard(__func__, [&] { *trimmed = Give(pickstep::Trim(text)); },
               {{"text", text}, {"trimmed", trimmed}});
}

int pickstep_upper(const char* text, char** upper) {
  return Guard(__func__, [&] { *upper = Give(pickstep::Upper(text)); },
               {{"text", text}, {"upper", upper}});
}

// The comparison's bool becomes 1 or 0 for C, in the same way as pickstep_file_exists.
int pickstep_same_key(const char* a, const char* b, int* same) {
  return Guard(__func__, [&] { *same = pickstep::SameKey(a, b) ? 1 : 0; },
               {{"a", a}, {"b", b}, {"same", same}});
}

// The result goes through Give, so a NUL in the escaped text makes the call fail instead of
// returning it cut short.
int pickstep_escape_malformed_utf8(const char* text, char** escaped) {
  return Guard(__func__, [&] { *escaped = Give(pickstep::EscapeMalformedUtf8(text)); },
               {{"text", text}, {"escaped", escaped}});
}

}  // extern "C"
