# Shared helpers for the subsystem CMakeLists files.

# A fuzz build (-DCORVEL_FUZZ=ON, clang) compiles every target with the
# fuzzer's coverage and ASan/UBSan, so a fuzz target sees and checks the code
# of each library it links, not only its own file.  Included from the top
# CMakeLists before the subsystems, so these options reach every directory.
# `make fuzz` builds only the fuzz targets (target corvel_fuzzers).
if(CORVEL_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined
                      -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_custom_target(corvel_fuzzers)
endif()

# corvel_tests(<name> <libs...>)
#   Builds every tests/*.cpp of the calling directory into one GoogleTest
#   executable <name>_tests and registers its tests with CTest.  Tests find
#   the built programs through CORVEL_BIN_DIR and their fixtures through
#   CORVEL_SOURCE_DIR.
function(corvel_tests name)
  if(NOT CORVEL_TESTS)
    return()
  endif()
  file(GLOB test_src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT test_src)
    return()
  endif()
  add_executable(${name}_tests ${test_src})
  set_target_properties(${name}_tests PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  target_link_libraries(${name}_tests PRIVATE ${ARGN} GTest::gtest_main GTest::gmock)
  target_include_directories(${name}_tests PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name}_tests PRIVATE
    CORVEL_BIN_DIR="${CORVEL_BIN_DIR}"
    CORVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    CORVEL_TEST_TMP="${PROJECT_BINARY_DIR}/testtmp")
  # The slowest test takes about a minute on a loaded machine; a hung one
  # is stopped well inside the CI time.
  gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
endfunction()

# corvel_program(<name> <main source> <libs...>)
#   A deliverable program, built into bin/ and installed.
#   In a fuzz build the program is still a target (others may depend on
#   it) but is left out of the default build and of install.
function(corvel_program name main)
  if(CORVEL_FUZZ)
    add_executable(${name} EXCLUDE_FROM_ALL ${main})
  else()
    add_executable(${name} ${main})
    install(TARGETS ${name} RUNTIME DESTINATION bin)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARGN})
endfunction()

# corvel_fuzzer(<name> <source> <libs...>)
#   A libFuzzer target, built only with -DCORVEL_FUZZ=ON and clang, into
#   fuzz/ of the build tree; part of the target corvel_fuzzers.
function(corvel_fuzzer name src)
  if(NOT CORVEL_FUZZ)
    return()
  endif()
  add_executable(${name} ${src})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARGN})
  add_dependencies(corvel_fuzzers ${name})
endfunction()

# corvel_library(<name> <libs...>)
#   A static library of every *.cpp of the calling directory except *_main.cpp
#   and the tests/ and fuzz/ folders.
function(corvel_library name)
  file(GLOB src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER src EXCLUDE REGEX "_main\\.cpp$")
  add_library(${name} STATIC ${src})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()
