/* The store from C, and so from any language that can call C (Python's
 * ctypes, for one). Each call returns PICKSTEP_OK or an error code, and
 * pickstep_last_error() then tells what failed, in the same words as the C++
 * library's pickstep::Failure. Texts are NUL-terminated Windows-1252 (see
 * pickstep_utf8_to_ansi); a text the library gives back is the caller's, to
 * release with pickstep_free. A stored text holding a NUL byte cannot be
 * given back whole, so such a call fails rather than cut it short.
 *
 *   char* colour = NULL;
 *   if (pickstep_set("Sample.cfg", "Colour", "Blue") != PICKSTEP_OK ||
 *       pickstep_query("Sample.cfg", "Colour", &colour) != PICKSTEP_OK)
 *     fprintf(stderr, "%s\n", pickstep_last_error());
 *   pickstep_free(colour);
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
  PICKSTEP_FAILED = 1,       /* the store could not do the work; nothing was written */
  PICKSTEP_BAD_ARGUMENT = 2, /* a text was NULL, or a result has nowhere to go */
  PICKSTEP_NO_MEMORY = 3
};

/* What the last call of this thread that did not return PICKSTEP_OK met;
 * "" when none has. Valid until this thread's next call. */
PICKSTEP_API const char* pickstep_last_error(void);
/* Releases a text that the library gave back; NULL is allowed. */
PICKSTEP_API void pickstep_free(char* text);
/* The library's version, "1.0.0" for one. */
PICKSTEP_API const char* pickstep_version(void);

/* As pickstep::StartProgram: the program's name and arguments. */
PICKSTEP_API int pickstep_start_program(int argc, char** argv);
PICKSTEP_API int pickstep_set_logging(int on);
/* The warnings gathered since the last call, one per line; "" for none. */
PICKSTEP_API int pickstep_take_warnings(char** warnings);
/* Fails, naming the character, on a text that Windows-1252 cannot hold. */
PICKSTEP_API int pickstep_utf8_to_ansi(const char* utf8, char** ansi);
PICKSTEP_API int pickstep_ansi_to_utf8(const char* ansi, char** utf8);

PICKSTEP_API int pickstep_query(const char* databank, const char* key, char** value);
PICKSTEP_API int pickstep_set(const char* databank, const char* key, const char* value);
PICKSTEP_API int pickstep_remove_entry(const char* databank, const char* key);
PICKSTEP_API int pickstep_count_series(const char* databank, const char* prefix, int32_t* count);
PICKSTEP_API int pickstep_line_count(const char* databank, int32_t* count);
PICKSTEP_API int pickstep_query_by_line_number(const char* databank, int32_t number, char** key,
                                               char** value);
PICKSTEP_API int pickstep_create_databank(const char* databank);
PICKSTEP_API int pickstep_delete_databank(const char* databank);

PICKSTEP_API int pickstep_find_entry(const char* databank, const char* text, char** key);
PICKSTEP_API int pickstep_find_serial(const char* databank, const char* prefix, const char* value,
                                      char** key);
PICKSTEP_API int pickstep_find_serial_number(const char* databank, const char* prefix,
                                             const char* value, int32_t* number);
PICKSTEP_API int pickstep_append_serial(const char* databank, const char* prefix,
                                        const char* value);
PICKSTEP_API int pickstep_simple_add_serial(const char* databank, const char* prefix,
                                            const char* value, int32_t number);
PICKSTEP_API int pickstep_remove_serial(const char* databank, const char* prefix,
                                        const char* value);
PICKSTEP_API int pickstep_remove_all_serials(const char* databank, const char* prefix);

PICKSTEP_API int pickstep_write_entry(const char* name, const char* text);
PICKSTEP_API int pickstep_read_entry(const char* name, char** text);
PICKSTEP_API int pickstep_delete_top_entry(const char* name);
/* As pickstep::TakeEntries: *entries becomes an array of *taken texts, the
 * caller's, to release with pickstep_free_entries (NULL when none). */
PICKSTEP_API int pickstep_take_entries(const char* name, size_t count, char*** entries,
                                       size_t* taken);
PICKSTEP_API int pickstep_take_all_entries(const char* name, char*** entries, size_t* taken);
/* Releases an array of texts that the library gave back and its texts. */
PICKSTEP_API void pickstep_free_entries(char** entries, size_t count);

PICKSTEP_API int pickstep_register_application(const char* app);
PICKSTEP_API int pickstep_unregister_application(const char* app);
PICKSTEP_API int pickstep_is_running(const char* app, int* running);
PICKSTEP_API int pickstep_set_app_info(const char* app, const char* info, const char* value);
PICKSTEP_API int pickstep_get_app_info(const char* app, const char* info, char** value);

#ifdef __cplusplus
}
#endif

#endif /* PICKSTEP_CAPI_H */
