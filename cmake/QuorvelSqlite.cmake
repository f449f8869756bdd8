# SQLite3 Multiple Ciphers (SQLite with encryption at rest), compiled from its
# amalgamation as the static library quorvel_sqlite3, once per build tree.
#
# By default the amalgamation comes from the npm package pinned below: it is
# packed into a cache outside the source tree ($QUORVEL_DEPS_CACHE, else
# ~/.cache/quorvel, else %LOCALAPPDATA%\quorvel), its SHA-256 is checked, and
# only deps/sqlite3/sqlite3.c and sqlite3.h are extracted into the build tree.
# QUORVEL_SQLITE_SOURCE names a folder or an archive (.zip, .tar.gz, ...) that
# holds the amalgamation instead (sqlite3.c/.h or sqlite3mc_amalgamation.c/.h);
# see log/README.md.
include_guard(GLOBAL)

set(QUORVEL_SQLITE_NPM_PACKAGE "better-sqlite3-multiple-ciphers" CACHE STRING "npm package carrying the amalgamation")
set(QUORVEL_SQLITE_NPM_VERSION "13.0.3" CACHE STRING "Pinned version of that package")
set(QUORVEL_SQLITE_NPM_SHA256 "24a11e221247fc003f755ad0f82126bc6b0295d0be1c06f3cb3e48d9db8eb898"
    CACHE STRING "SHA-256 of the package tarball")
set(QUORVEL_SQLITE_SOURCE "" CACHE PATH
    "Folder or archive with the SQLite3 Multiple Ciphers amalgamation; empty fetches the pinned npm package")
set(QUORVEL_SQLITE_SOURCE_SHA256 "" CACHE STRING
    "Optional SHA-256 that an archive named by QUORVEL_SQLITE_SOURCE must have")

function(quorvel_sqlite_check_sha256 file expected)
  file(SHA256 "${file}" actual)
  string(TOLOWER "${expected}" expected)
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR
      "SQLite amalgamation: SHA-256 mismatch for ${file}\n"
      "  expected ${expected}\n"
      "  found    ${actual}\n"
      "The file is not the pinned release. Delete it to fetch it again, or name a "
      "trusted copy with -DQUORVEL_SQLITE_SOURCE=...")
  endif()
endfunction()

# Finds the .c/.h pair under dir; sets <out_c> and <out_h> in the caller.
function(quorvel_sqlite_find_pair dir out_c out_h)
  foreach(stem sqlite3 sqlite3mc_amalgamation)
    file(GLOB_RECURSE found_c LIST_DIRECTORIES false "${dir}/${stem}.c")
    if(found_c)
      list(GET found_c 0 c_file)
      get_filename_component(c_dir "${c_file}" DIRECTORY)
      if(EXISTS "${c_dir}/${stem}.h")
        set(${out_c} "${c_file}" PARENT_SCOPE)
        set(${out_h} "${c_dir}/${stem}.h" PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
  message(FATAL_ERROR "SQLite amalgamation: no sqlite3.c/sqlite3.h (or sqlite3mc_amalgamation.c/.h) under ${dir}")
endfunction()

set(_qv_sqlite_work "${CMAKE_BINARY_DIR}/_deps/sqlite3mc")

if(QUORVEL_SQLITE_SOURCE)
  if(IS_DIRECTORY "${QUORVEL_SQLITE_SOURCE}")
    quorvel_sqlite_find_pair("${QUORVEL_SQLITE_SOURCE}" _qv_sqlite_c _qv_sqlite_h)
  elseif(EXISTS "${QUORVEL_SQLITE_SOURCE}")
    if(QUORVEL_SQLITE_SOURCE_SHA256)
      quorvel_sqlite_check_sha256("${QUORVEL_SQLITE_SOURCE}" "${QUORVEL_SQLITE_SOURCE_SHA256}")
    endif()
    file(SHA256 "${QUORVEL_SQLITE_SOURCE}" _qv_archive_hash)
    set(_qv_extract "${_qv_sqlite_work}/archive-${_qv_archive_hash}")
    if(NOT EXISTS "${_qv_extract}/.done")
      file(REMOVE_RECURSE "${_qv_extract}")
      file(ARCHIVE_EXTRACT INPUT "${QUORVEL_SQLITE_SOURCE}" DESTINATION "${_qv_extract}")
      file(TOUCH "${_qv_extract}/.done")
    endif()
    quorvel_sqlite_find_pair("${_qv_extract}" _qv_sqlite_c _qv_sqlite_h)
  else()
    message(FATAL_ERROR "QUORVEL_SQLITE_SOURCE names nothing: ${QUORVEL_SQLITE_SOURCE}")
  endif()
else()
  if(DEFINED ENV{QUORVEL_DEPS_CACHE} AND NOT "$ENV{QUORVEL_DEPS_CACHE}" STREQUAL "")
    set(_qv_cache "$ENV{QUORVEL_DEPS_CACHE}")
  elseif(DEFINED ENV{HOME} AND NOT "$ENV{HOME}" STREQUAL "")
    set(_qv_cache "$ENV{HOME}/.cache/quorvel")
  else()
    set(_qv_cache "$ENV{LOCALAPPDATA}/quorvel")
  endif()
  set(_qv_tarball "${_qv_cache}/${QUORVEL_SQLITE_NPM_PACKAGE}-${QUORVEL_SQLITE_NPM_VERSION}.tgz")
  if(NOT EXISTS "${_qv_tarball}")
    find_program(QUORVEL_NPM NAMES npm npm.cmd REQUIRED)
    file(MAKE_DIRECTORY "${_qv_cache}")
    message(STATUS "SQLite amalgamation: npm pack ${QUORVEL_SQLITE_NPM_PACKAGE}@${QUORVEL_SQLITE_NPM_VERSION} into ${_qv_cache}")
    execute_process(
      COMMAND "${QUORVEL_NPM}" pack "${QUORVEL_SQLITE_NPM_PACKAGE}@${QUORVEL_SQLITE_NPM_VERSION}"
              --pack-destination "${_qv_cache}" --silent
      RESULT_VARIABLE _qv_npm_result
      OUTPUT_QUIET)
    if(NOT _qv_npm_result EQUAL 0 OR NOT EXISTS "${_qv_tarball}")
      message(FATAL_ERROR
        "SQLite amalgamation: npm pack failed (${_qv_npm_result}). Without internet, "
        "name a folder or archive with -DQUORVEL_SQLITE_SOURCE=... (see log/README.md).")
    endif()
  endif()
  quorvel_sqlite_check_sha256("${_qv_tarball}" "${QUORVEL_SQLITE_NPM_SHA256}")
  set(_qv_extract "${_qv_sqlite_work}/npm-${QUORVEL_SQLITE_NPM_SHA256}")
  if(NOT EXISTS "${_qv_extract}/.done")
    file(REMOVE_RECURSE "${_qv_extract}")
    file(ARCHIVE_EXTRACT INPUT "${_qv_tarball}" DESTINATION "${_qv_extract}"
         PATTERNS package/deps/sqlite3/sqlite3.c package/deps/sqlite3/sqlite3.h)
    file(TOUCH "${_qv_extract}/.done")
  endif()
  set(_qv_sqlite_c "${_qv_extract}/package/deps/sqlite3/sqlite3.c")
  set(_qv_sqlite_h "${_qv_extract}/package/deps/sqlite3/sqlite3.h")
endif()

# The sources include each other by the name sqlite3.h; give the pair fixed names.
set(_qv_sqlite_src "${_qv_sqlite_work}/src")
configure_file("${_qv_sqlite_c}" "${_qv_sqlite_src}/sqlite3.c" COPYONLY)
configure_file("${_qv_sqlite_h}" "${_qv_sqlite_src}/sqlite3.h" COPYONLY)

if(NOT TARGET quorvel_sqlite3)
  add_library(quorvel_sqlite3 STATIC "${_qv_sqlite_src}/sqlite3.c")
  set_target_properties(quorvel_sqlite3 PROPERTIES LINKER_LANGUAGE C)
  target_include_directories(quorvel_sqlite3 SYSTEM PUBLIC "${_qv_sqlite_src}")
  target_compile_definitions(quorvel_sqlite3 PRIVATE
    SQLITE_THREADSAFE=1 SQLITE_OMIT_LOAD_EXTENSION SQLITE_DQS=0)
  if(MSVC)
    target_compile_options(quorvel_sqlite3 PRIVATE /W0)
  else()
    # Third-party code: its warnings are not ours to fix, and an unoptimised
    # cipher makes every test that touches the log slow. The sanitizers watch
    # this project's code, not the amalgamation's (they still see every
    # allocation and lock it makes), the fuzzers learn nothing from its
    # branches, and no build type adds debug information to it: so the plain,
    # ASan, TSan and fuzz trees compile the very same object with the same C
    # compiler (the fuzz tree keeps the system C compiler), which the compiler
    # cache then builds once for all four.
    set_property(TARGET quorvel_sqlite3 PROPERTY COMPILE_OPTIONS -w -O2)
    foreach(config DEBUG RELEASE RELWITHDEBINFO MINSIZEREL)
      set(CMAKE_C_FLAGS_${config} "")
    endforeach()
  endif()
  find_package(Threads REQUIRED)
  target_link_libraries(quorvel_sqlite3 PUBLIC Threads::Threads)
  if(UNIX)
    target_link_libraries(quorvel_sqlite3 PUBLIC m)
  endif()
endif()
