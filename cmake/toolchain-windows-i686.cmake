# 32-bit Windows with the mingw-w64 cross compiler (Debian:
# g++-mingw-w64-i686, binutils-mingw-w64-i686).  The posix thread model
# gives the tests std::thread; the DLL links its runtime statically and
# imports only system DLLs either way.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(ZAVO_MINGW i686-w64-mingw32)
set(CMAKE_C_COMPILER ${ZAVO_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZAVO_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${ZAVO_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZAVO_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Executables and the DLL side by side, where the Windows loader looks first.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin CACHE PATH "")

# Tests run under wine, in a prefix of the build's own (cmake/wine-run.sh).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CMAKE_BINARY_DIR}/wineprefix)

# Test programs carry their C++ and thread runtime, so wine needs no DLLs
# from the cross compiler's tree.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
