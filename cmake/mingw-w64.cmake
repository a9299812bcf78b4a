# Cross-building vidprune and its tests for 64-bit Windows with mingw-w64;
# the programs run under Wine. Used by `./dev test-windows`, which unpacks
# the Windows build of Qt and passes its folder as VIDPRUNE_WINDOWS_QT.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${VIDPRUNE_WINDOWS_QT})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VIDPRUNE_WINDOWS_QT)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Qt's moc, rcc and uic run here: Debian's, of the same version.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

# The C++ runtime and winpthread linked in, so the Qt-free programs need no
# DLL of the toolchain at run time (Qt's DLLs bring their own).
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Wine with a prefix of its own in the build tree, quiet and without a
# display (./dev test-windows gives the prefix Wine's null display driver);
# the Windows FFmpeg programs come first on the search path, then Qt's DLLs.
# Started through tests/windows/wine-run, which starts a program once more
# only when Wine ended before it ran.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VIDPRUNE_WINDOWS_FFMPEG)
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_CURRENT_LIST_DIR}/../tests/windows/wine-run WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEDEBUG=-all DISPLAY=
    "WINEPATH=${VIDPRUNE_WINDOWS_FFMPEG}/bin\;${VIDPRUNE_WINDOWS_QT}/bin"
    /usr/lib/wine/wine64)
