# What an installed Windows copy has beside its programs: Qt's and hidapi's DLLs (built by
# scripts/build-windows-qt, as DLLs so that a user may put in another Qt), Qt's platform plugin
# and its windowsvista style (Windows' own look) where Qt looks for them beside the program, and
# the licences of both. The C and C++ runtimes are inside every DLL and program.
install(FILES ${VAMO_WINDOWS_PREFIX}/bin/Qt6Core.dll ${VAMO_WINDOWS_PREFIX}/bin/Qt6Gui.dll
              ${VAMO_WINDOWS_PREFIX}/bin/Qt6Widgets.dll ${VAMO_WINDOWS_PREFIX}/bin/libhidapi.dll
        DESTINATION bin)
install(FILES ${VAMO_WINDOWS_PREFIX}/plugins/platforms/qwindows.dll DESTINATION bin/platforms)
install(FILES ${VAMO_WINDOWS_PREFIX}/plugins/styles/qwindowsvistastyle.dll DESTINATION bin/styles)
install(DIRECTORY ${VAMO_WINDOWS_PREFIX}/licenses/ DESTINATION licenses)
