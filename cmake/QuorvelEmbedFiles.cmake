# Files of the source tree compiled into a test as bytes, so that the suite
# finds them wherever it runs (under Wine the source tree has no path the
# program could open).
#
# quorvel_embed_files(<target> <folder> <variable>) adds a source to <target>
# that defines `const std::vector<quorvel::test::EmbeddedFile> <variable>`:
# every file under <folder>, by its path relative to <folder> with '/'
# between the parts, with its bytes unchanged. tests/support/EmbeddedFile.h
# declares the record.
function(quorvel_embed_files target folder variable)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${folder}" "${folder}/*")
  list(FILTER files EXCLUDE REGEX "(^|/)README\\.md$")
  list(SORT files)
  set(entries "")
  foreach(name IN LISTS files)
    file(READ "${folder}/${name}" hex HEX)
    string(LENGTH "${hex}" hexLength)
    math(EXPR size "${hexLength} / 2")
    # Short literals, 64 bytes each: compilers limit the length of one.
    string(REPEAT "[0-9a-f]" 128 line)
    string(REGEX REPLACE "(${line})" "\\1|" escaped "${hex}")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${escaped}")
    string(REPLACE "|" "\"\n     \"" escaped "${escaped}")
    string(APPEND entries "    {\"${name}\", std::string(\"${escaped}\", ${size})},\n")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${folder}/${name}")
  endforeach()
  set(source "${CMAKE_CURRENT_BINARY_DIR}/${variable}.cpp")
  file(CONFIGURE OUTPUT "${source}" CONTENT "// Made by cmake/QuorvelEmbedFiles.cmake from ${folder}.
#include \"tests/support/EmbeddedFile.h\"

namespace quorvel::test {

extern const std::vector<EmbeddedFile> ${variable};
const std::vector<EmbeddedFile> ${variable} = {
${entries}};

}  // namespace quorvel::test
" @ONLY)
  target_sources(${target} PRIVATE "${source}")
endfunction()
