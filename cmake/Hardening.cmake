# Builds that hunt for memory and undefined-behaviour faults.
# PICKSTEP_SANITIZE instruments every target with AddressSanitizer and
# UndefinedBehaviorSanitizer (any compiler), so the whole test suite runs
# under them. PICKSTEP_BUILD_FUZZ adds the libFuzzer targets of fuzz/; it
# needs clang, and then instruments every target for coverage as well, so the
# fuzzers see into the libraries they drive. Both turn on the standard
# library's own bounds checks, which catch an index past a string's end that
# stays inside its allocation. Fuzzing builds also shrink the host layer's
# read and write blocks (platform/block_sizes.h).

option(PICKSTEP_SANITIZE "Instrument all targets with AddressSanitizer and UBSan" OFF)
option(PICKSTEP_BUILD_FUZZ "Build the libFuzzer targets (clang only)" OFF)

# What every sanitizer build adds to its -fsanitize: reports that stop the
# run with a whole stack, and the standard library's bounds checks.
set(PICKSTEP_SANITIZER_COMMON_FLAGS -fno-omit-frame-pointer -fno-sanitize-recover=undefined -g
                                    -D_GLIBCXX_ASSERTIONS)
set(PICKSTEP_SANITIZER_FLAGS -fsanitize=address,undefined ${PICKSTEP_SANITIZER_COMMON_FLAGS})

if(PICKSTEP_SANITIZE)
  add_compile_options(${PICKSTEP_SANITIZER_FLAGS})
  # Under ASan g++ loses track of std::function members inside std::regex
  # and warns of uninitialised use that cannot happen.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
  add_link_options(-fsanitize=address,undefined)
endif()

# Long fuzzing runs may leave AddressSanitizer out ("undefined"), which
# about doubles the executions per second. CI's runs keep both.
set(PICKSTEP_FUZZ_SANITIZERS "address,undefined" CACHE STRING
    "Sanitizers the fuzz targets are built with, besides the fuzzer's own")

set(PICKSTEP_FUZZ_ENABLED OFF)
if(PICKSTEP_BUILD_FUZZ)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(PICKSTEP_FUZZ_ENABLED ON)
    add_compile_options(-fsanitize=fuzzer-no-link,${PICKSTEP_FUZZ_SANITIZERS}
                        ${PICKSTEP_SANITIZER_COMMON_FLAGS})
    # Read and write blocks 32 times smaller: inputs of a few KiB then reach
    # every block boundary, and each execution stays short.
    add_compile_definitions(PICKSTEP_BLOCK_SHIFT=5)
    add_link_options(-fsanitize=${PICKSTEP_FUZZ_SANITIZERS})
  else()
    message(WARNING "PICKSTEP_BUILD_FUZZ needs clang (CXX=clang++-14); no fuzz targets are built")
  endif()
endif()
