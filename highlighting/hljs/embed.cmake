# Turns a script file into a C++ source that defines `std::string_view HighlightScripts::NAME()`
# with the file's bytes, so that the program needs no file at run time.
#   cmake -DINPUT=file.js -DOUTPUT=file.cpp -DNAME=bundle -P embed.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hexLength)
if(hexLength EQUAL 0)
    message(FATAL_ERROR "${INPUT} is empty")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
get_filename_component(inputName "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp" "// Generated from ${inputName} by embed.cmake; do not edit.
#include \"HighlightScripts.h\"

namespace {
const unsigned char data[] = {
${bytes}
};
} // namespace

std::string_view HighlightScripts::${NAME}() {
    return {reinterpret_cast<const char*>(data), sizeof data};
}
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
