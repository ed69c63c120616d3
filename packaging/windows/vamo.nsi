; The Windows setup program of vamo: the programs, the DLLs beside them and the sample data (bin,
; share\vamo, licenses) for all users under Program Files\vamo or for the current user alone,
; without administrator rights, under the user's own programs folder (%LOCALAPPDATA%\Programs\vamo);
; Start menu entries for vamo and for the demo, a desktop shortcut when asked for, the list files'
; type (.vamolist) opened by vamo, and an uninstaller in the system's list of programs.
;
; Neither the setup nor the uninstaller changes a file while a vamo program runs (each holds the
; mutex "Global\vamo-running" and the session's "Local\vamo-running" while it runs): they ask for it
; to be closed (Retry, Cancel) and, silent (/S), end with exit code 3 having changed nothing. They
; never end a running vamo themselves: it may be watching a therapy. An upgrade unpacks the new
; files beside the old ones, moves them in over the old ones (putting every old one back when one
; can't be moved: exit code 4), and then removes only what the new version no longer ships; the
; uninstall entry goes only once the files have gone.
;
;   makensis -DVERSION=1.0.0 -DSTAGE=<installed tree> -DFILES=<files.nsh> -DOUTFILE=<setup.exe>
;            [-DSIGN=<command signing the file named last, in place>] vamo.nsi
; FILES (made by scripts/package-windows from the installed tree) names every file shipped:
; the macros VAMO_INSTALL_FILES, VAMO_UNINSTALL_FILES and the functions SwapInFiles, IsShipped
; and un.AnyShippedLeft.
; A 64-bit setup program, so that it installs where 64-bit programs go and runs under wine64.
Target amd64-unicode

!ifndef VERSION | STAGE | OUTFILE | FILES
  !error "VERSION, STAGE, FILES and OUTFILE are given on the command line"
!endif

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\vamo"
!define DEMO_NAME "vamo Demo (no device needed)"
!define LIST_TYPE "vamo.controllist"
; The setup's exit code when a vamo program runs and nothing was changed.
!define EXIT_RUNNING 3
; ... and when a file could not be replaced and the installed version was put back.
!define EXIT_NOT_REPLACED 4

; Per user (no administrator rights needed) or for all users: the user's choice on a page of its
; own, an administrator's default being all users; /AllUsers or /CurrentUser on the command line.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "vamo"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_FUNCTION InstallModeChosen
!include "MultiUser.nsh"
!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "TextFunc.nsh"

Name "vamo ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "vamo ${VERSION}"
SetCompressor /SOLID lzma
ManifestDPIAware true
ManifestSupportedOS all
; A file that can't be written stops the setup (Retry, Cancel) instead of being skipped.
AllowSkipFiles off
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "vamo"
VIAddVersionKey "CompanyName" "vamo"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "vamo ${VERSION} setup"
VIAddVersionKey "LegalCopyright" "vamo; Qt and hidapi under their own licences (licenses folder)"

; Signed as it is written, the uninstaller and the setup program alike (scripts/package-windows).
!ifdef SIGN
  !uninstfinalize '${SIGN} "%1"'
  !finalize '${SIGN} "%1"'
!endif

Var InstalledVersion
Var InstalledDir
Var UpgradeText
Var UninstallerDir

!define MUI_ICON "vamo.ico"
!define MUI_UNICON "vamo.ico"
!define MUI_ABORTWARNING
!define MUI_UNABORTWARNING

!define MUI_WELCOMEPAGE_TITLE "vamo ${VERSION}"
!define MUI_WELCOMEPAGE_TEXT "This will install vamo ${VERSION}, the companion program of the \
  device, with vamo Demo (a simulated device, no device needed) and vamo-cli.$\r$\n$\r$\n\
  $UpgradeText$\r$\n$\r$\nClose every vamo program before you go on."
!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_HEADER_TEXT "Qt's licence"
!define MUI_PAGE_HEADER_SUBTEXT "vamo's windows are made with Qt, which ships with it under the LGPL."
!define MUI_LICENSEPAGE_TEXT_TOP "Qt 6 ships as DLLs under the GNU LGPL version 3 (licenses\qt)."
!define MUI_LICENSEPAGE_TEXT_BOTTOM "You need not accept it to use vamo; it says what you may do with Qt's DLLs."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${STAGE}/licenses/qt/LGPL-3.0-only.txt"
!define MUI_PAGE_HEADER_TEXT "hidapi's licence"
!define MUI_PAGE_HEADER_SUBTEXT "vamo reaches the device through hidapi, which ships with it."
!define MUI_LICENSEPAGE_TEXT_TOP "hidapi ships as a DLL under its own licence (licenses\hidapi)."
!define MUI_LICENSEPAGE_TEXT_BOTTOM "You need not accept it to use vamo; it says what you may do with hidapi."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${STAGE}/licenses/hidapi/LICENSE-orig.txt"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_COMPONENTS
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE DirectoryLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "vamo ${VERSION} is installed"
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_NOTCHECKED
!define MUI_FINISHPAGE_RUN_TEXT "Start vamo Demo"
!define MUI_FINISHPAGE_RUN_FUNCTION StartDemo
!insertmacro MUI_PAGE_FINISH

; What stays is said on a page of its own: the confirmation page's text has room for three lines.
!define MUI_WELCOMEPAGE_TITLE "Uninstall vamo ${VERSION}"
!define MUI_WELCOMEPAGE_TEXT "vamo ${VERSION} will be removed from $INSTDIR.$\r$\n$\r$\n\
  What stays: your settings and the journal in %APPDATA%\vamo (unless you choose to remove them \
  on the next page) with the copies of the data there, the lists you saved (where you saved them: \
  by default Documents\vamo), and the device's lock files in %ProgramData%\vamo.$\r$\n$\r$\n\
  Close every vamo program before you go on."
!insertmacro MUI_UNPAGE_WELCOME
!define MUI_COMPONENTSPAGE_TEXT_TOP "Saved lists and the copies of the data always stay. Tick the \
  box to remove your settings (vamo.cff) and the journal (journal.txt) from %APPDATA%\vamo too."
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

!include "${FILES}"

; ---- a running vamo ------------------------------------------------------------------------------

; $0 = 1 when a vamo program runs, from its mutex (machine-wide for an all-users installation,
; the session's for a per-user one) or from a file of the installation that can't be opened for
; writing alone (a program started some other way, a DLL loaded).
!macro RUNNING_FUNCTION un
Function ${un}VamoRunning
  Push $1
  Push $2
  StrCpy $0 0
  ${If} $MultiUser.InstallMode == "AllUsers"
    StrCpy $1 "Global\vamo-running"
  ${Else}
    StrCpy $1 "Local\vamo-running"
  ${EndIf}
  ; SYNCHRONIZE; a mutex another user made and this one may not open is there as well.
  System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w r1) p.r2 ?e'
  Pop $1
  ${If} $2 P<> 0
    System::Call 'kernel32::CloseHandle(p r2)'
    StrCpy $0 1
  ${ElseIf} $1 = 5
    StrCpy $0 1
  ${EndIf}
  ${If} $0 = 0
    StrCpy $R0 "$INSTDIR\bin"
    Call ${un}FolderInUse
    StrCpy $R0 "$INSTDIR\bin\platforms"
    Call ${un}FolderInUse
    StrCpy $R0 "$INSTDIR\bin\styles"
    Call ${un}FolderInUse
  ${EndIf}
  Pop $2
  Pop $1
FunctionEnd

; $0 = 1 as well when a file in the folder $R0 can't be opened for writing alone (GENERIC_WRITE,
; no sharing, OPEN_EXISTING): a program started from it, a DLL loaded, a file open.
Function ${un}FolderInUse
  Push $R1
  Push $R2
  Push $R4
  ClearErrors
  FindFirst $R2 $R1 "$R0\*"
  ${DoUntil} ${Errors}
    ${IfNot} ${FileExists} "$R0\$R1\*.*"
      System::Call 'kernel32::CreateFileW(w "$R0\$R1", i 0x40000000, i 0, p 0, i 3, i 0x80, p 0) p.R4'
      ${If} $R4 P<> -1
        System::Call 'kernel32::CloseHandle(p R4)'
      ${Else}
        DetailPrint "In use: $R0\$R1"
        StrCpy $0 1
      ${EndIf}
    ${EndIf}
    FindNext $R2 $R1
  ${Loop}
  FindClose $R2
  Pop $R4
  Pop $R2
  Pop $R1
FunctionEnd

; Waits for the operator to close vamo (Retry) or gives up (Cancel): then, and always when silent,
; the run ends with EXIT_RUNNING before anything is changed.
Function ${un}WaitUntilVamoCloses
  ${Do}
    Call ${un}VamoRunning
    ${If} $0 = 0
      Return
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "vamo is running. Close every vamo window \
      (vamo, vamo Demo) and every vamo-cli, then choose Retry.$\r$\n$\r$\nNothing has been \
      changed yet; vamo is not closed for you, since it may be watching a therapy." \
      /SD IDCANCEL IDRETRY retry
    DetailPrint "vamo is running: nothing was changed."
    SetErrorLevel ${EXIT_RUNNING}
    Quit
    retry:
  ${Loop}
FunctionEnd
!macroend
!insertmacro RUNNING_FUNCTION ""
!insertmacro RUNNING_FUNCTION "un."

; ---- the setup -----------------------------------------------------------------------------------

Function .onInit
  SetRegView 64
  !insertmacro MULTIUSER_INIT
  ; An installed version, for all users or for this one, is named on the welcome page.
  ReadRegStr $InstalledVersion HKLM "${UNINSTALL_KEY}" "DisplayVersion"
  ReadRegStr $InstalledDir HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $InstalledVersion == ""
    ReadRegStr $InstalledVersion HKCU "${UNINSTALL_KEY}" "DisplayVersion"
    ReadRegStr $InstalledDir HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${EndIf}
  ${If} $InstalledVersion == ""
    StrCpy $UpgradeText "vamo is not installed yet."
  ${ElseIf} $InstalledVersion == "${VERSION}"
    StrCpy $UpgradeText "vamo $InstalledVersion is installed in $InstalledDir: this setup \
      installs the same version again."
  ${Else}
    StrCpy $UpgradeText "vamo $InstalledVersion is installed in $InstalledDir: this setup \
      replaces it with vamo ${VERSION}. Your settings, journal and saved lists stay."
  ${EndIf}
FunctionEnd

Function InstallModeChosen
  SetRegView 64
FunctionEnd

; Whatever stopped the setup, nothing unpacked is left beside the installation.
Function .onInstFailed
  SetOutPath "$TEMP"
  RMDir /r "$INSTDIR\.vamo-new"
FunctionEnd

Function DirectoryLeave
  Call WaitUntilVamoCloses
FunctionEnd

Function StartDemo
  Exec '"$INSTDIR\bin\vamo-demo.exe"'
FunctionEnd

Section "vamo (required)" SecProgram
  SectionIn RO
  Call WaitUntilVamoCloses
  DetailPrint "$UpgradeText"
  ; What the installed version shipped, read before its list is written over.
  InitPluginsDir
  ClearErrors
  CopyFiles /SILENT "$INSTDIR\vamo-files.txt" "$PLUGINSDIR\old-files.txt"
  ; The new files unpacked beside the old ones, which stay untouched: a file that can't be
  ; written stops here with Retry and Cancel, and the old version still works.
  RMDir /r "$INSTDIR\.vamo-new"
  !insertmacro VAMO_INSTALL_FILES
  ; Then moved in over the old ones; a file that can't be moved puts every old one back. (Out of
  ; the unpacked folders first: the setup's working folder couldn't be removed.)
  SetOutPath "$INSTDIR"
  Call SwapInFiles
  ${If} $0 <> 0
    DetailPrint "A file of the installation could not be replaced: the installed version stays."
    MessageBox MB_OK|MB_ICONSTOP "A file in $INSTDIR could not be replaced (is it open?). The \
      installed version is as it was." /SD IDOK
    SetErrorLevel ${EXIT_NOT_REPLACED}
    Quit
  ${EndIf}
  SetOutPath "$INSTDIR"
  File "${FILES_LIST}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; Only now: what the older version had and this one doesn't ship.
  ${If} ${FileExists} "$PLUGINSDIR\old-files.txt"
    FileOpen $1 "$PLUGINSDIR\old-files.txt" r
    ${Do}
      ClearErrors
      FileRead $1 $R0
      ${If} ${Errors}
        ${Break}
      ${EndIf}
      ${TrimNewLines} $R0 $R0
      ${If} $R0 != ""
        Call IsShipped
        ${If} $R1 = 0
          DetailPrint "Removing $R0 (no longer shipped)"
          Delete "$INSTDIR\$R0"
        ${EndIf}
      ${EndIf}
    ${Loop}
    FileClose $1
  ${EndIf}

  SetOutPath "$INSTDIR\bin"
  CreateShortcut "$SMPROGRAMS\vamo.lnk" "$INSTDIR\bin\vamo.exe" "" "$INSTDIR\bin\vamo.exe" 0
  CreateShortcut "$SMPROGRAMS\${DEMO_NAME}.lnk" "$INSTDIR\bin\vamo-demo.exe" "" \
    "$INSTDIR\bin\vamo-demo.exe" 0

  ; Saved lists open in vamo from the file manager.
  WriteRegStr SHCTX "Software\Classes\.vamolist" "" "${LIST_TYPE}"
  WriteRegStr SHCTX "Software\Classes\.vamolist\OpenWithProgids" "${LIST_TYPE}" ""
  WriteRegStr SHCTX "Software\Classes\${LIST_TYPE}" "" "vamo control list"
  WriteRegStr SHCTX "Software\Classes\${LIST_TYPE}\DefaultIcon" "" "$INSTDIR\bin\vamo.exe,0"
  WriteRegStr SHCTX "Software\Classes\${LIST_TYPE}\shell\open\command" "" \
    '"$INSTDIR\bin\vamo.exe" "%1"'
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "vamo"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "vamo"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\bin\vamo.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallMode" "$MultiUser.InstallMode"
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section /o "Desktop shortcut" SecDesktop
  SetOutPath "$INSTDIR\bin"
  CreateShortcut "$DESKTOP\vamo.lnk" "$INSTDIR\bin\vamo.exe" "" "$INSTDIR\bin\vamo.exe" 0
SectionEnd

; ---- the uninstaller -----------------------------------------------------------------------------

Function un.onInit
  StrCpy $UninstallerDir $INSTDIR
  SetRegView 64
  !insertmacro MULTIUSER_UNINIT
  ; The installation this uninstaller belongs to decides, not the other one there may be: a
  ; per-user one is removed per user even by an administrator.
  StrCpy $INSTDIR $UninstallerDir
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    StrCpy $MultiUser.InstallMode "CurrentUser"
    SetShellVarContext current
  ${ElseIf} $1 == $INSTDIR
    StrCpy $MultiUser.InstallMode "AllUsers"
    SetShellVarContext all
  ${EndIf}
FunctionEnd

Section "un.vamo" UnSecProgram
  SectionIn RO
  Call un.WaitUntilVamoCloses
  ; The type goes only where it still opens this vamo.
  ReadRegStr $0 SHCTX "Software\Classes\.vamolist" ""
  ${If} $0 == "${LIST_TYPE}"
    DeleteRegValue SHCTX "Software\Classes\.vamolist" ""
  ${EndIf}
  DeleteRegValue SHCTX "Software\Classes\.vamolist\OpenWithProgids" "${LIST_TYPE}"
  DeleteRegKey /ifempty SHCTX "Software\Classes\.vamolist\OpenWithProgids"
  DeleteRegKey /ifempty SHCTX "Software\Classes\.vamolist"
  DeleteRegKey SHCTX "Software\Classes\${LIST_TYPE}"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  Delete "$SMPROGRAMS\vamo.lnk"
  Delete "$SMPROGRAMS\${DEMO_NAME}.lnk"
  Delete "$DESKTOP\vamo.lnk"
  !insertmacro VAMO_UNINSTALL_FILES
  Delete "$INSTDIR\vamo-files.txt"
  ; The entry stays while anything of the programs is left, so that the uninstall can be run again.
  Call un.AnyShippedLeft
  ${If} $0 = 1
    DetailPrint "Some files in $INSTDIR\bin could not be removed: the uninstall entry stays."
    SetErrorLevel 2
  ${Else}
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ${EndIf}
SectionEnd

Section /o "un.Remove my settings and journal" UnSecSettings
  ; The current user's own folder, whichever installation this was; nothing else in it.
  SetShellVarContext current
  Delete "$APPDATA\vamo\vamo.cff"
  Delete "$APPDATA\vamo\journal.txt"
SectionEnd
