# SPDX-License-Identifier: Apache-2.0
# Writes INPUT's bytes into OUTPUT as the C++ array NAME (with its length NAME_size), so a
# program carries the file inside it: cmake -DINPUT=... -DOUTPUT=... -DNAME=... -P EmbedText.cmake
file(READ "${INPUT}" bytes HEX)
string(LENGTH "${bytes}" length)
math(EXPR size "${length} / 2")
string(REGEX REPLACE "(..)" "'\\\\x\\1'," bytes "${bytes}")
file(WRITE "${OUTPUT}" "// Made from ${INPUT} at build time.\n#include <cstddef>\nextern const char ${NAME}[];\nextern const std::size_t ${NAME}_size;\nconst char ${NAME}[] = {${bytes}};\nconst std::size_t ${NAME}_size = ${size};\n")
