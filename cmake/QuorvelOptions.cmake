# Compiler flags shared by every target. GCC/Clang-only flags stay behind a
# compiler check so that the same files configure with MSVC.
option(QUORVEL_SANITIZE "Sanitizers for the native suite: address (ASan+UBSan) or thread" "")
option(QUORVEL_FUZZ "Build the libFuzzer targets of tests/fuzz (clang), every library with coverage, ASan and UBSan" OFF)
option(QUORVEL_WARNINGS_AS_ERRORS "Fail the build on a compiler warning in the project's own code (the test command sets it)" OFF)

add_library(quorvel_options INTERFACE)
if(MSVC)
  target_compile_options(quorvel_options INTERFACE /W4 /utf-8 /permissive- /EHsc)
  target_compile_definitions(quorvel_options INTERFACE UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
else()
  target_compile_options(quorvel_options INTERFACE -Wall -Wextra -Wno-unused-parameter)
  if(WIN32)
    target_compile_definitions(quorvel_options INTERFACE UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
  endif()
endif()

# The test programs' own code: what they test is compiled as the tree says,
# but their bodies need no optimisation and, for a backtrace, only line
# tables; that halves the time the test trees take to build.
add_library(quorvel_test_options INTERFACE)
if(NOT MSVC)
  target_compile_options(quorvel_test_options INTERFACE -O0 $<$<NOT:$<PLATFORM_ID:Windows>>:-g1>)
endif()

# A target's sources compile a few at a time as one unit (CMake's unity
# build): the sources of a library or test program share most of their
# headers, and a test file pulls in GoogleTest and the simulated desktop and
# instantiates the same templates as its neighbours; one unit parses and
# generates all of that once (the test trees build in about half the time).
# Names local to a source file must therefore differ from those of the other
# files of its target; the build says so when two meet.
option(QUORVEL_UNITY_BUILD "Compile the portable libraries and the test programs in batches of sources (faster builds)" ON)
function(quorvel_batched_sources target)
  if(QUORVEL_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()

if(QUORVEL_WARNINGS_AS_ERRORS)
  target_compile_options(quorvel_options INTERFACE $<IF:$<CXX_COMPILER_ID:MSVC>,/WX,-Werror>)
endif()

if(WIN32 AND NOT MSVC)
  # One self-contained exe: without -static the program needs libwinpthread-1.dll
  # and exits silently where it is missing.
  set(CMAKE_EXE_LINKER_FLAGS "${CMAKE_EXE_LINKER_FLAGS} -static -static-libgcc -static-libstdc++")
  set(CMAKE_SHARED_LINKER_FLAGS "${CMAKE_SHARED_LINKER_FLAGS} -static -static-libgcc -static-libstdc++")
endif()
if(MSVC)
  set(CMAKE_MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
endif()

if(QUORVEL_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(QUORVEL_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(QUORVEL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QUORVEL_FUZZ needs clang: libFuzzer comes with it (configure with the fuzz preset)")
  endif()
  # Every library is instrumented for coverage, so the fuzzers learn from the
  # branches of the code under test; only the fuzz programs link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
