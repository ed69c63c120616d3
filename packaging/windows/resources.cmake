# The Windows resources of the three programs (icon, version information, manifest), each made
# from program.rc.in with the program's own name and description. Included from the top
# CMakeLists.txt once the programs are defined.
enable_language(RC)

function(vamo_windows_resources target description)
  if(NOT TARGET ${target})
    return()
  endif()
  set(VAMO_RC_NAME ${target})
  set(VAMO_RC_FILE ${target}.exe)
  set(VAMO_RC_DESCRIPTION "${description}")
  set(VAMO_RC_ICON ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/vamo.ico)
  set(VAMO_RC_MANIFEST ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/vamo.manifest)
  set(VAMO_RC_VERSION_COMMAS
      "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  set(rc ${CMAKE_BINARY_DIR}/windows-resources/${target}.rc)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  # The icon and the manifest are read by the resource compiler: a change to either rebuilds it.
  set_source_files_properties(${rc} TARGET_DIRECTORY ${target} PROPERTIES OBJECT_DEPENDS
                              "${VAMO_RC_ICON};${VAMO_RC_MANIFEST}")
  if(MSVC)
    # The manifest is the resource's own, not one the linker would write beside it.
    target_link_options(${target} PRIVATE /MANIFEST:NO)
  endif()
endfunction()

vamo_windows_resources(vamo "vamo: the companion program of the device")
vamo_windows_resources(vamo-demo "vamo Demo: the companion program with a simulated device")
vamo_windows_resources(vamo-cli "vamo-cli: the data and device tools on the command line")
