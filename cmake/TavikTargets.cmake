# Helpers every room of the tree uses, so flags and test labels stay the same everywhere.

# Warnings for our own code only; third-party headers come in as system includes.
function(tavik_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wformat=2 -Werror=format-security -Wno-unused-parameter)
endfunction()

# tavik_library(name SOURCES ... LIBS ...): one static library per room of src/.
function(tavik_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  tavik_warnings(${name})
endfunction()

# tavik_test(name LABEL unit|gl|window|audio SOURCES ... LIBS ... [ENVIRONMENT VAR=value]): one
# GoogleTest program, its cases registered with CTest under the label (and run with the given
# environment). Tests run from the source tree's root so Data/ and ../shared/fixtures resolve the
# same way for every program.
function(tavik_test name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE TAVIK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  tavik_warnings(${name})
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${ARG_LABEL} ENVIRONMENT "${ARG_ENVIRONMENT}")
endfunction()
