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

# Qt and hidapi for Windows, built from Debian's sources by scripts/build-windows-qt into a cache
# outside the clone; found there like the sysroot's own libraries. Qt's moc, rcc and uic are the
# build machine's (the same Qt version).
if(NOT VAMO_WINDOWS_PREFIX)
  execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scripts/build-windows-qt --prefix
                  OUTPUT_VARIABLE VAMO_WINDOWS_PREFIX OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(VAMO_WINDOWS_PREFIX "${VAMO_WINDOWS_PREFIX}" CACHE PATH
      "Qt and hidapi for Windows (scripts/build-windows-qt --prefix)")
endif()
if(EXISTS ${VAMO_WINDOWS_PREFIX}/.complete)
  list(APPEND CMAKE_FIND_ROOT_PATH ${VAMO_WINDOWS_PREFIX})
  list(APPEND CMAKE_PREFIX_PATH ${VAMO_WINDOWS_PREFIX})
  set(QT_HOST_PATH /usr)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
endif()

# Static C and C++ runtimes and winpthreads: an .exe runs with no DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests, test discovery and the data build run the .exe files through Wine's 64-bit loader,
# quietly, in a Wine prefix of the build folder's own (made on first use, a few seconds), without
# the .NET and HTML runtimes' install prompts, without Wine's menu builder (which would write the
# programs' entries into the machine's own desktop menus); in a UTF-8 locale, by which Wine turns the
# arguments and the Linux file names into UTF-16; the DLLs of Qt and hidapi are found in the
# cache (the programs' own folder has them only once installed).
find_program(VAMO_WINE64 NAMES wine64 PATHS /usr/lib/wine /usr/lib64/wine NO_DEFAULT_PATH)
if(NOT VAMO_WINE64)
  find_program(VAMO_WINE64 NAMES wine64 wine)
endif()
if(VAMO_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${CMAKE_COMMAND} -E env WINEDEBUG=-all WINEPREFIX=${CMAKE_BINARY_DIR}/wine
      "WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d" LC_ALL=C.UTF-8 "WINEPATH=Z:${VAMO_WINDOWS_PREFIX}/bin"
      ${VAMO_WINE64})
endif()
