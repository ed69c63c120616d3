# The .exe runs on its own: every DLL it imports comes with Windows (no C++ runtime, libgcc or
# winpthreads DLL to ship beside it).
#   cmake -DOBJDUMP=objdump -DEXE=vamo-cli.exe -P system_dlls_only.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND "${OBJDUMP}" -p "${EXE}" OUTPUT_VARIABLE dump RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${EXE} failed")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${dump}")
set(system kernel32.dll msvcrt.dll shell32.dll user32.dll advapi32.dll ws2_32.dll ucrtbase.dll
    setupapi.dll hid.dll winmm.dll)
foreach(line ${imports})
  string(REPLACE "DLL Name: " "" dll "${line}")
  string(TOLOWER "${dll}" dll)
  if(NOT dll IN_LIST system AND NOT dll MATCHES "^api-ms-win-")
    message(SEND_ERROR "${EXE} needs ${dll}, which Windows doesn't have")
  else()
    message(STATUS "imports ${dll}")
  endif()
endforeach()
