# The programs and headers the tests need. Without one, a developer's tree
# builds what it can and says what was left out; the test command sets
# QUORVEL_REQUIRE_TEST_DEPENDENCIES, and then a missing one stops the configure
# with its name instead of leaving suites out of the run.
option(QUORVEL_REQUIRE_TEST_DEPENDENCIES "Fail the configure when a test dependency is missing" OFF)

# quorvel_test_dependency(WHAT FOUND_VAR): WHAT names the package for the reader.
function(quorvel_test_dependency what found)
  if(${found})
    return()
  endif()
  if(QUORVEL_REQUIRE_TEST_DEPENDENCIES)
    message(FATAL_ERROR "missing test dependency: ${what} (scripts/setup installs it)")
  endif()
  message(WARNING "missing test dependency: ${what}; the tests that need it are left out")
endfunction()
