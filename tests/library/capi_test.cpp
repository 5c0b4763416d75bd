// The C interface as a C program or Python's ctypes meets it: codes and
// messages instead of exceptions, texts that become the caller's, NULL
// pointers refused before anything is touched, and each group of calls doing
// its work through C.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "pickstep/capi.h"
#include "pickstep/program.h"
#include "pickstep/version.h"
#include "tests/support/host_tools.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;

// "Operation: action [path]: reason", the shape of every store failure.
const std::regex kFailureShape(R"([A-Z][A-Za-z]*: [^\[]+ \[.+\]: .+)");

// A text the library gave back, copied and released as a caller would.
std::string Take(char* text) {
  // The EXPECT only records a failure and lets the test go on. A null text still becomes an empty
  // copy, so the caller's own comparison reports the real difference, and the null is still passed
  // to pickstep_free, which the first test shows is accepted.
  EXPECT_NE(text, nullptr);
  // The copy is made before the free because the text lives in the library's allocation only until
  // pickstep_free releases it; reading it afterwards would read freed memory.
  std::string copy = text ? text : "";
  pickstep_free(text);
  return copy;
}

// The helpers each make one C call, check PICKSTEP_OK with the calling thread's last error as the
// failure note, and return plain C++ values, so tests compare results without handling ownership
// themselves.
class CapiTest : public ScratchTest {
 protected:
  // The value starts as null. If the call fails, its message is reported and Take then also fails
  // on the null, so a failed query shows up twice but still returns "" instead of crashing.
  std::string Query(const char* databank, const char* key) {
    char* value = nullptr;
    EXPECT_EQ(pickstep_query(databank, key, &value), PICKSTEP_OK) << pickstep_last_error();
    return Take(value);
  }
  // The count starts at -1, so a call that reports success but never writes the count is caught
  // instead of leaving a plausible number.
  int32_t Count(const char* databank, const char* prefix) {
    int32_t count = -1;
    EXPECT_EQ(pickstep_count_series(databank, prefix, &count), PICKSTEP_OK)
        << pickstep_last_error();
    return count;
  }
  // The files under the scratch folder, relative to it.
  std::vector<std::string> Files() const {
    // Only entries that are not directories are collected, so an empty result means no call made
    // any file. Folders that already exist do not count. Paths are relative to root_, which keeps
    // the comparison independent of where the scratch folder lies.
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
      if (!entry.is_directory()) files.push_back(fs::relative(entry.path(), root_).string());
    }
    return files;
  }
};

TEST_F(CapiTest, ASetValueQueriesBackAsTheCallersOwnText) {
  // The value is written as a line "Colour=Blue" ending in CRLF, as the next check reads back from
  // the file.
  ASSERT_EQ(pickstep_set("Sample.cfg", "Colour", "Blue"), PICKSTEP_OK) << pickstep_last_error();
  EXPECT_EQ(ReadDatabank("Sample.cfg"), "Colour=Blue\r\n");

  char* value = nullptr;
  // The key is given with spaces around it and in other case, and still finds "Colour": lookup
  // trims and ignores case.
  ASSERT_EQ(pickstep_query("Sample.cfg", " COLOUR ", &value), PICKSTEP_OK);
  EXPECT_STREQ(value, "Blue");
  // The caller may change its copy; the store's caches keep their own.
  value[0] = 'G';
  pickstep_free(value);
  EXPECT_EQ(Query("Sample.cfg", "Colour"), "Blue");

  // Absence is an empty text, still the caller's to free.
  EXPECT_EQ(Query("Sample.cfg", "Size"), "");
  EXPECT_EQ(Query("Missing.cfg", "Colour"), "");
  // Freeing a null pointer must do nothing, so callers can free every result without checking it
  // first.
  pickstep_free(nullptr);
}

// Calls call once for each of its pointer arguments, that one NULL and the
// others as in valid: each is refused with a message before anything runs.
template <class... Args>
void ExpectEachNullRefused(const char* name, int (*call)(Args...), std::tuple<Args...> valid) {
  // The lambda is a template over the argument index. The if constexpr skips non-pointer
  // arguments, such as argc, counts, line numbers, floats and flags, at compile time, so only
  // pointers are ever set to null.
  auto nullAt = [&]<size_t I>() {
    if constexpr (std::is_pointer_v<std::tuple_element_t<I, std::tuple<Args...>>>) {
      SCOPED_TRACE(std::string(name) + ", argument " + std::to_string(I + 1) + " NULL");
      // Each index starts again from the valid arguments, so exactly one argument is null in each
      // call.
      std::tuple<Args...> args = valid;
      std::get<I>(args) = nullptr;
      char* ignored = nullptr;  // a failure first, so the message below is this call's own
      // The text holds a character with no Windows-1252 form, which the conversion test shows
      // fails with PICKSTEP_FAILED. This leaves a known older message in place, so a refused call
      // that set no message of its own would fail the checks below.
      ASSERT_EQ(pickstep_utf8_to_ansi("\xe6\x97\xa5", &ignored), PICKSTEP_FAILED);
      // std::apply unpacks the tuple into the call's parameters.
      EXPECT_EQ(std::apply(call, args), PICKSTEP_BAD_ARGUMENT);
      // The message names the function and the argument.
      std::string message = pickstep_last_error();
      // rfind at position 0 is a starts-with test: the message must begin with "<function>: the
      // argument ".
      EXPECT_EQ(message.rfind(std::string(name) + ": the argument ", 0), 0u) << message;
      EXPECT_NE(message.find(" is NULL"), std::string::npos) << message;
    }
  };
  // The lambda is called at once with indices 0 to N-1. The comma fold runs nullAt for each index
  // in turn.
  [&]<size_t... I>(std::index_sequence<I...>) {
    (nullAt.template operator()<I>(), ...);
  }
  (std::index_sequence_for<Args...>{});
}

TEST_F(CapiTest, ANullTextOrResultPointerIsRefusedAndNothingIsWritten) {
  // Results that a refused call must leave as they are.
  char untouched[] = "untouched";
  // Both result pointers aim at one local buffer. After every refused call they must still aim
  // there, and the buffer must still read "untouched", which shows no result pointer was written
  // or freed.
  char* text = untouched;
  char* second = untouched;
  // -7 is a value no call would write, so any write to number or running shows.
  int32_t number = -7;
  int running = -7;
  char program[] = "Inventory";
  // argv ends in nullptr like a real argument vector, with argc 1 counting only the program name.
  char* argv[] = {program, nullptr};
  const char* d = "Sample.cfg";

  ExpectEachNullRefused("pickstep_start_program", pickstep_start_program, {1, argv});
  ExpectEachNullRefused("pickstep_take_warnings", pickstep_take_warnings, {&text});
  ExpectEachNullRefused("pickstep_utf8_to_ansi", pickstep_utf8_to_ansi, {"a", &text});
  ExpectEachNullRefused("pickstep_ansi_to_utf8", pickstep_ansi_to_utf8, {"a", &text});
  ExpectEachNullRefused("pickstep_query", pickstep_query, {d, "k", &text});
  ExpectEachNullRefused("pickstep_set", pickstep_set, {d, "k", "v"});
  ExpectEachNullRefused("pickstep_remove_entry", pickstep_remove_entry, {d, "k"});
  ExpectEachNullRefused("pickstep_count_series", pickstep_count_series, {d, "Item", &number});
  ExpectEachNullRefused("pickstep_line_count", pickstep_line_count, {d, &number});
  ExpectEachNullRefused("pickstep_query_by_line_number", pickstep_query_by_line_number,
                        {d, 1, &text, &second});
  ExpectEachNullRefused("pickstep_create_databank", pickstep_create_databank, {d});
  ExpectEachNullRefused("pickstep_delete_databank", pickstep_delete_databank, {d});
  ExpectEachNullRefused("pickstep_find_entry", pickstep_find_entry, {d, "v", &text});
  ExpectEachNullRefused("pickstep_find_serial", pickstep_find_serial, {d, "Item", "v", &text});
  ExpectEachNullRefused("pickstep_find_serial_number", pickstep_find_serial_number,
                        {d, "Item", "v", &number});
  ExpectEachNullRefused("pickstep_append_serial", pickstep_append_serial, {d, "Item", "v"});
  ExpectEachNullRefused("pickstep_simple_add_serial", pickstep_simple_add_serial,
                        {d, "Item", "v", 1});
  ExpectEachNullRefused("pickstep_remove_serial", pickstep_remove_serial, {d, "Item", "v"});
  ExpectEachNullRefused("pickstep_remove_all_serials", pickstep_remove_all_serials, {d, "Item"});
  ExpectEachNullRefused("pickstep_write_entry", pickstep_write_entry, {"Q.ifc", "text"});
  ExpectEachNullRefused("pickstep_read_entry", pickstep_read_entry, {"Q.ifc", &text});
  ExpectEachNullRefused("pickstep_delete_top_entry", pickstep_delete_top_entry, {"Q.ifc"});
  // Only the texts array and the count are pointers here. The size_t 1 is not nulled.
  char** texts = nullptr;
  size_t taken = 0;
  ExpectEachNullRefused("pickstep_take_entries", pickstep_take_entries,
                        {"Q.ifc", size_t{1}, &texts, &taken});
  ExpectEachNullRefused("pickstep_take_all_entries", pickstep_take_all_entries,
                        {"Q.ifc", &texts, &taken});
  ExpectEachNullRefused("pickstep_register_application", pickstep_register_application, {"A"});
  ExpectEachNullRefused("pickstep_unregister_application", pickstep_unregister_application, {"A"});
  ExpectEachNullRefused("pickstep_is_running", pickstep_is_running, {"A", &running});
  ExpectEachNullRefused("pickstep_set_app_info", pickstep_set_app_info, {"A", "Author", "v"});
  ExpectEachNullRefused("pickstep_get_app_info", pickstep_get_app_info, {"A", "Author", &text});
  ExpectEachNullRefused("pickstep_set_launch_command", pickstep_set_launch_command, {"x"});
  ExpectEachNullRefused("pickstep_command_line", pickstep_command_line, {&text});
  ExpectEachNullRefused("pickstep_set_command_line", pickstep_set_command_line, {"x"});
  ExpectEachNullRefused("pickstep_program_directory", pickstep_program_directory, {&text});
  ExpectEachNullRefused("pickstep_set_program_directory", pickstep_set_program_directory, {"x"});
  ExpectEachNullRefused("pickstep_environment", pickstep_environment, {"TALV", &text});
  ExpectEachNullRefused("pickstep_file_exists", pickstep_file_exists, {d, &running});
  ExpectEachNullRefused("pickstep_full_path", pickstep_full_path, {d, &text});
  char** lines = nullptr;
  ExpectEachNullRefused("pickstep_read_lines", pickstep_read_lines, {d, &lines, &number});
  ExpectEachNullRefused("pickstep_write_text_file", pickstep_write_text_file, {d, "a"});
  float seconds = -7;
  double since = -7;
  ExpectEachNullRefused("pickstep_seconds_since_midnight", pickstep_seconds_since_midnight,
                        {&seconds});
  ExpectEachNullRefused("pickstep_seconds_since", pickstep_seconds_since, {0.0f, &since});
  ExpectEachNullRefused("pickstep_trim", pickstep_trim, {" a ", &text});
  ExpectEachNullRefused("pickstep_upper", pickstep_upper, {"a", &text});
  ExpectEachNullRefused("pickstep_same_key", pickstep_same_key, {"a", "A", &running});
  ExpectEachNullRefused("pickstep_escape_malformed_utf8", pickstep_escape_malformed_utf8,
                        {"a", &text});
  ExpectEachNullRefused("pickstep_resolve_databank_path", pickstep_resolve_databank_path,
                        {d, &text});
  ExpectEachNullRefused("pickstep_key_of_line", pickstep_key_of_line, {"a=b", &text});
  ExpectEachNullRefused("pickstep_value_of_line", pickstep_value_of_line, {"a=b", &text});
  ExpectEachNullRefused("pickstep_forget_cached", pickstep_forget_cached, {d});
  ExpectEachNullRefused("pickstep_allocate_swap", pickstep_allocate_swap, {d, &text});
  ExpectEachNullRefused("pickstep_free_numbered_name", pickstep_free_numbered_name,
                        {"C:\\", &text});
  ExpectEachNullRefused("pickstep_number_after_letters", pickstep_number_after_letters,
                        {"Text12", &number});
  ExpectEachNullRefused("pickstep_resolve_interface_path", pickstep_resolve_interface_path,
                        {"Q.ifc", &text});
  ExpectEachNullRefused("pickstep_interface_swap_name", pickstep_interface_swap_name,
                        {"Q.ifc", &text});
  ExpectEachNullRefused("pickstep_prepend_source", pickstep_prepend_source, {"1", "b", &text});
  ExpectEachNullRefused("pickstep_strip_entry_text", pickstep_strip_entry_text, {"t", &text});
  ExpectEachNullRefused("pickstep_parse_source", pickstep_parse_source, {"t", &text, &second});
  ExpectEachNullRefused("pickstep_write_log", pickstep_write_log, {"Own", "line"});
  ExpectEachNullRefused("pickstep_write_status_log", pickstep_write_status_log, {"line"});
  ExpectEachNullRefused("pickstep_get_local_id", pickstep_get_local_id, {&text});
  ExpectEachNullRefused("pickstep_get_pulse", pickstep_get_pulse, {&number});
  ExpectEachNullRefused("pickstep_get_run_time", pickstep_get_run_time, {"A", &text});
  ExpectEachNullRefused("pickstep_get_run_date", pickstep_get_run_date, {"A", &text});
  ExpectEachNullRefused("pickstep_get_run_path", pickstep_get_run_path, {"A", &text});
  ExpectEachNullRefused("pickstep_is_installed", pickstep_is_installed, {"A", &running});
  ExpectEachNullRefused("pickstep_run_application", pickstep_run_application, {"A", 1});
  ExpectEachNullRefused("pickstep_ensure_running", pickstep_ensure_running, {"A", 1});
  // Every field starts at 7, so a refused compaction that filled in a report would show.
  pickstep_compaction compaction = {7, 7, 7};
  ExpectEachNullRefused("pickstep_compact_status_databank", pickstep_compact_status_databank,
                        {&compaction});

  // An argument list is texts too: a NULL among them, or a negative count.
  char* holed[] = {program, nullptr, program};
  // argc 3 counts the null in the middle of the list, so it is refused as a null text among the
  // arguments.
  EXPECT_EQ(pickstep_start_program(3, holed), PICKSTEP_BAD_ARGUMENT);
  // A negative argc is refused with an exact message. That message replaced the one from the call
  // before it.
  EXPECT_EQ(pickstep_start_program(-1, argv), PICKSTEP_BAD_ARGUMENT);
  EXPECT_STREQ(pickstep_last_error(), "pickstep_start_program: the argument argc is negative");

  // These checks come after every refused call above, so a write by any one of them would show
  // here.
  EXPECT_EQ(text, untouched);
  EXPECT_EQ(second, untouched);
  EXPECT_STREQ(untouched, "untouched");
  EXPECT_EQ(number, -7);
  EXPECT_EQ(running, -7);
  EXPECT_EQ(lines, nullptr);
  EXPECT_EQ(seconds, -7);
  EXPECT_EQ(since, -7);
  EXPECT_EQ(compaction.before, 7u);
  // No refused call created a file, not even create_databank, write_entry or write_text_file,
  // whose whole purpose is to write one.
  EXPECT_EQ(Files(), std::vector<std::string>{});
}

TEST_F(CapiTest, AStoreFailureIsACodeAndAMessageNamingTheOperationAndThePath) {
  WriteDatabank("Sample.cfg", "Colour=Blue\r\n");
  // A FIFO, or on Windows a folder, stands where Pipe.cfg should be, so opening it as a databank
  // fails without any missing-path error.
  test::MakeNoRegularFile(Host("prog/Pipe.cfg"));
  // Each case is a std::function, so it may be a plain call or a block that also checks that its
  // output argument stayed unchanged.
  struct Case {
    const char* what;
    std::function<int()> call;
    int code;
    const char* operation;  // the message begins with it
    std::string path;       // and names this path
  } cases[] = {
      {"a databank in a folder that does not exist",
       [] { return pickstep_set("C:\\No such folder\\Sample.cfg", "Colour", "Red"); },
       PICKSTEP_NOT_FOUND, "Set: ", "C:\\No such folder\\Sample.cfg"},
      {"a key holding a line feed", [] { return pickstep_set("Sample.cfg", "Col\nour", "Red"); },
       PICKSTEP_BAD_ARGUMENT, "Set: ", ProgramDir() + "\\Sample.cfg"},
      {"a key holding \"=\"", [] { return pickstep_set("Sample.cfg", "a=b", "c"); },
       PICKSTEP_BAD_ARGUMENT, "Set: ", ProgramDir() + "\\Sample.cfg"},
      {"an application name holding \"=\"", [] { return pickstep_register_application("A=B"); },
       PICKSTEP_BAD_ARGUMENT, "RegisterApplication: ", "A=B"},
      {"a FIFO (on Windows a folder) where a databank is expected",
       [] { return pickstep_set("Pipe.cfg", "Colour", "Red"); }, PICKSTEP_FAILED,
       "Set: ", ProgramDir() + "\\Pipe.cfg"},
      {"the lines of a missing databank",
       [] {
         int32_t count = -7;
         // count starts at -7 and must keep that value, because a failed call writes no result.
         int code = pickstep_line_count("Missing.cfg", &count);
         EXPECT_EQ(count, -7);
         return code;
       },
       PICKSTEP_NOT_FOUND, "LineCount: ", ProgramDir() + "\\Missing.cfg"},
      {"the entry of a missing interface file",
       [] {
         char* text = nullptr;
         // The text stays null after the failure, so the caller has nothing to free.
         int code = pickstep_read_entry("Missing.ifc", &text);
         EXPECT_EQ(text, nullptr);
         return code;
       },
       PICKSTEP_NOT_FOUND, "ReadEntry: ", "Missing.ifc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The code is checked before the message is read, because the message is the last error of
    // this thread.
    EXPECT_EQ(c.call(), c.code);
    std::string message = pickstep_last_error();
    EXPECT_EQ(message.rfind(c.operation, 0), 0u) << message;
    EXPECT_NE(message.find(c.path), std::string::npos) << message;
    // For example, "Set: <action> [C:\No such folder\Sample.cfg]: <reason>" fits the pattern: a
    // capital-led operation word, an action, the path in brackets and a reason.
    EXPECT_TRUE(std::regex_match(message, kFailureShape)) << message;
  }
  // None of the failed calls changed the existing databank.
  EXPECT_EQ(ReadDatabank("Sample.cfg"), "Colour=Blue\r\n");
  EXPECT_FALSE(fs::is_regular_file(Host("prog/Pipe.cfg")));  // nor replaced by one
}

// A huge name makes no huge message: each part of it is cut to a bound.
TEST_F(CapiTest, AFailuresMessageIsBoundedWhateverTheNamesLength) {
  // The name is 1 << 20 bytes, that is 1,048,576, yet the message must stay under 4096 bytes.
  const std::string name(1 << 20, 'n');
  int32_t count = -1;
  EXPECT_NE(pickstep_line_count(name.c_str(), &count), PICKSTEP_OK);
  std::string message = pickstep_last_error();
  EXPECT_LT(message.size(), 4096u);
  EXPECT_EQ(message.rfind("LineCount: ", 0), 0u) << message;
  // Only the text " bytes)" is looked for, somewhere in the message; its exact form is not
  // checked.
  EXPECT_NE(message.find(" bytes)"), std::string::npos) << message;
}

TEST_F(CapiTest, TheLastErrorIsEachThreadsOwn) {
  ASSERT_EQ(pickstep_set("Sample.cfg", "Col\nour", "Red"), PICKSTEP_BAD_ARGUMENT);
  // The pointer is kept as well as a copy. At the end it must still hold the same text, so the
  // other thread's failure neither overwrote nor freed this thread's buffer.
  const char* mine = pickstep_last_error();
  const std::string before = mine;

  std::string otherAtStart, otherAfter;
  std::thread other([&] {
    // A thread that has made no call yet sees an empty last error.
    otherAtStart = pickstep_last_error();
    // A null databank gives a different message from the line-feed key, so the two errors can be
    // told apart.
    EXPECT_EQ(pickstep_set(nullptr, "k", "v"), PICKSTEP_BAD_ARGUMENT);
    otherAfter = pickstep_last_error();
  });
  other.join();

  EXPECT_EQ(otherAtStart, "");
  EXPECT_NE(otherAfter, "");
  EXPECT_NE(otherAfter, before);
  EXPECT_EQ(std::string(mine), before);  // neither changed nor moved
}

TEST_F(CapiTest, ATextHoldingANulByteIsRefusedRatherThanCutShort) {
  // The length 14 is given because the literal holds a NUL. Without it the std::string would stop
  // at "Colour=Bl".
  WriteDatabank("Odd.cfg", std::string("Colour=Bl\0ue\r\n", 14));
  char untouched[] = "untouched";
  char* value = untouched;
  // A C string ends at its first NUL, so handing back "Bl" would silently drop "ue". The call
  // fails instead and leaves the pointer as it was.
  EXPECT_EQ(pickstep_query("Odd.cfg", "Colour", &value), PICKSTEP_FAILED);
  EXPECT_EQ(value, untouched);
  EXPECT_NE(std::string(pickstep_last_error()).find("NUL"), std::string::npos)
      << pickstep_last_error();

  // The key, given first, is taken back when the value cannot follow it.
  char* key = untouched;
  EXPECT_EQ(pickstep_query_by_line_number("Odd.cfg", 1, &key, &value), PICKSTEP_FAILED);
  EXPECT_EQ(key, untouched);
  EXPECT_EQ(value, untouched);
}

TEST_F(CapiTest, SerialListsWorkThroughC) {
  ASSERT_EQ(pickstep_append_serial("Orders.cfg", "Item", "Apples"), PICKSTEP_OK);
  ASSERT_EQ(pickstep_append_serial("Orders.cfg", "Item", "Pears"), PICKSTEP_OK);
  // The number 3 puts the value at Item3, right after the two appended items.
  ASSERT_EQ(pickstep_simple_add_serial("Orders.cfg", "Item", "Plums", 3), PICKSTEP_OK);
  EXPECT_EQ(ReadDatabank("Orders.cfg"), "Item1=Apples\r\nItem2=Pears\r\nItem3=Plums\r\n");
  // The count is one more than the items held: 4 for three items, 3 after one is removed, 1 when
  // none are left.
  EXPECT_EQ(Count("Orders.cfg", "Item"), 4);

  char* key = nullptr;
  // "pears" in lower case finds Item2, so value matching ignores case.
  ASSERT_EQ(pickstep_find_serial("Orders.cfg", "Item", "pears", &key), PICKSTEP_OK);
  EXPECT_EQ(Take(key), "Item2");
  // "lum" finds Item3, whose value is "Plums", so find_entry matches part of a value.
  ASSERT_EQ(pickstep_find_entry("Orders.cfg", "lum", &key), PICKSTEP_OK);
  EXPECT_EQ(Take(key), "Item3");
  int32_t number = -1;
  ASSERT_EQ(pickstep_find_serial_number("Orders.cfg", "Item", "Pears", &number), PICKSTEP_OK);
  EXPECT_EQ(number, 2);

  ASSERT_EQ(pickstep_remove_serial("Orders.cfg", "Item", "Apples"), PICKSTEP_OK);
  // After Apples goes, Item1 holds Plums. The last item fills the empty slot instead of the others
  // moving up, and Pears stays at Item2.
  EXPECT_EQ(Query("Orders.cfg", "Item1"), "Plums");
  EXPECT_EQ(Count("Orders.cfg", "Item"), 3);
  ASSERT_EQ(pickstep_remove_all_serials("Orders.cfg", "Item"), PICKSTEP_OK);
  EXPECT_EQ(Count("Orders.cfg", "Item"), 1);
}

TEST_F(CapiTest, LinesWorkThroughC) {
  // The key and value are trimmed when read, so "Colour = Blue " gives "Colour" and "Blue".
  WriteDatabank("Sample.cfg", "Colour = Blue \r\nno equals sign\r\nSize=12\r\n");
  int32_t count = -1;
  ASSERT_EQ(pickstep_line_count("Sample.cfg", &count), PICKSTEP_OK);
  EXPECT_EQ(count, 3);

  struct Case {
    int32_t number;
    const char *key, *value;
  } cases[] = {{1, "Colour", "Blue"}, {2, "", ""}, {3, "Size", "12"}, {4, "", ""}, {0, "", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    char *key = nullptr, *value = nullptr;
    ASSERT_EQ(pickstep_query_by_line_number("Sample.cfg", c.number, &key, &value), PICKSTEP_OK);
    EXPECT_EQ(Take(key), c.key);
    EXPECT_EQ(Take(value), c.value);
  }

  // The lower-case key removes the "Colour" line. The line without "=" and the Size line stay
  // exactly as they were.
  ASSERT_EQ(pickstep_remove_entry("Sample.cfg", "colour"), PICKSTEP_OK);
  EXPECT_EQ(ReadDatabank("Sample.cfg"), "no equals sign\r\nSize=12\r\n");
}

TEST_F(CapiTest, ADatabanksLifeStateWorksThroughC) {
  ASSERT_EQ(pickstep_create_databank("Life.cfg"), PICKSTEP_OK) << pickstep_last_error();
  // Creating a databank writes marker entries: INTERNAL FLAG=EXISTS! and a non-empty TDS value.
  EXPECT_EQ(Query("Life.cfg", "INTERNAL FLAG"), "EXISTS!");
  EXPECT_NE(Query("Life.cfg", "TDS"), "");
  ASSERT_EQ(pickstep_delete_databank("Life.cfg"), PICKSTEP_OK);
  EXPECT_FALSE(HostFileExists("prog/Life.cfg"));

  // With "Unreal delete=YES" the file is kept, and deleting only sets its flag to DELETED!.
  WriteDatabank("Kept.cfg", "Unreal delete=YES\r\nINTERNAL FLAG=EXISTS!\r\n");
  ASSERT_EQ(pickstep_delete_databank("Kept.cfg"), PICKSTEP_OK);
  EXPECT_EQ(Query("Kept.cfg", "INTERNAL FLAG"), "DELETED!");
}

TEST_F(CapiTest, InterfaceEntriesWorkThroughC) {
  ASSERT_EQ(pickstep_write_entry("Orders.ifc", "Apples=3"), PICKSTEP_OK) << pickstep_last_error();
  ASSERT_EQ(pickstep_write_entry("Orders.ifc", "Pears=5"), PICKSTEP_OK);
  // Each entry goes into the file after a header line starting with "---". Only that start is
  // checked, because the rest of the header holds a time stamp.
  EXPECT_EQ(ReadDatabank("Orders.ifc").rfind("---", 0), 0u);
  char* entry = nullptr;
  ASSERT_EQ(pickstep_read_entry("Orders.ifc", &entry), PICKSTEP_OK);
  // The entries come back oldest first, each with CRLF appended.
  EXPECT_EQ(Take(entry), "Apples=3\r\n");
  ASSERT_EQ(pickstep_delete_top_entry("Orders.ifc"), PICKSTEP_OK);
  ASSERT_EQ(pickstep_read_entry("Orders.ifc", &entry), PICKSTEP_OK);
  EXPECT_EQ(Take(entry), "Pears=5\r\n");
}

TEST_F(CapiTest, EntriesAreTakenSeveralAtOnceThroughC) {
  for (const char* text : {"Apples=3", "Pears=5", "Plums=7"})
    ASSERT_EQ(pickstep_write_entry("Orders.ifc", text), PICKSTEP_OK) << pickstep_last_error();
  char** entries = nullptr;
  size_t taken = 0;
  // Asking for 2 of 3 entries gives exactly 2, in the order they were written.
  ASSERT_EQ(pickstep_take_entries("Orders.ifc", 2, &entries, &taken), PICKSTEP_OK);
  ASSERT_EQ(taken, 2u);
  EXPECT_STREQ(entries[0], "Apples=3\r\n");
  EXPECT_STREQ(entries[1], "Pears=5\r\n");
  // The count is passed back so each text and then the array can be released.
  pickstep_free_entries(entries, taken);
  ASSERT_EQ(pickstep_take_all_entries("Orders.ifc", &entries, &taken), PICKSTEP_OK);
  ASSERT_EQ(taken, 1u);
  EXPECT_STREQ(entries[0], "Plums=7\r\n");
  pickstep_free_entries(entries, taken);
  ASSERT_EQ(pickstep_take_all_entries("Orders.ifc", &entries, &taken), PICKSTEP_OK);
  // An empty queue gives a count of 0 and a null array, so there is nothing to free.
  EXPECT_EQ(taken, 0u);
  EXPECT_EQ(entries, nullptr);
  // A text that C cannot carry is refused, and every entry stays in the file.
  const std::string queue = "--- e\r\nA\r\n--- e\r\nB" + std::string(1, '\0') + "\r\n";
  WriteDatabank("Orders.ifc", queue);
  // The NUL in the second entry fails the whole call. The first entry is not taken either, though
  // it could have been carried, and the file is byte for byte as before.
  EXPECT_EQ(pickstep_take_all_entries("Orders.ifc", &entries, &taken), PICKSTEP_FAILED);
  EXPECT_EQ(ReadDatabank("Orders.ifc"), queue);
}

TEST_F(CapiTest, TheRegistryWorksThroughC) {
  char name[] = "/opt/inventory/Inventory";
  char first[] = "--quiet";
  char* argv[] = {name, first, nullptr};
  // argc 2 counts the program name. The command line kept is only what follows it: "--quiet".
  ASSERT_EQ(pickstep_start_program(2, argv), PICKSTEP_OK);
  EXPECT_EQ(pickstep::CommandLine(), "--quiet");

  int running = -1;
  ASSERT_EQ(pickstep_register_application("Inventory"), PICKSTEP_OK) << pickstep_last_error();
  ASSERT_EQ(pickstep_is_running("Inventory", &running), PICKSTEP_OK);
  // The running flag comes back as an int, 1 while registered and 0 after unregistering.
  EXPECT_EQ(running, 1);
  ASSERT_EQ(pickstep_set_app_info("Inventory", "Author", "Quellbrook"), PICKSTEP_OK);
  char* author = nullptr;
  ASSERT_EQ(pickstep_get_app_info("Inventory", "Author", &author), PICKSTEP_OK);
  EXPECT_EQ(Take(author), "Quellbrook");
  ASSERT_EQ(pickstep_unregister_application("Inventory"), PICKSTEP_OK);
  ASSERT_EQ(pickstep_is_running("Inventory", &running), PICKSTEP_OK);
  EXPECT_EQ(running, 0);
}

TEST_F(CapiTest, LoggingAndItsWarningsWorkThroughC) {
  ASSERT_EQ(pickstep_set_logging(1), PICKSTEP_OK);
  ASSERT_EQ(pickstep_set("Sample.cfg", "Colour", "Blue"), PICKSTEP_OK);
  // With logging on, a set writes a line naming the databank into Database_IO.log in the program
  // folder.
  EXPECT_NE(ReadHostFile("prog/Database_IO.log").find("Sample.cfg"), std::string::npos);
  char* warnings = nullptr;
  ASSERT_EQ(pickstep_take_warnings(&warnings), PICKSTEP_OK);
  // No warnings so far gives an empty text, which is still the caller's to free.
  EXPECT_EQ(Take(warnings), "");

  // A log line that cannot be written is a warning, never a failure.
  fs::remove(Host("prog/Database_IO.log"));
  // A folder with the log's name makes the log write fail while the set itself succeeds.
  fs::create_directory(Host("prog/Database_IO.log"));
  ASSERT_EQ(pickstep_set("Sample.cfg", "Colour", "Red"), PICKSTEP_OK) << pickstep_last_error();
  ASSERT_EQ(pickstep_take_warnings(&warnings), PICKSTEP_OK);
  std::string taken = Take(warnings);
  EXPECT_NE(taken.find("Database_IO.log"), std::string::npos) << taken;
  // Each warning taken ends in a newline.
  EXPECT_EQ(taken.back(), '\n');
  // Taking the warnings empties them, so a second take gives "".
  ASSERT_EQ(pickstep_take_warnings(&warnings), PICKSTEP_OK);
  EXPECT_EQ(Take(warnings), "");

  ASSERT_EQ(pickstep_set_logging(0), PICKSTEP_OK);
  fs::remove(Host("prog/Database_IO.log"));
  ASSERT_EQ(pickstep_set("Sample.cfg", "Colour", "Green"), PICKSTEP_OK);
  // With logging off, the set makes no new log file.
  EXPECT_FALSE(HostFileExists("prog/Database_IO.log"));
}

TEST_F(CapiTest, TheRestOfTheStoreWorksThroughC) {
  char* text = nullptr;
  ASSERT_EQ(pickstep_resolve_databank_path("Sample.cfg", &text), PICKSTEP_OK);
  EXPECT_EQ(Take(text), ProgramDir() + "\\Sample.cfg");
  // The line is split at its first "=" and both sides are trimmed, so " Colour = Blue = Green "
  // gives "Colour" and "Blue = Green".
  ASSERT_EQ(pickstep_key_of_line(" Colour = Blue = Green ", &text), PICKSTEP_OK);
  EXPECT_EQ(Take(text), "Colour");
  ASSERT_EQ(pickstep_value_of_line(" Colour = Blue = Green ", &text), PICKSTEP_OK);
  EXPECT_EQ(Take(text), "Blue = Green");
  // A line without "=" has no key and is refused as a bad argument.
  EXPECT_EQ(pickstep_key_of_line("no equals sign", &text), PICKSTEP_BAD_ARGUMENT);
  int32_t number = -1;
  // The digits after the letters, "12" in "Text12", are read as the number 12.
  ASSERT_EQ(pickstep_number_after_letters("Text12", &number), PICKSTEP_OK);
  EXPECT_EQ(number, 12);
  ASSERT_EQ(pickstep_trim("  a b  ", &text), PICKSTEP_OK);
  EXPECT_EQ(Take(text), "a b");
  // The literal is split before "e" because C++ would otherwise read "\xdfe" as one hex escape.
  // The byte \xf6 must come back as \xd6, and \xdf must stay as it is.
  ASSERT_EQ(pickstep_upper("gr\xf6\xdf"
                           "e",
                           &text),
            PICKSTEP_OK);
  EXPECT_EQ(Take(text),
            "GR\xd6\xdf"
            "E");
  int same = -1;
  // Keys compare equal regardless of case and surrounding spaces, and the result comes back as 1.
  ASSERT_EQ(pickstep_same_key(" colour", "COLOUR ", &same), PICKSTEP_OK);
  EXPECT_EQ(same, 1);
  // The byte 0xFF, not valid UTF-8, is replaced by the four characters "\xFF", and the valid "a"
  // is kept.
  ASSERT_EQ(pickstep_escape_malformed_utf8("a\xff", &text), PICKSTEP_OK);
  EXPECT_EQ(Take(text), "a\\xFF");

  // After a write behind the store's back, the caches are emptied.
  ASSERT_EQ(pickstep_set("Sample.cfg", "Colour", "Blue"), PICKSTEP_OK);
  // Init, clearing the caches and forgetting a key each succeed, and the next query reads Blue
  // again from the file.
  ASSERT_EQ(pickstep_init_databank_access(), PICKSTEP_OK);
  ASSERT_EQ(pickstep_clear_caches(), PICKSTEP_OK);
  ASSERT_EQ(pickstep_forget_cached("Colour"), PICKSTEP_OK);
  EXPECT_EQ(Query("Sample.cfg", "Colour"), "Blue");

  int exists = -1;
  // file_exists takes a full Windows-form path, not a databank name.
  ASSERT_EQ(pickstep_file_exists((ProgramDir() + "\\Sample.cfg").c_str(), &exists), PICKSTEP_OK);
  EXPECT_EQ(exists, 1);
  char** lines = nullptr;
  int32_t count = -1;
  // The line comes back without its CRLF, and one line gives a count of 1.
  ASSERT_EQ(pickstep_read_lines((ProgramDir() + "\\Sample.cfg").c_str(), &lines, &count),
            PICKSTEP_OK);
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(lines[0], "Colour=Blue");
  pickstep_free_lines(lines, count);
  // A missing file gives PICKSTEP_NOT_FOUND, not a general failure.
  EXPECT_EQ(pickstep_read_lines((ProgramDir() + "\\Missing.txt").c_str(), &lines, &count),
            PICKSTEP_NOT_FOUND);
  const std::string written = ProgramDir() + "\\Written.txt";
  // The text is written with LF line ends and read back as two lines, so LF alone also splits
  // lines.
  ASSERT_EQ(pickstep_write_text_file(written.c_str(), "one\ntwo\n"), PICKSTEP_OK);
  ASSERT_EQ(pickstep_read_lines(written.c_str(), &lines, &count), PICKSTEP_OK);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(lines[1], "two");
  pickstep_free_lines(lines, count);
}

TEST_F(CapiTest, TheProgramAndItsLogsWorkThroughC) {
  char* text = nullptr;
  ASSERT_EQ(pickstep_program_directory(&text), PICKSTEP_OK);
  EXPECT_EQ(Take(text), ProgramDir());
  ASSERT_EQ(pickstep_set_command_line("Other.txt"), PICKSTEP_OK);
  ASSERT_EQ(pickstep_command_line(&text), PICKSTEP_OK);
  EXPECT_EQ(Take(text), "Other.txt");
  ASSERT_EQ(pickstep_environment("TALV_PROGRAM_DIR", &text), PICKSTEP_OK);
  // Only a non-empty value is checked, since the value depends on the test machine.
  EXPECT_NE(Take(text), "");
  ASSERT_EQ(pickstep_check_host(), PICKSTEP_OK);
  float midnight = -1;
  double since = -1;
  // The float from seconds_since_midnight is passed straight to seconds_since. Only a result of
  // zero or more is checked, because the exact gap depends on the clock.
  ASSERT_EQ(pickstep_seconds_since_midnight(&midnight), PICKSTEP_OK);
  ASSERT_EQ(pickstep_sleep_seconds(0.01), PICKSTEP_OK);
  ASSERT_EQ(pickstep_seconds_since(midnight, &since), PICKSTEP_OK);
  EXPECT_GE(since, 0.0);

  ASSERT_EQ(pickstep_reset_databank_log(), PICKSTEP_OK);
  ASSERT_EQ(pickstep_reset_interface_log(), PICKSTEP_OK);
  ASSERT_EQ(pickstep_reset_status_log(), PICKSTEP_OK);
  // Once the status log is reset, the written line appears in STATUS.log in the program folder.
  ASSERT_EQ(pickstep_write_status_log("from C"), PICKSTEP_OK);
  EXPECT_NE(ReadHostFile("prog/STATUS.log").find("from C"), std::string::npos);
  // write_log takes a log file name of its own and writes the line there.
  ASSERT_EQ(pickstep_write_log("Own.log", "mine"), PICKSTEP_OK);
  EXPECT_NE(ReadHostFile("prog/Own.log").find("mine"), std::string::npos);
  // Logging is turned off again after the log checks.
  ASSERT_EQ(pickstep_set_logging(0), PICKSTEP_OK);
}

TEST_F(CapiTest, EntryTextsWorkThroughC) {
  char* text = nullptr;
  ASSERT_EQ(pickstep_prepend_source("5.6.7.8", "Apples=3", &text), PICKSTEP_OK);
  const std::string entry = Take(text);
  // The source is put before the body as a line "SET SOURCE = <source>" followed by CRLF.
  EXPECT_EQ(entry, "SET SOURCE = 5.6.7.8\r\nApples=3");
  // The entry is wrapped in CRLF and stripping gives back the bare entry unchanged.
  ASSERT_EQ(pickstep_strip_entry_text(("\r\n" + entry + "\r\n").c_str(), &text), PICKSTEP_OK);
  EXPECT_EQ(Take(text), entry);
  char *source = nullptr, *body = nullptr;
  // Parsing splits the entry back into its source and its body.
  ASSERT_EQ(pickstep_parse_source(entry.c_str(), &source, &body), PICKSTEP_OK);
  EXPECT_EQ(Take(source), "5.6.7.8");
  EXPECT_EQ(Take(body), "Apples=3");
  ASSERT_EQ(pickstep_init_interface_access(), PICKSTEP_OK);
  ASSERT_EQ(pickstep_resolve_interface_path("Orders.ifc", &text), PICKSTEP_OK);
  // A plain interface name is placed under ProgramDir with a backslash.
  EXPECT_EQ(Take(text), ProgramDir() + "\\Orders.ifc");
}

// A warning for the user reaches the C handler with its data; without one it
// is kept for pickstep_take_warnings, and nothing reaches standard error.
TEST_F(CapiTest, WarningsReachTheCHandlerOrAreKept) {
  std::string filler;
  // Each filler line is 40 to 42 bytes, so 1000 of them make the STATUS databank about 41 KB,
  // enough for status_init to warn about its size, as the kept warning shows.
  for (int i = 0; i < 1000; ++i)
    filler += "Filler" + std::to_string(i) + "=" + std::string(30, '0') + "\r\n";
  // The maintenance program's path names a folder that does not exist, so starting it fails.
  WriteHostFile("tmp/STATUS", "Vorrel path=C:\\No such\\Vorrel.EXE\r\n" + filler);
  struct Shown {
    std::vector<std::string> titles;
  } shown;
  // A lambda without captures converts to a C function pointer, and the data pointer carries the
  // Shown record back into the test.
  auto handler = [](const char* title, const char*, void* data) {
    static_cast<Shown*>(data)->titles.emplace_back(title);
  };
  ASSERT_EQ(pickstep_set_warning_handler(handler, &shown), PICKSTEP_OK);
  // Standard error is captured across both init calls, so neither may print anything.
  testing::internal::CaptureStderr();
  EXPECT_NE(pickstep_status_init(), PICKSTEP_OK);  // the maintenance program cannot start
  // The warning reaches the handler exactly once, with its title.
  EXPECT_EQ(shown.titles, std::vector<std::string>{"TALV STATUS subsystem"});

  // A null handler turns handling off, so later warnings are kept instead.
  ASSERT_EQ(pickstep_set_warning_handler(nullptr, nullptr), PICKSTEP_OK);
  EXPECT_NE(pickstep_status_init(), PICKSTEP_OK);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  char* warnings = nullptr;
  ASSERT_EQ(pickstep_take_warnings(&warnings), PICKSTEP_OK);
  // The kept warning starts with its title, then ": ", then the message.
  EXPECT_EQ(Take(warnings).rfind("TALV STATUS subsystem: The STATUS databank size", 0), 0u);
}

TEST_F(CapiTest, TextsConvertBetweenUtf8AndWindows1252BothWays) {
  const std::string utf8 =
      "Gr\xc3\xb6\xc3\x9f"
      "e \xe2\x82\xac 5";  // "Größe € 5"
  const std::string ansi =
      "Gr\xf6\xdf"
      "e \x80 5";
  char* converted = nullptr;
  // The conversion goes both ways and gives each text back exactly.
  ASSERT_EQ(pickstep_utf8_to_ansi(utf8.c_str(), &converted), PICKSTEP_OK);
  EXPECT_EQ(Take(converted), ansi);
  ASSERT_EQ(pickstep_ansi_to_utf8(ansi.c_str(), &converted), PICKSTEP_OK);
  EXPECT_EQ(Take(converted), utf8);

  // Made a "?", the character would make "日" and "本" one key.
  char untouched[] = "untouched";
  converted = untouched;
  // The failed conversion leaves the output pointer aimed at the local buffer, so nothing was
  // allocated.
  EXPECT_EQ(pickstep_utf8_to_ansi("Key \xe6\x97\xa5", &converted), PICKSTEP_FAILED);
  EXPECT_EQ(converted, untouched);
  std::string message = pickstep_last_error();
  // The message names the code point and the target encoding.
  EXPECT_NE(message.find("U+65E5"), std::string::npos) << message;
  EXPECT_NE(message.find("Windows-1252"), std::string::npos) << message;
}

TEST_F(CapiTest, TheVersionIsTheOneTheHeaderNames) {
  // The runtime version string equals the header's macro, which is MAJOR.MINOR.PATCH joined by
  // dots.
  EXPECT_STREQ(pickstep_version(), PICKSTEP_VERSION);
  EXPECT_EQ(std::string(PICKSTEP_VERSION), std::to_string(PICKSTEP_VERSION_MAJOR) + "." +
                                               std::to_string(PICKSTEP_VERSION_MINOR) + "." +
                                               std::to_string(PICKSTEP_VERSION_PATCH));
}

}  // namespace
