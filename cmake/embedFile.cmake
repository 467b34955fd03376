# cmake -DINPUT=file -DOUTPUT=file.inc -DNAME=identifier -P embedFile.cmake
# Writes the bytes of INPUT as the initialiser of a byte array named NAME.
file(READ "${INPUT}" content HEX)
string(LENGTH "${content}" length)
math(EXPR count "${length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${content}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}" "// Generated from ${INPUT}; do not edit.\n"
    "inline constexpr unsigned char ${NAME}[${count}] = {\n${bytes}\n};\n")
