# The .exe runs with nothing beside it but the DLLs that ship with it: every DLL it imports comes
# with Windows or is one of those (no C++ runtime, libgcc or winpthreads DLL), and so is every DLL
# those import in turn.
#   cmake -DOBJDUMP=objdump -DEXE=vamo.exe [-DBESIDE=folder;...] -P system_dlls_only.cmake
# BESIDE: the folders of the DLLs that ship beside the programs (Qt's, hidapi's).
cmake_minimum_required(VERSION 3.25)
set(system kernel32.dll msvcrt.dll shell32.dll user32.dll advapi32.dll ws2_32.dll ucrtbase.dll
    setupapi.dll hid.dll winmm.dll gdi32.dll ole32.dll oleaut32.dll imm32.dll comdlg32.dll
    dwmapi.dll uxtheme.dll shlwapi.dll version.dll netapi32.dll userenv.dll mpr.dll authz.dll
    d3d11.dll d3d9.dll d3d12.dll dxgi.dll d2d1.dll dwrite.dll dcomp.dll wtsapi32.dll winspool.drv
    shcore.dll cfgmgr32.dll rpcrt4.dll bcrypt.dll crypt32.dll secur32.dll ntdll.dll)
set(queue "${EXE}")
set(seen)
while(queue)
  list(POP_FRONT queue file)
  execute_process(COMMAND "${OBJDUMP}" -p "${file}" OUTPUT_VARIABLE dump RESULT_VARIABLE code)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${file} failed")
  endif()
  get_filename_component(name "${file}" NAME)
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${dump}")
  foreach(line ${imports})
    string(REPLACE "DLL Name: " "" dll "${line}")
    string(TOLOWER "${dll}" lower)
    if(lower IN_LIST system OR lower MATCHES "^api-ms-win-")
      message(STATUS "${name} imports ${dll}")
      continue()
    endif()
    set(found "")
    foreach(dir ${BESIDE})
      if(EXISTS "${dir}/${dll}")
        set(found "${dir}/${dll}")
        break()
      endif()
    endforeach()
    if(found)
      message(STATUS "${name} imports ${dll}, which ships beside it")
      if(NOT lower IN_LIST seen)
        list(APPEND seen ${lower})
        list(APPEND queue "${found}")
      endif()
    else()
      message(SEND_ERROR "${name} needs ${dll}, which neither Windows has nor ships beside it")
    endif()
  endforeach()
endwhile()
