; Installer of both programs for Windows, built by scripts/windows.sh:
;   makensis -DVERSION=x.y.z -DSOURCE=<package folder> -DOUTFILE=<setup.exe>
;            -DUNINSTALL_LIST=<nsh with a Delete/RMDir line per packed file> installer.nsi
; Installs for every user under Program Files; each user's settings
; (%APPDATA%\VelkorQ9, %APPDATA%\VelkorGSM) stay in place on uninstall.
; A 64-bit installer for 64-bit programs: it sees the 64-bit Program Files and
; registry as they do (and runs under a 64-bit-only Wine).
Target amd64-unicode
SetCompressor /SOLID lzma
!include "MUI2.nsh"

!define PRODUCT "Velkor configurators"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VelkorConfigurators"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin

!define MUI_ICON "VelkorQ9.ico"
!define MUI_UNICON "VelkorQ9.ico"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

Section "Install"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File /r "${SOURCE}\*.*"
  File "VelkorQ9.ico"
  File "VelkorGSM.ico"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\VelkorQ9.lnk" "$INSTDIR\VelkorQ9.exe" "" "$INSTDIR\VelkorQ9.ico" 0
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\VelkorGSM.lnk" "$INSTDIR\VelkorGSM.exe" "" "$INSTDIR\VelkorGSM.ico" 0
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Uninstall.lnk" "$INSTDIR\Uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\VelkorQ9.ico"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes what the installer put down and nothing else: the users' settings
; folders under %APPDATA% are theirs.
Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\${PRODUCT}\VelkorQ9.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\VelkorGSM.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Uninstall.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  !include "${UNINSTALL_LIST}"
  Delete "$INSTDIR\VelkorQ9.ico"
  Delete "$INSTDIR\VelkorGSM.ico"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
