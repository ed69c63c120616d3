# The Linux desktop side of an install (icons, AppStream metainfo, manual pages, the package's
# documents) and the Debian package CPack makes of it: scripts/package, which builds the targets
# installed and then the package target (which builds nothing itself: the top CMakeLists.txt sets
# CMAKE_SKIP_PACKAGE_ALL_DEPENDENCY).

# Placeholders under the reserved .example domain until the project has an address of its own:
# the web page is where docs/main-window.png is published for the metainfo's screenshot, and the
# AppStream id is a reverse domain name that stays the same for good once released.
set(VAMO_PACKAGE_MAINTAINER "vamo maintainers <maintainers@vamo.example>"
    CACHE STRING "The Maintainer of the Debian package")
set(VAMO_WEB_URL "https://vamo.example"
    CACHE STRING "The program's web page; the metainfo's screenshot is main-window.png there")
set(VAMO_APPSTREAM_ID "example.vamo.vamo" CACHE STRING "The AppStream component id")
set(VAMO_DEVELOPER "the vamo developers")
set(VAMO_LICENSE_SPDX "LicenseRef-proprietary")

set(out ${CMAKE_CURRENT_BINARY_DIR})

# The release date is the time of the commit built, so that the same commit gives the same
# dates in the manual pages, the metainfo and the changelog; outside git, the time of configuring.
execute_process(COMMAND git log -1 --format=%ct
                WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                OUTPUT_VARIABLE VAMO_SOURCE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE git_result ERROR_QUIET)
if(NOT git_result EQUAL 0 OR NOT VAMO_SOURCE_EPOCH MATCHES "^[0-9]+$")
  string(TIMESTAMP VAMO_SOURCE_EPOCH "%s" UTC)
endif()
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VAMO_PACKAGE_MAINTAINER})  # for the changelog
set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${VAMO_SOURCE_EPOCH})
string(TIMESTAMP VAMO_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP VAMO_RELEASE_MONTH "%B %Y" UTC)
string(TIMESTAMP VAMO_RELEASE_DATE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")

find_program(VAMO_RSVG_CONVERT rsvg-convert)
find_program(VAMO_HELP2MAN help2man)
find_program(VAMO_GZIP gzip)
set(generated)

# gzip -9n, as Debian keeps manual pages and changelogs: no name or time stored, so the same
# input gives the same bytes.
function(vamo_gzip file)
  add_custom_command(OUTPUT ${file}.gz
    COMMAND ${VAMO_GZIP} -9 -n -k -f ${file}
    DEPENDS ${file}
    VERBATIM)
  set(generated ${generated} ${file}.gz PARENT_SCOPE)
endfunction()

# The icon: the drawing in the hicolor theme, and the bitmap sizes menus and panels ask for.
install(FILES icons/vamo.svg DESTINATION share/icons/hicolor/scalable/apps)
if(VAMO_RSVG_CONVERT)
  foreach(size 16 22 24 32 48 64 128 256)
    set(png ${out}/icons/${size}x${size}/vamo.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out}/icons/${size}x${size}
      COMMAND ${VAMO_RSVG_CONVERT} -w ${size} -h ${size} -o ${png}
              ${CMAKE_CURRENT_SOURCE_DIR}/icons/vamo.svg
      DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/icons/vamo.svg
      COMMENT "Drawing the ${size}x${size} icon"
      VERBATIM)
    list(APPEND generated ${png})
    install(FILES ${png} DESTINATION share/icons/hicolor/${size}x${size}/apps)
  endforeach()
else()
  message(STATUS "rsvg-convert not found: only the scalable icon is installed (scripts/setup)")
endif()

# The AppStream metainfo, for software centres.
configure_file(linux/vamo.metainfo.xml.in ${out}/${VAMO_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${out}/${VAMO_APPSTREAM_ID}.metainfo.xml DESTINATION share/metainfo)

# The manual pages: vamo and vamo-demo written by hand, vamo-cli from its own --help.
if(VAMO_GZIP)
  foreach(page vamo vamo-demo)
    configure_file(man/${page}.1.in ${out}/man/${page}.1 @ONLY)
    vamo_gzip(${out}/man/${page}.1)
    install(FILES ${out}/man/${page}.1.gz DESTINATION share/man/man1)
  endforeach()
  if(VAMO_HELP2MAN)
    add_custom_command(OUTPUT ${out}/man/vamo-cli.1
      COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${VAMO_SOURCE_EPOCH}
              ${CMAKE_CURRENT_SOURCE_DIR}/man/make-cli-manual $<TARGET_FILE:vamo-cli>
              ${CMAKE_CURRENT_SOURCE_DIR}/man/vamo-cli.h2m ${out}/man/vamo-cli.1
      DEPENDS vamo-cli ${CMAKE_CURRENT_SOURCE_DIR}/man/make-cli-manual
              ${CMAKE_CURRENT_SOURCE_DIR}/man/vamo-cli.h2m
      COMMENT "Writing the manual page of vamo-cli"
      VERBATIM)
    vamo_gzip(${out}/man/vamo-cli.1)
    install(FILES ${out}/man/vamo-cli.1.gz DESTINATION share/man/man1)
  else()
    message(STATUS "help2man not found: vamo-cli gets no manual page (scripts/setup)")
  endif()

  # The package's own documents, where Debian keeps them.
  configure_file(linux/changelog.in ${out}/doc/changelog @ONLY)
  vamo_gzip(${out}/doc/changelog)
  install(FILES ${out}/doc/changelog.gz linux/copyright DESTINATION share/doc/vamo)
  install(FILES linux/lintian-overrides DESTINATION share/lintian/overrides RENAME vamo)
endif()

add_custom_target(vamo_desktop_files ALL DEPENDS ${generated})

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vamo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR ${VAMO_DEVELOPER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "companion program of a frequency-therapy device")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "vamo shows a library of numbered therapy programs and named protocols,\n"
    "composes a control list of at most 20 items (programs, pauses, waits),\n"
    "downloads it into the frequency-therapy device over USB, checks it through\n"
    "counts and checksums, starts it and watches the run; it can make the device\n"
    "wait or continue, restart an interrupted list and run the device's self test,\n"
    "in several languages.\n"
    "\n"
    "vamo-demo is the same program in front of a simulated device, to try it\n"
    "without hardware; vamo-cli holds the command-line tools for the data files\n"
    "and the device. The udev rule gives the user logged in at the seat access\n"
    "to the device.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VAMO_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${VAMO_WEB_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs load hidapi by name when they first look for the device, so dpkg-shlibdeps does
# not see it among their libraries.
set(CPACK_DEBIAN_PACKAGE_DEPENDS libhidapi-hidraw0)
# The font the windows are drawn for; without it they fall back to the system's sans font.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-wine)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_SOURCE_DIR}/linux/postinst ${CMAKE_CURRENT_SOURCE_DIR}/linux/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
