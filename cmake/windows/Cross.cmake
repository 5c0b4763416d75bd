# What the cross build for Windows brings itself (cmake/windows/mingw-w64.cmake
# makes it): GoogleTest built from Debian's sources for the target, and
# nlohmann-json seen through a folder that holds it alone, since exposing the
# whole of /usr/include would put the build machine's C library headers in
# front of MinGW's.
if(PICKSTEP_BUILD_TESTS AND NOT TARGET GTest::gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # GoogleTest's own code is not held to this project's warnings.
  foreach(target gtest gtest_main)
    target_compile_options(${target} PRIVATE -w)
  endforeach()
endif()

set(PICKSTEP_JSON_INCLUDE ${CMAKE_BINARY_DIR}/include-json)
file(MAKE_DIRECTORY ${PICKSTEP_JSON_INCLUDE})
file(CREATE_LINK /usr/include/nlohmann ${PICKSTEP_JSON_INCLUDE}/nlohmann SYMBOLIC)
set(NLOHMANN_JSON_INCLUDE ${PICKSTEP_JSON_INCLUDE} CACHE PATH "nlohmann-json's own folder" FORCE)
