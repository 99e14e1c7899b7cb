; The installer of the KV73 Settings Tool for 64-bit Windows. Built by the
; target windows_installer (packaging/windows/CMakeLists.txt), which passes
;   /DVERSION=1.0.0 /DEXE=path\kv73config.exe /DCTL_EXE=path\kv73ctl.exe
;   /DICON=path\kv73config.ico /DREADME=path\README.md
;   /DOUTFILE=path\kv73config-1.0.0-setup.exe
; /S installs and uninstalls without a window. The folder goes into the
; system's PATH, so that kv73ctl runs from any prompt, when the component
; page's "kv73ctl in PATH" is ticked; silently, when /PATH is given too
; ("setup.exe /S /PATH"). The uninstall removes every file and key the
; install made, and the folder from PATH.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "WinMessages.nsh"
!include "WordFunc.nsh"

!define PRODUCT "KV73 Settings Tool"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KV73SettingsTool"
!define PROG_ID "KV73.SettingsProfile"
!define ENVIRONMENT_KEY "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"

Name "${PRODUCT}"
; The program's icon and name, where NSIS would show its own.
Icon "${ICON}"
UninstallIcon "${ICON}"
BrandingText "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
RequestExecutionLevel admin
ShowInstDetails nevershow
ShowUninstDetails nevershow
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "LegalCopyright" "Kelmor"

Page components
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "-Install"
  SetRegView 64
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "/oname=kv73config.exe" "${EXE}"
  File "/oname=kv73ctl.exe" "${CTL_EXE}"
  File "/oname=README.md" "${README}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\kv73config.exe"

  ; A double-clicked .sf opens the profile in the program.
  WriteRegStr HKLM "Software\Classes\.sf" "" "${PROG_ID}"
  WriteRegStr HKLM "Software\Classes\${PROG_ID}" "" "KV73 settings profile"
  WriteRegStr HKLM "Software\Classes\${PROG_ID}\DefaultIcon" "" "$INSTDIR\kv73config.exe,0"
  WriteRegStr HKLM "Software\Classes\${PROG_ID}\shell\open\command" "" '"$INSTDIR\kv73config.exe" "%1"'

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Kelmor"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kv73config.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

  ; Explorer shows the new file type's icon at once.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

; Off unless chosen: a PATH entry reaches every program of the machine.
Section /o "kv73ctl in PATH" SecPath
  SetRegView 64
  ReadRegStr $0 HKLM "${ENVIRONMENT_KEY}" "Path"
  StrLen $1 "$0;$INSTDIR"
  ; NSIS reads and writes no longer text: a PATH cut short would cost the
  ; machine its other folders, so a PATH that long is left as it is.
  ${If} $1 >= ${NSIS_MAX_STRLEN}
    MessageBox MB_OK|MB_ICONEXCLAMATION "PATH is too long to change; add $INSTDIR to it yourself to run kv73ctl from any prompt." /SD IDOK
  ${Else}
    ${WordAdd} "$0" ";" "+$INSTDIR" $0
    WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" "$0"
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "InPath" 1
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
  ${EndIf}
SectionEnd

Function .onInit
  ClearErrors
  ${GetOptions} $CMDLINE "/PATH" $0
  ${IfNot} ${Errors}
    SectionSetFlags ${SecPath} ${SF_SELECTED}
  ${EndIf}
FunctionEnd

Section "Uninstall"
  SetRegView 64
  SetShellVarContext all
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$INSTDIR\kv73config.exe"
  Delete "$INSTDIR\kv73ctl.exe"
  Delete "$INSTDIR\README.md"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  ; .sf is left alone if another program has taken it since.
  ReadRegStr $0 HKLM "Software\Classes\.sf" ""
  ${If} $0 == "${PROG_ID}"
    DeleteRegKey HKLM "Software\Classes\.sf"
  ${EndIf}
  DeleteRegKey HKLM "Software\Classes\${PROG_ID}"

  ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "InPath"
  ReadRegStr $1 HKLM "${ENVIRONMENT_KEY}" "Path"
  StrLen $2 $1
  ${If} $0 == 1
  ${AndIf} $2 < ${NSIS_MAX_STRLEN}
    ${un.WordAdd} "$1" ";" "-$INSTDIR" $1
    WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" "$1"
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
  ${EndIf}
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
