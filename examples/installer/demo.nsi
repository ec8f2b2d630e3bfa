; An installer for an application started by the launcher: the renamed
; launcher, its settings file and the application's jar, a file type that
; opens with the application, and an uninstaller that takes it all away.
; Build it on Linux with build-installer beside this script, which makes
; demo.jar from src/ and passes every file as an absolute path (makensis
; resolves a relative one from this script's folder):
;     examples/installer/build-installer build/win64/kesto64.exe
; With "Single Instance=yes" in demo.ini, a document opened while the
; application runs reaches its secondaryMain instead of a second start.

Unicode true
!include "LogicLib.nsh"

; The files that go into the installer; a build passes its own with -D.
!ifndef LAUNCHER
  !define LAUNCHER "kesto64.exe"
!endif
!ifndef SETTINGS
  !define SETTINGS "${__FILEDIR__}\demo.ini"
!endif
!ifndef JAR
  !define JAR "demo.jar"
!endif
!ifndef OUTFILE
  !define OUTFILE "demo-setup.exe"
!endif

!define APP "Demo"
!define EXE "demo.exe"
!define EXT ".kdemo"
!define FILETYPE "Demo.Document"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP}"

Name "${APP}"
OutFile "${OUTFILE}"
RequestExecutionLevel admin
!ifdef WIN64
  ; A 64-bit launcher loads a 64-bit runtime: install and register it where
  ; 64-bit programs look.
  InstallDir "$PROGRAMFILES64\${APP}"
!else
  InstallDir "$PROGRAMFILES\${APP}"
!endif

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
!ifdef WIN64
  SetRegView 64
!endif
FunctionEnd

Function un.onInit
!ifdef WIN64
  SetRegView 64
!endif
FunctionEnd

Section "Install"
  SetOutPath "$INSTDIR"
  ; The launcher takes the application's name; it reads the settings file
  ; of the same name beside it.
  File "/oname=${EXE}" "${LAUNCHER}"
  File "/oname=demo.ini" "${SETTINGS}"
  File "/oname=demo.jar" "${JAR}"
!ifdef RUNTIME
  ; A runtime of its own, for machines without Java: the launcher looks in
  ; its runtime\ subfolder before it searches the installed ones.
  SetOutPath "$INSTDIR\runtime"
  File /r "${RUNTIME}\*.*"
  SetOutPath "$INSTDIR"
!endif
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The file type: a document of it opens with the application, its path
  ; as the one argument.
  WriteRegStr HKCR "${EXT}" "" "${FILETYPE}"
  WriteRegStr HKCR "${FILETYPE}" "" "${APP} document"
  WriteRegStr HKCR "${FILETYPE}\DefaultIcon" "" "$INSTDIR\${EXE},0"
  WriteRegStr HKCR "${FILETYPE}\shell\open\command" "" '"$INSTDIR\${EXE}" "%1"'

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${APP}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

  ; Explorer caches file types: tell it this one changed.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Section "Uninstall"
  ; Only what the installer put there: a folder the user chose may hold
  ; other files, so no recursive delete.
  Delete "$INSTDIR\${EXE}"
  Delete "$INSTDIR\demo.ini"
  Delete "$INSTDIR\demo.jar"
  Delete "$INSTDIR\uninstall.exe"
!ifdef RUNTIME
  RMDir /r "$INSTDIR\runtime"
!endif
  RMDir "$INSTDIR"

  ; The file type only while it is still ours.
  ReadRegStr $0 HKCR "${EXT}" ""
  ${If} $0 == "${FILETYPE}"
    DeleteRegKey HKCR "${EXT}"
  ${EndIf}
  DeleteRegKey HKCR "${FILETYPE}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
