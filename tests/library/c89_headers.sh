#!/usr/bin/env bash
# The C headers as a C89 program meets them: each compiles alone under
# gcc -std=c89 -pedantic with every warning an error, and a small program
# calls through them, so a C99 or C++ habit in them fails here first.
# Usage: c89_headers.sh SOURCE_INCLUDE_DIR BUILD_INCLUDE_DIR
set -euo pipefail
src=$1
built=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
flags=(-std=c89 -pedantic -Werror -Wall -Wextra -I"$src" -I"$built")
for header in pickstep/export.h pickstep/capi.h pickstep/version.h; do
  printf '#include "%s"\n#include "%s"\nint main(void) { return 0; }\n' "$header" "$header" \
    >"$scratch/alone.c"
  gcc "${flags[@]}" -c "$scratch/alone.c" -o "$scratch/alone.o" ||
    { echo "FAIL: $header is not C89 on its own (or not guarded against a second include)" >&2; exit 1; }
done
cat >"$scratch/calls.c" <<'C'
#include <stdio.h>
#include "pickstep/capi.h"
#include "pickstep/version.h"

static void show(const char* title, const char* text, void* data) {
  (void)data;
  printf("%s: %s\n", title, text);
}

int main(void) {
  char* value = NULL;
  struct pickstep_compaction done;
  int code = pickstep_set_warning_handler(show, NULL);
  if (code == PICKSTEP_OK) code = pickstep_query("Sample.cfg", "Colour", &value);
  if (code == PICKSTEP_OK) code = pickstep_compact_status_databank(&done);
  if (code != PICKSTEP_OK) fprintf(stderr, "%s\n", pickstep_last_error());
  pickstep_free(value);
  return code == PICKSTEP_NOT_FOUND ? 2 : 0;
}
C
gcc "${flags[@]}" -c "$scratch/calls.c" -o "$scratch/calls.o" ||
  { echo "FAIL: a C89 program cannot call through capi.h" >&2; exit 1; }
echo "c89 headers: clean"
