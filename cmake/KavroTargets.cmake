# Compiler settings shared by every target of the project.
#
# kavro_warnings(target): warnings are errors in our own code.
# Sanitizer and fuzzer flags are applied globally through options of the root file.

function(kavro_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# Each function and object in a section of its own, so that a program linked
# with --gc-sections (kavro-jet) leaves out the code it never calls.
if(NOT KAVRO_SANITIZE AND NOT KAVRO_FUZZ)
  add_compile_options(-ffunction-sections -fdata-sections)
endif()

# KAVRO_SANITIZE and KAVRO_FUZZ make one build (clang) that serves both the
# sanitizer tests and the fuzz targets: every object carries ASan and UBSan,
# and with KAVRO_FUZZ also libFuzzer's coverage hooks; only the fuzz targets
# link libFuzzer itself (-fsanitize=fuzzer).
if(KAVRO_SANITIZE OR KAVRO_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(KAVRO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KAVRO_FUZZ needs clang (CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# kavro_test(name SOURCES ... LIBS ... [LABELS ...]): one GoogleTest executable
# registered with ctest. Its tests carry the LABELS (`ctest -L <label>`), and
# the target <label>_tests builds every program of a label (sanitize_tests:
# what scripts/test-sanitize.sh runs).
function(kavro_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  kavro_warnings(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    KAVRO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    KAVRO_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures/jet"
    KAVRO_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(T_LABELS)
    list(APPEND properties LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
  foreach(label IN LISTS T_LABELS)
    if(NOT TARGET ${label}_tests)
      add_custom_target(${label}_tests)
    endif()
    add_dependencies(${label}_tests ${name})
  endforeach()
endfunction()
