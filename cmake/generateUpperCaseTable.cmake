# cmake -DUNICODE_DATA=<UnicodeData.txt> -DOUTPUT=<file> -P generateUpperCaseTable.cmake
# Writes the simple upper-case mapping of every BMP code point whose mapping is
# also in the BMP, as sorted C++ initialisers {code, upper}.
file(STRINGS "${UNICODE_DATA}" lines
    REGEX "^[0-9A-F]+;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[0-9A-F]+;")
set(body "")
set(count 0)
foreach(line IN LISTS lines)
    string(REGEX MATCH "^([0-9A-F]+);[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;([0-9A-F]+);" _ "${line}")
    set(code "${CMAKE_MATCH_1}")
    set(upper "${CMAKE_MATCH_2}")
    string(LENGTH "${code}" codeLength)
    string(LENGTH "${upper}" upperLength)
    if(codeLength EQUAL 4 AND upperLength EQUAL 4)
        string(APPEND body "    {0x${code}, 0x${upper}},\n")
        math(EXPR count "${count} + 1")
    endif()
endforeach()
if(count LESS 1000)
    message(FATAL_ERROR "Only ${count} case mappings read from ${UNICODE_DATA}")
endif()
file(WRITE "${OUTPUT}.tmp"
    "// Generated from ${UNICODE_DATA}; do not edit.\n"
    "// ${count} simple upper-case mappings, sorted by code point.\n"
    "${body}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
