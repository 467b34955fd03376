# Cross build for 32-bit Windows with MinGW-w64. This machine cannot run the
# results (no 32-bit Wine), so there is no emulator: build and inspect only.
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake
set(TOLVIRAK_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
include("${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake")
