; tarnwick.nsi - the Windows installer, built with makensis:
;   makensis -DVERSION=x.y.z -DEXE=Tarnwick.exe -DICON=tarnwick.ico -DOUTFILE=setup.exe tarnwick.nsi
;
; Installs for the current user only, without administrator rights: the
; program in %LOCALAPPDATA%\Programs\Tarnwick, a Start-menu entry, a
; "Send to > Tarnwick" shortcut (Explorer passes every selected file to one
; process) and an uninstaller. The only registry entries are the
; uninstaller's, under HKCU, so "Apps & features" lists it.
; /S installs silently; /D=FOLDER (last on the command line) picks the folder.
; The program is 64-bit only, and so is its installer (which also runs on a
; Wine without 32-bit support).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!ifndef VERSION
  !error "VERSION is not defined"
!endif

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarnwick"

Name "Tarnwick ${VERSION}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$LOCALAPPDATA\Programs\Tarnwick"
ShowInstDetails nevershow
ShowUninstDetails nevershow
BrandingText "Tarnwick ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "Tarnwick"
VIAddVersionKey /LANG=1033 "FileDescription" "Tarnwick ${VERSION} installer"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Tarnwick developers"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "Tarnwick"
  SetOutPath "$INSTDIR"
  File "/oname=Tarnwick.exe" "${EXE}"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Tarnwick.lnk" "$INSTDIR\Tarnwick.exe" "" "$INSTDIR\Tarnwick.exe" 0
  CreateShortcut "$SENDTO\Tarnwick.lnk" "$INSTDIR\Tarnwick.exe" "" "$INSTDIR\Tarnwick.exe" 0
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Tarnwick"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Tarnwick developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Tarnwick.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes what the installer made, by name: never the folder's other files
; (the settings of a portable copy, say), so the folder goes only when empty.
Section "Uninstall"
  Delete "$SENDTO\Tarnwick.lnk"
  Delete "$SMPROGRAMS\Tarnwick.lnk"
  Delete "$INSTDIR\Tarnwick.exe"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
