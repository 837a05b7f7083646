# Common compile settings for every project target.
add_library(strikeline_options INTERFACE)
target_compile_options(strikeline_options INTERFACE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
# No fused multiply-adds: GCC fuses a*b+c on arm64 (even in ISO C++ mode) but not on plain
# x86-64, and one rounding fewer is enough for a seeded match to play out differently.
target_compile_options(strikeline_options INTERFACE -ffp-contract=off)
if(STRIKELINE_WERROR)
  target_compile_options(strikeline_options INTERFACE -Werror)
endif()
if(STRIKELINE_SANITIZE)
  target_compile_options(strikeline_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(strikeline_options INTERFACE -fsanitize=address,undefined)
endif()
# Debug info dominates the debug tree (every test links the whole game): compressed, a
# build takes a fraction of the disk, and the sanitizers' stack traces still resolve.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  target_compile_options(strikeline_options INTERFACE -gz)
  target_link_options(strikeline_options INTERFACE -gz)
endif()

# strikeline_library(NAME SOURCES... DEPS ...): a library (engine: one per folder). Static,
# except with STRIKELINE_SHARED_LIBS (the debug preset): there every test executable would
# otherwise carry its own sanitized copy of the whole game.
function(strikeline_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(STRIKELINE_SHARED_LIBS)
    add_library(${name} SHARED ${ARG_SOURCES})
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC strikeline_options ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# strikeline_test(NAME SOURCES... DEPS ...): a GoogleTest executable registered with CTest.
function(strikeline_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE strikeline_options ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  # Paths reach the tests as definitions: discovered tests take only one environment entry.
  target_compile_definitions(${name} PRIVATE STRIKELINE_SOURCE_DIR_PATH="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "STRIKELINE_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
