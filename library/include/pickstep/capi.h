/* The store from C, and so from any language that can call C (Python's
 * ctypes, for one): every call of the C++ library, under the name
 * pickstep_<call in lower case, words joined by "_">. The header is C89; the
 * manual pages pickstep(3), pickstep_databank(3), pickstep_series(3),
 * pickstep_entries(3), pickstep_registry(3) and pickstep_program(3) say
 * more of each call.
 *
 * Each call returns PICKSTEP_OK or an error code, and pickstep_last_error()
 * then tells what failed, in the same words as the C++ library's
 * pickstep::Failure. On any code but PICKSTEP_OK the call's result arguments
 * are left as they were and nothing was written: a write that fails has not
 * happened or has been undone. Texts are NUL-terminated Windows-1252 (see
 * pickstep_utf8_to_ansi); a text the library gives back is the caller's, to
 * release with pickstep_free. A stored text holding a NUL byte cannot be
 * given back whole, so such a call fails rather than cut it short.
 *
 *   char* colour = NULL;
 *   if (pickstep_set("Sample.cfg", "Colour", "Blue") != PICKSTEP_OK ||
 *       pickstep_query("Sample.cfg", "Colour", &colour) != PICKSTEP_OK)
 *     fprintf(stderr, "%s\n", pickstep_last_error());
 *   pickstep_free(colour);
 *
 * Left out on purpose: the pickstep::byref forms (a C text is the caller's
 * and constant; the results those calls leave in their arguments are given
 * back by pickstep_resolve_interface_path, pickstep_prepend_source and
 * pickstep_free_numbered_name), pickstep::OperationScope (a C failure is
 * named by the C call that met it), pickstep::FirstCharacterOutsideAnsi
 * (pickstep_utf8_to_ansi refuses such a text and names the character) and
 * pickstep::ReadLines's vector (pickstep_read_lines gives an array).
 */
#ifndef PICKSTEP_CAPI_H
#define PICKSTEP_CAPI_H

#include <stddef.h>
#include <stdint.h>

#include "pickstep/export.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  PICKSTEP_OK = 0,
  /* the store could not do the work (the disk failed, a file was refused, a
     wait gave up); nothing was written */
  PICKSTEP_FAILED = 1,
  /* an argument was NULL, or a text the store cannot use as given (a key or
     name holding "=", CR or LF); refused before anything was touched */
  PICKSTEP_BAD_ARGUMENT = 2,
  PICKSTEP_NO_MEMORY = 3,
  /* a file or folder the call needs does not exist: the databank that
     pickstep_line_count counts, the interface file pickstep_read_entry
     reads, the folder a databank is to be written in */
  PICKSTEP_NOT_FOUND = 4
};

/* ---- The interface itself ---- */

/* What the last call of this thread that did not return PICKSTEP_OK met:
 * "<function or operation>: <what>", at most a few KiB; "" when none has.
 * Valid until this thread's next call; never NULL, never to be freed. */
PICKSTEP_API const char* pickstep_last_error(void);
/* Releases a text that the library gave back; NULL is allowed. */
PICKSTEP_API void pickstep_free(char* text);
/* Releases an array of count texts from pickstep_read_lines; NULL is allowed. */
PICKSTEP_API void pickstep_free_lines(char** lines, int32_t count);
/* The library's version, "1.0.0" for one; static, never to be freed. */
PICKSTEP_API const char* pickstep_version(void);

/* ---- The program (pickstep_program(3)) ---- */

/* Records the program's name (the registry's path of it) and its arguments,
 * as pickstep::StartProgram; call first. argv[0] .. argv[argc-1] must not
 * be NULL. */
PICKSTEP_API int pickstep_start_program(int argc, char** argv);
/* The command line the registry records as what starts this program again,
 * instead of its executable: for a program an interpreter runs. "" returns
 * to the executable. */
PICKSTEP_API int pickstep_set_launch_command(const char* command);
/* Reads the drive root and the program's directory now; fails when they lie
 * in a home folder and the user has none. */
PICKSTEP_API int pickstep_check_host(void);
/* The program's arguments joined by single spaces, into *command_line. */
PICKSTEP_API int pickstep_command_line(char** command_line);
PICKSTEP_API int pickstep_set_command_line(const char* command_line);
/* The program's directory in Windows form, into *directory. */
PICKSTEP_API int pickstep_program_directory(char** directory);
/* Makes host_folder (a host path; "" for none) the program's directory. */
PICKSTEP_API int pickstep_set_program_directory(const char* host_folder);
/* An environment variable in the family's code page ("" when unset). */
PICKSTEP_API int pickstep_environment(const char* name, char** value);
/* *exists = 1 when a regular file is at path, else 0. */
PICKSTEP_API int pickstep_file_exists(const char* path, int* exists);
/* The path made full against the working folder, into *full. */
PICKSTEP_API int pickstep_full_path(const char* path, char** full);
/* The lines of a text file without their line ends: *lines an array of
 * *count texts, released with pickstep_free_lines. A FIFO, device or folder
 * is refused; a missing file is PICKSTEP_NOT_FOUND. */
PICKSTEP_API int pickstep_read_lines(const char* path, char*** lines, int32_t* count);
/* Writes a text file whole: a reader finds the former file or the whole new
 * one. A FIFO, device or folder there is refused and left as it is. */
PICKSTEP_API int pickstep_write_text_file(const char* path, const char* text);
/* The warnings kept since the last call, oldest first, one per line, each
 * ending "\n"; "" for none. At most the newest 1000 are kept, after a line
 * that counts the ones dropped. The library never writes to standard error: a
 * warning goes to the handler of pickstep_set_warning_handler when it is one
 * for the user, else it is kept here. */
PICKSTEP_API int pickstep_take_warnings(char** warnings);
/* Seconds since midnight, local time, as the log lines stamp them. */
PICKSTEP_API int pickstep_seconds_since_midnight(float* seconds);
/* Seconds since a reading of pickstep_seconds_since_midnight. */
PICKSTEP_API int pickstep_seconds_since(float start, double* seconds);
PICKSTEP_API int pickstep_sleep_seconds(double seconds);

/* ---- Texts (pickstep(3)) ---- */

/* UTF-8 to Windows-1252; fails, naming the character, on a text that
 * Windows-1252 cannot hold (made a "?", it would make two keys one). The
 * bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D stand for U+0081 and so on. */
PICKSTEP_API int pickstep_utf8_to_ansi(const char* utf8, char** ansi);
PICKSTEP_API int pickstep_ansi_to_utf8(const char* ansi, char** utf8);
/* The text without spaces (code 32) at both ends. */
PICKSTEP_API int pickstep_trim(const char* text, char** trimmed);
/* The text in capitals of Windows-1252. */
PICKSTEP_API int pickstep_upper(const char* text, char** upper);
/* *same = 1 when the two keys name one entry (trimmed, in capitals). */
PICKSTEP_API int pickstep_same_key(const char* a, const char* b, int* same);
/* The text as well-formed UTF-8, each stray byte written as "\xHH". */
PICKSTEP_API int pickstep_escape_malformed_utf8(const char* text, char** escaped);

/* ---- Databanks (pickstep_databank(3)) ---- */

/* The value of the key, trimmed; "" when the key or the databank is
 * missing. A folder where the databank should be is refused. */
PICKSTEP_API int pickstep_query(const char* databank, const char* key, char** value);
/* Writes a value; "" removes the key. A key holding "=", CR or LF, or a value
 * holding CR or LF, is PICKSTEP_BAD_ARGUMENT: no reader could find it. */
PICKSTEP_API int pickstep_set(const char* databank, const char* key, const char* value);
PICKSTEP_API int pickstep_remove_entry(const char* databank, const char* key);
/* The first number n from 1 for which prefix n has no value. */
PICKSTEP_API int pickstep_count_series(const char* databank, const char* prefix, int32_t* count);
/* The number of lines; a missing databank is PICKSTEP_NOT_FOUND. */
PICKSTEP_API int pickstep_line_count(const char* databank, int32_t* count);
/* The key and value of line number (from 1); "" and "" when there is none.
 * Both are the caller's, or on failure neither is touched. */
PICKSTEP_API int pickstep_query_by_line_number(const char* databank, int32_t number, char** key,
                                               char** value);
PICKSTEP_API int pickstep_create_databank(const char* databank);
PICKSTEP_API int pickstep_delete_databank(const char* databank);

/* ---- How the store finds its files (pickstep_databank(3)) ---- */

PICKSTEP_API int pickstep_init_databank_access(void);
/* The path a databank name stands for, into *path. */
PICKSTEP_API int pickstep_resolve_databank_path(const char* name, char** path);
/* The key of a line (a line without "=" is PICKSTEP_BAD_ARGUMENT). */
PICKSTEP_API int pickstep_key_of_line(const char* line, char** key);
PICKSTEP_API int pickstep_value_of_line(const char* line, char** value);
/* Empty the store's caches: all, or one databank's or one key's entries. */
PICKSTEP_API int pickstep_clear_caches(void);
PICKSTEP_API int pickstep_forget_cached(const char* databank_or_key);
/* The swap file path for a program's own rewrite of a databank. */
PICKSTEP_API int pickstep_allocate_swap(const char* databank, char** swap);
/* The first of directory\1, directory\2, ... under which no file exists. */
PICKSTEP_API int pickstep_free_numbered_name(const char* directory, char** name);
/* The number after a text's leading letters ("Text12" gives 12), else 0. */
PICKSTEP_API int pickstep_number_after_letters(const char* text, int32_t* number);

/* ---- Serial lists (pickstep_series(3)) ---- */

/* The key of the last line whose value contains text; "" when none. */
PICKSTEP_API int pickstep_find_entry(const char* databank, const char* text, char** key);
PICKSTEP_API int pickstep_find_serial(const char* databank, const char* prefix, const char* value,
                                      char** key);
PICKSTEP_API int pickstep_find_serial_number(const char* databank, const char* prefix,
                                             const char* value, int32_t* number);
/* A prefix holding "=", CR or LF is PICKSTEP_BAD_ARGUMENT. */
PICKSTEP_API int pickstep_append_serial(const char* databank, const char* prefix,
                                        const char* value);
PICKSTEP_API int pickstep_simple_add_serial(const char* databank, const char* prefix,
                                            const char* value, int32_t number);
PICKSTEP_API int pickstep_remove_serial(const char* databank, const char* prefix,
                                        const char* value);
PICKSTEP_API int pickstep_remove_all_serials(const char* databank, const char* prefix);

/* ---- Interface files (pickstep_entries(3)) ---- */

PICKSTEP_API int pickstep_init_interface_access(void);
PICKSTEP_API int pickstep_resolve_interface_path(const char* name, char** path);
PICKSTEP_API int pickstep_interface_swap_name(const char* name, char** swap);
/* Appends an entry; a failed write leaves no file that was not there. */
PICKSTEP_API int pickstep_write_entry(const char* name, const char* text);
/* The first entry's lines, CR LF each; a missing file is PICKSTEP_NOT_FOUND. */
PICKSTEP_API int pickstep_read_entry(const char* name, char** text);
PICKSTEP_API int pickstep_delete_top_entry(const char* name);
/* "SET SOURCE = " source CR LF body; "" or "0.0.0.0" is the local ID. */
PICKSTEP_API int pickstep_prepend_source(const char* source, const char* body, char** text);
PICKSTEP_API int pickstep_strip_entry_text(const char* text, char** stripped);
/* The source and body of an entry text; both the caller's, or neither. */
PICKSTEP_API int pickstep_parse_source(const char* text, char** source, char** body);
/* Reads and removes the first count entries in one rewrite of the file (all
 * of them with pickstep_take_all_entries): *entries becomes an array of
 * *taken texts, the caller's, to release with pickstep_free_entries (NULL
 * when none). On failure every entry stays in the file. */
PICKSTEP_API int pickstep_take_entries(const char* name, size_t count, char*** entries,
                                       size_t* taken);
PICKSTEP_API int pickstep_take_all_entries(const char* name, char*** entries, size_t* taken);
/* Releases an array of texts that the library gave back and its texts. */
PICKSTEP_API void pickstep_free_entries(char** entries, size_t count);

/* ---- Logs (pickstep_program(3)) ---- */

PICKSTEP_API int pickstep_set_logging(int on);
PICKSTEP_API int pickstep_reset_databank_log(void);
PICKSTEP_API int pickstep_reset_interface_log(void);
PICKSTEP_API int pickstep_reset_status_log(void);
/* Appends a stamped line to the named log (a failure is returned). */
PICKSTEP_API int pickstep_write_log(const char* name, const char* message);
PICKSTEP_API int pickstep_write_status_log(const char* message);

/* ---- The STATUS registry (pickstep_registry(3)) ---- */

PICKSTEP_API int pickstep_status_init(void);
PICKSTEP_API int pickstep_locate_status_databank(void);
/* An application name holding "=", CR or LF is PICKSTEP_BAD_ARGUMENT, as is
 * an information name holding them: the registry could not read it back. */
PICKSTEP_API int pickstep_register_application(const char* app);
PICKSTEP_API int pickstep_unregister_application(const char* app);
PICKSTEP_API int pickstep_set_app_info(const char* app, const char* info, const char* value);
PICKSTEP_API int pickstep_get_app_info(const char* app, const char* info, char** value);
PICKSTEP_API int pickstep_get_local_id(char** id);
PICKSTEP_API int pickstep_get_pulse(int32_t* pulse);
PICKSTEP_API int pickstep_get_run_time(const char* app, char** time);
PICKSTEP_API int pickstep_get_run_date(const char* app, char** date);
PICKSTEP_API int pickstep_get_run_path(const char* app, char** path);
/* *installed, *running = 1 or 0. */
PICKSTEP_API int pickstep_is_installed(const char* app, int* installed);
PICKSTEP_API int pickstep_is_running(const char* app, int* running);
PICKSTEP_API int pickstep_run_application(const char* app, int32_t window_state);
PICKSTEP_API int pickstep_ensure_running(const char* app, int32_t window_state);

/* What pickstep_compact_status_databank did, in bytes. */
struct pickstep_compaction {
  uint64_t before;
  uint64_t after;
  int rebuilt; /* 0 when the file was compact already, or missing */
};
PICKSTEP_API int pickstep_compact_status_databank(struct pickstep_compaction* result);

/* Shows a warning for the user (a title and a text, Windows-1252); data is
 * what was given with the handler. It must not call the library. */
typedef void (*pickstep_warning_handler)(const char* title, const char* text, void* data);
/* handler NULL: warnings are kept for pickstep_take_warnings. */
PICKSTEP_API int pickstep_set_warning_handler(pickstep_warning_handler handler, void* data);
/* Called over and over while pickstep_ensure_running waits. */
typedef void (*pickstep_event_yield_handler)(void* data);
PICKSTEP_API int pickstep_set_event_yield_handler(pickstep_event_yield_handler handler, void* data);

#ifdef __cplusplus
}
#endif

#endif /* PICKSTEP_CAPI_H */
