# Cross build for 64-bit Windows with Debian's MinGW-w64 (the posix thread model, which
# std::thread and std::mutex need), its programs run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VAMO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VAMO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VAMO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VAMO_MINGW_TRIPLE}-windres)

# Libraries and packages come from the MinGW sysroot only, never from the build machine's own
# (a Linux libgtest.a or hidapi.pc would link nothing useful); programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${VAMO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static C and C++ runtimes and winpthreads: an .exe runs with no DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests, test discovery and the data build run the .exe files through Wine's 64-bit loader,
# quietly, in a Wine prefix of the build folder's own (made on first use, a few seconds), without
# the .NET and HTML runtimes' install prompts; in a UTF-8 locale, by which Wine turns the
# arguments and the Linux file names into UTF-16.
find_program(VAMO_WINE64 NAMES wine64 PATHS /usr/lib/wine /usr/lib64/wine NO_DEFAULT_PATH)
if(NOT VAMO_WINE64)
  find_program(VAMO_WINE64 NAMES wine64 wine)
endif()
if(VAMO_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${CMAKE_COMMAND} -E env WINEDEBUG=-all WINEPREFIX=${CMAKE_BINARY_DIR}/wine
      WINEDLLOVERRIDES=mscoree,mshtml= LC_ALL=C.UTF-8 ${VAMO_WINE64})
endif()
