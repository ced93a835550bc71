# Writes OUTPUT, a C++ file defining `extern const std::string_view SYMBOL` with the bytes of INPUT.
# Bytes go out as a char array, so any text (quotes, backslashes, raw-string delimiters) survives.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
# Twenty bytes a line keeps the file readable and the compiler happy.
string(REGEX REPLACE "(('[^']*',){20})" "\\1\n    " bytes "${bytes}")

string(REPLACE "::" ";" parts "${SYMBOL}")
list(POP_BACK parts name)
set(open "")
set(close "")
foreach(ns IN LISTS parts)
  string(APPEND open "namespace ${ns} {\n")
  string(PREPEND close "}  // namespace ${ns}\n")
endforeach()

file(WRITE ${OUTPUT}
"// Generated from ${INPUT}; do not edit.
#include <string_view>

namespace {
constexpr char kBytes[] = {
    ${bytes}'\\0'};
}  // namespace

${open}extern const std::string_view ${name};
const std::string_view ${name}{kBytes, ${size}};
${close}")
