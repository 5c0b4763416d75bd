# The module test programs of a Windows build, run under Wine by ctest
# (cmake/windows/mingw-w64.cmake). The scratch world has its Windows form
# (windows/scratch.cpp); a case that needs POSIX itself (accounts, fork,
# FIFOs, modes) says it is skipped on Windows and why.
set(PICKSTEP_STATIC_STORE ON)
include(GoogleTest)

# The step engine and the reset of the modules compiled once more for the
# store linked statically: on Windows the copy for the programs imports the
# store from pickstep.dll.
get_target_property(wizard_sources talv_wizard SOURCES)
list(TRANSFORM wizard_sources PREPEND ${PROJECT_SOURCE_DIR}/app/)
add_library(talv_static_world STATIC ${wizard_sources} ${PROJECT_SOURCE_DIR}/app/modules.cpp)
target_link_libraries(talv_static_world PUBLIC talv_store)

add_library(talv_test_support STATIC support/child_process.cpp support/fake_clock.cpp support/fault_env.cpp
                                      support/host_tools.cpp support/member_count.cpp support/scratch_files.cpp
                                      windows/scratch.cpp)
target_link_libraries(talv_test_support PUBLIC talv_static_world GTest::gtest)
# The C runtime names timegm as Microsoft does.
target_compile_definitions(talv_test_support PRIVATE timegm=_mkgmtime)
# The build folder as Wine sees it: the host's root is drive Z:.
target_compile_definitions(talv_test_support PUBLIC TALVDB_PATH="Z:$<TARGET_FILE:talvdb>"
                                                    PICKSTEP_LIBRARY_PATH="Z:$<TARGET_FILE:pickstep_library>")

function(pickstep_module_tests module)
  add_executable(${module}_tests ${ARGN})
  target_link_libraries(${module}_tests PRIVATE talv_test_support GTest::gtest_main)
  target_compile_options(${module}_tests PRIVATE -include
                                                 ${CMAKE_CURRENT_SOURCE_DIR}/windows/posix_environment.h)
  target_include_directories(${module}_tests PRIVATE ${NLOHMANN_JSON_INCLUDE})
  add_dependencies(${module}_tests talvdb)
  gtest_discover_tests(${module}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       PROPERTIES TIMEOUT 300)
endfunction()

foreach(module platform log databank interface status app tools library)
  file(GLOB cases CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${module}/*_test.cpp)
  # The host's own cases join the platform's program.
  if(module STREQUAL platform)
    list(APPEND cases windows/host_test.cpp windows/trust_test.cpp)
  endif()
  # So do the Windows window's captions.
  if(module STREQUAL app)
    list(APPEND cases windows/captions_test.cpp ${PROJECT_SOURCE_DIR}/app/win32/captions.cpp)
  endif()
  # And the programs' console text to the tools'.
  if(module STREQUAL tools)
    list(APPEND cases windows/console_text_test.cpp)
  endif()
  if(cases)
    pickstep_module_tests(${module} ${cases})
  endif()
endforeach()
# CommandLineToArgvW, which splits a command line as a started program does.
target_link_libraries(platform_tests PRIVATE shell32)
target_link_libraries(tools_tests PRIVATE talv_console_text)

# The installer installed, used and taken away again under Wine, in a prefix
# of its own (packaging/windows/ makes it when NSIS is there).
find_program(MAKENSIS makensis)
if(MAKENSIS)
  add_test(NAME windows_installer
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/installer.sh
                   ${CMAKE_BINARY_DIR}/pickstep-setup-${PROJECT_VERSION}.exe
                   ${PROJECT_SOURCE_DIR}/cmake/windows/wine-run.sh ${PROJECT_SOURCE_DIR})
  set_tests_properties(windows_installer PROPERTIES TIMEOUT 240 RUN_SERIAL ON)
endif()

# pickstep.exe driven under Wine in an X server of its own (Xvfb) by xdotool,
# through the bundled example by mouse and by keys, with a picture of each
# page (grab_window.exe); skipped where Xvfb or xdotool is missing.
add_executable(grab_window windows/grab_window.cpp)
target_compile_options(grab_window PRIVATE -municode)
target_link_options(grab_window PRIVATE -municode)
add_test(NAME windows_wizard_window
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/wizard_window.sh ${CMAKE_BINARY_DIR}/bin
                 ${CMAKE_BINARY_DIR}/wizard-window)
set_tests_properties(windows_wizard_window PROPERTIES TIMEOUT 240 RUN_SERIAL ON SKIP_RETURN_CODE 77)
