# GoogleTest from the distribution's source tree, built for whichever target
# this tree compiles for (native or mingw-w64), so both suites use one version.
set(QUORVEL_GTEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest source tree")
if(EXISTS ${QUORVEL_GTEST_SOURCE}/CMakeLists.txt)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(${QUORVEL_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/_googletest EXCLUDE_FROM_ALL SYSTEM)
  set(QUORVEL_HAVE_GTEST ON)
else()
  find_package(GTest)
  set(QUORVEL_HAVE_GTEST ${GTest_FOUND})
  if(GTest_FOUND)
    add_library(gtest_main ALIAS GTest::gtest_main)
    add_library(gmock ALIAS GTest::gmock)
  endif()
endif()
quorvel_test_dependency(GoogleTest QUORVEL_HAVE_GTEST)
include(GoogleTest)

# quorvel_add_test_parts(TARGET NAME PARTS TIMEOUT): the GoogleTest program
# TARGET as PARTS tests NAME_part<k>of<PARTS>, each running every PARTS-th
# case (GoogleTest's sharding). A test program starts in a fraction of a
# second and runs hundreds of cases in a few; one process per case, as test
# discovery registers them, spent most of a suite's time starting processes.
# Parts keep both cores busy and a hang bounded to one part; a failing part
# shows only its failing cases. One case alone:
#   PROGRAM --gtest_filter='Suite.Case'
function(quorvel_add_test_parts target name parts timeout)
  math(EXPR last "${parts} - 1")
  foreach(index RANGE ${last})
    math(EXPR number "${index} + 1")
    set(test ${name}_part${number}of${parts})
    add_test(NAME ${test} COMMAND ${target})
    set_tests_properties(${test} PROPERTIES TIMEOUT ${timeout}
                         ENVIRONMENT "GTEST_TOTAL_SHARDS=${parts};GTEST_SHARD_INDEX=${index};GTEST_BRIEF=1")
  endforeach()
endfunction()
