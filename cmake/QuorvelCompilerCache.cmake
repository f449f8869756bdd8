# A compiler cache, where one is installed: the test command's build trees and
# every later build compile an unchanged source once. Paths are taken relative
# to the source tree, so two clones (or worktrees) of the project share their
# entries. The cache itself lives outside the tree (ccache's own folder,
# ~/.cache/ccache unless CCACHE_DIR says otherwise).
option(QUORVEL_COMPILER_CACHE "Compile through ccache when it is installed" ON)
if(NOT QUORVEL_COMPILER_CACHE OR MSVC OR CMAKE_C_COMPILER_LAUNCHER OR CMAKE_CXX_COMPILER_LAUNCHER)
  return()
endif()
find_program(QUORVEL_CCACHE ccache)
if(NOT QUORVEL_CCACHE)
  return()
endif()
set(_qv_launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=true
    ${QUORVEL_CCACHE})
set(CMAKE_C_COMPILER_LAUNCHER ${_qv_launcher})
set(CMAKE_CXX_COMPILER_LAUNCHER ${_qv_launcher})
