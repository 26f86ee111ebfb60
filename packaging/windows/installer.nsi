; The Windows installer: the folder of the portable zip, installed for the
; current user alone (no administrator rights) into
; %LOCALAPPDATA%\Programs\htmllinkcheck, with a Start-menu entry, an entry in
; "Apps" (Settings) and an uninstaller that removes what it installed and
; nothing else. /S installs or uninstalls silently.
;
; scripts/package-windows runs makensis with
;   VERSION       the program's version
;   VERSION_QUAD  the same as four numbers, for the version resource
;   STAGE         the folder to install (the zip's content)
;   INSTALL_LIST  an include file that installs each file of the stage
;                 (SetOutPath and File lines)
;   REMOVE_LIST   an include file that removes them again and their folders
;                 (Delete and RMDir lines, without /r)
;   SIZE_KB       the stage's size, for "Apps"
;   ICON          the program icon
;   OUTFILE       the setup program to write

; The programs are 64-bit, and so is the setup (no 32-bit Windows needed).
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!define PRODUCT "HTMLリンクのチェック"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\htmllinkcheck"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\htmllinkcheck"
Icon "${ICON}"
UninstallIcon "${ICON}"

VIProductVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=1041 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1041 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "FileDescription" "${PRODUCT} のセットアップ"
VIAddVersionKey /LANG=1041 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "LegalCopyright" "Copyright (C) 2026 the htmllinkcheck developers"

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\htmllinkcheck.exe"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README-ja.txt"
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE DirectoryLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Japanese"

; The folder takes the program only when it is new or empty, or holds this
; program already: the files go in under fixed names (Qt6Core.dll,
; README-ja.txt, ...) and the uninstaller deletes them by those names, so a
; folder the user typed in that holds other files (another program's DLLs,
; the user's own) would have them overwritten, then deleted. Sets $R0 to 1
; when the folder may be used, else to 0.
Function InstallFolderIsFree
  StrCpy $R0 1
  ${DirState} "$INSTDIR" $R1
  ${If} $R1 == 1
  ${AndIfNot} ${FileExists} "$INSTDIR\htmllinkcheck.exe"
    StrCpy $R0 0
  ${EndIf}
FunctionEnd

!define FOLDER_IN_USE "$INSTDIR にはほかのファイルがあります。新しいフォルダーか空のフォルダーを選んでください。"

Function DirectoryLeave
  Call InstallFolderIsFree
  ${If} $R0 == 0
    MessageBox MB_OK|MB_ICONEXCLAMATION "${FOLDER_IN_USE}"
    Abort
  ${EndIf}
FunctionEnd

; /S /D=FOLDER shows no page: the same test, and the setup ends with exit
; code 2 and nothing installed.
Function .onInit
  ${If} ${Silent}
    Call InstallFolderIsFree
    ${If} $R0 == 0
      SetErrorLevel 2
      Abort
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "install"
  ; An earlier installation goes first, by its own uninstaller, run in its
  ; folder and waited for: the files that this version no longer has do
  ; not stay behind.
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} ${FileExists} "$0\uninstall.exe"
    ExecWait '"$0\uninstall.exe" /S _?=$0'
    Delete "$0\uninstall.exe"
    RMDir "$0"
  ${EndIf}
  !include "${INSTALL_LIST}"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The window opens on the folder it starts in: from the Start menu, the
  ; user's documents.
  SetOutPath "$DOCUMENTS"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\htmllinkcheck.exe" "" \
    "$INSTDIR\htmllinkcheck.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\htmllinkcheck.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "htmllinkcheck developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

Section "uninstall"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  !include "${REMOVE_LIST}"
  Delete "$INSTDIR\uninstall.exe"
  ; Without /r: a file the user put there stays, and so does the folder.
  RMDir "$INSTDIR"
  ; The folder of per-user programs, when this was the only one in it.
  RMDir "$LOCALAPPDATA\Programs"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
