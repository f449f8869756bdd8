# One version for the program, its tools, their version resources and the
# packages: the project's, which the window's caption must agree with.
file(STRINGS ${PROJECT_SOURCE_DIR}/core/records/SharedRecords.h _qv_caption_version REGEX "kAppVersion\\[\\] = u\"[^\"]*\"")
string(REGEX REPLACE ".*u\"([^\"]*)\".*" "\\1" _qv_caption_version "${_qv_caption_version}")
if(NOT _qv_caption_version STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "core/records/SharedRecords.h says version ${_qv_caption_version}, the project ${PROJECT_VERSION}")
endif()

# Resource compilers read "07" as an octal number: the numeric form drops
# leading zeros.
math(EXPR QUORVEL_VERSION_MAJOR "${PROJECT_VERSION_MAJOR}")
math(EXPR QUORVEL_VERSION_MINOR "${PROJECT_VERSION_MINOR}")
math(EXPR QUORVEL_VERSION_PATCH "${PROJECT_VERSION_PATCH}")
set(QUORVEL_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/QuorvelVersion.h.in ${QUORVEL_GENERATED_DIR}/QuorvelVersion.h @ONLY)

# quorvel_version_resource(TARGET): the target's .rc may include
# "app/VersionInfo.rc2" and the generated version header.
function(quorvel_version_resource target)
  target_include_directories(${target} PRIVATE ${QUORVEL_GENERATED_DIR} ${PROJECT_SOURCE_DIR})
endfunction()
