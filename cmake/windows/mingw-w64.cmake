# Cross-builds Pickstep for 64-bit Windows with Debian's MinGW-w64 (the posix
# threads model: the win32 model has no std::thread or std::mutex). Every
# program is linked -static, so none needs MinGW's DLLs beside it: under Wine
# a missing DLL fails silently. ctest runs the programs through Wine
# (cmake/windows/wine-run.sh), test discovery included.
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/windows/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(PICKSTEP_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PICKSTEP_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PICKSTEP_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${PICKSTEP_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${PICKSTEP_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config sees the target's libraries alone (there are none: libfuse3 and
# the like are the build machine's).
set(ENV{PKG_CONFIG_LIBDIR} /usr/${PICKSTEP_MINGW}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
# Windows 10 and later (GetSystemTimePreciseAsFileTime and the like); the C
# runtime's localtime_r as POSIX names it.
set(CMAKE_CXX_FLAGS_INIT
    "-D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00 -DUNICODE -D_UNICODE -D_POSIX_THREAD_SAFE_FUNCTIONS")

get_filename_component(PICKSTEP_WINDOWS_CMAKE_DIR ${CMAKE_CURRENT_LIST_FILE} DIRECTORY)
# The prefix Wine runs the tests in lies in the build folder, never in the
# user's home; the script keeps one wineserver running for the whole build.
set(CMAKE_CROSSCOMPILING_EMULATOR ${PICKSTEP_WINDOWS_CMAKE_DIR}/wine-run.sh)
