# The libraries of a cross build that the MinGW sysroot doesn't hold, from the build machine's
# Debian packages: CLI11 and nlohmann-json are header-only, GoogleTest and GoogleMock are built
# from their sources. Their headers are reached through a folder of their own, never through
# /usr/include, whose C library headers would shadow the Windows ones.

set(VAMO_CROSS_INCLUDE ${CMAKE_BINARY_DIR}/cross-include)
file(MAKE_DIRECTORY ${VAMO_CROSS_INCLUDE})

# vamo_header_package(TARGET HEADER_FOLDER): TARGET as the headers of /usr/include/HEADER_FOLDER.
function(vamo_header_package target folder)
  set(source /usr/include/${folder})
  if(NOT IS_DIRECTORY ${source})
    message(FATAL_ERROR "${source} is missing: run scripts/setup")
  endif()
  if(NOT EXISTS ${VAMO_CROSS_INCLUDE}/${folder})
    file(CREATE_LINK ${source} ${VAMO_CROSS_INCLUDE}/${folder} SYMBOLIC)
  endif()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${target} SYSTEM INTERFACE ${VAMO_CROSS_INCLUDE})
endfunction()

vamo_header_package(CLI11::CLI11 CLI)
vamo_header_package(nlohmann_json::nlohmann_json nlohmann)

# hidapi's one header is the same on every platform: with it, the hidapi backend is compiled for
# Windows (though there is no Windows hidapi library here to link it with).
if(IS_DIRECTORY /usr/include/hidapi)
  vamo_header_package(vamo_hidapi_headers hidapi)
  # included as <hidapi.h>, as hidapi's own CMake package and pkg-config file have it
  target_include_directories(vamo_hidapi_headers SYSTEM INTERFACE ${VAMO_CROSS_INCLUDE}/hidapi)
endif()
