# utfcpp is header-only; the cross builds take the same headers from the build machine.
find_path(UTF8CPP_INCLUDE_DIR utf8.h
    PATHS /usr/include/utf8cpp
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
    REQUIRED)
add_library(tolvirak_utf8cpp INTERFACE)
target_include_directories(tolvirak_utf8cpp SYSTEM INTERFACE "${UTF8CPP_INCLUDE_DIR}")
add_library(Tolvirak::utf8cpp ALIAS tolvirak_utf8cpp)

# Unicode's own data for the simple upper-case mapping.
find_file(TOLVIRAK_UNICODE_DATA UnicodeData.txt
    PATHS /usr/share/unicode /usr/share/unicode-data
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
    REQUIRED)
