; The Windows setup program. scripts/package-setup stages the files and writes
; the two lists this script includes; it passes:
;   VERSION        the version shown and registered (x.y.z)
;   STAGE          the staged files (vst3\..., tools\...)
;   OUTFILE        the setup program to write
;   ESTIMATED_KB   the installed size, for "Apps & features"
;   ICON           the installer's and uninstaller's icon
; Installs the bundle into the 64-bit VST 3 folder and the programs into
; Program Files\LUMIPANE; the uninstaller removes only the files it lists, and
; folders only once they are empty, so nothing a user put there is lost. A
; programs' folder that holds files of the same names and is not LUMIPANE's own
; is refused, since they would be written over now and deleted by the
; uninstaller later. Silently, /VST3=FOLDER chooses the VST 3 folder (before /D=,
; which must come last); a refusal then ends with exit status 2.

; A 64-bit setup program: the product is 64-bit, and wine64 runs no 32-bit code.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma
; The staged files carry the time of the last commit; installed files get it.
SetDateSave on

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include x64.nsh

!define PRODUCT "LUMIPANE"
!define PUBLISHER "Murelight"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
; Over an earlier installation, its folder is the default (/D= still wins).
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PUBLISHER}"

Var Vst3Dir

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_LICENSE "${STAGE}/tools/LICENSE.txt"
!define MUI_PAGE_HEADER_TEXT "The programs' folder"
!define MUI_PAGE_HEADER_SUBTEXT "Where dotreel, dotframes and lumipane-play go."
!define MUI_DIRECTORYPAGE_TEXT_TOP "dotreel.exe, dotframes.exe, lumipane-play.exe and the 32-bit dotreel.exe (in its x86 folder) are installed here."
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE ProgramsFolderLeave
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_PAGE_HEADER_TEXT "The VST 3 folder"
!define MUI_PAGE_HEADER_SUBTEXT "Where your host finds the plug-in."
!define MUI_DIRECTORYPAGE_TEXT_TOP "The plug-in, the folder LUMIPANE.vst3, is installed here. Hosts scan the standard VST 3 folder below; lumipane-play.exe finds the plug-in in whichever folder you choose."
!define MUI_DIRECTORYPAGE_VARIABLE $Vst3Dir
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_UNCONFIRMPAGE_TEXT_TOP "${PRODUCT}'s programs will be removed from the folder below, and its plug-in, LUMIPANE.vst3, from the VST 3 folder $Vst3Dir. Files you added stay."
!define MUI_UNCONFIRMPAGE_TEXT_LOCATION "The programs' folder:"
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; $R0: the first file in the programs' folder $INSTDIR that this installation
; would write over although the folder is not LUMIPANE's own; empty when none.
Function FindTakenName
    StrCpy $R0 ""
    ReadRegStr $R1 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ; The installation being repaired or upgraded (the comparison ignores case).
    ${If} $R1 == $INSTDIR
        Return
    ${EndIf}
    !include "${STAGE}/taken.nsh"
FunctionEnd

!define REFUSAL_TEXT "$INSTDIR already holds $R0, which is not LUMIPANE's: the setup program would replace it, and the uninstaller would later delete it. Choose an empty folder or LUMIPANE's own."

Function ProgramsFolderLeave
    Call FindTakenName
    ${If} $R0 != ""
        MessageBox MB_ICONSTOP|MB_OK "${REFUSAL_TEXT}"
        ; Stays on the page for another folder.
        Abort
    ${EndIf}
FunctionEnd

Function .onInit
    ${IfNot} ${RunningX64}
        MessageBox MB_ICONSTOP|MB_OK "${PRODUCT} needs 64-bit Windows." /SD IDOK
        Abort
    ${EndIf}
    SetRegView 64
    ; /VST3=FOLDER, then over an earlier installation its VST 3 folder, then
    ; the standard one.
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/VST3=" $Vst3Dir
    ${If} ${Errors}
    ${OrIf} $Vst3Dir == ""
        ReadRegStr $Vst3Dir HKLM "${UNINSTALL_KEY}" "Vst3Folder"
    ${EndIf}
    ${If} $Vst3Dir == ""
        StrCpy $Vst3Dir "$COMMONFILES64\VST3"
    ${EndIf}
    ; Interactively the programs' page refuses such a folder; silently nothing
    ; is installed.
    ${If} ${Silent}
        Call FindTakenName
        ${If} $R0 != ""
            SetErrorLevel 2
            Quit
        ${EndIf}
    ${EndIf}
FunctionEnd

Section "Install"
    SetShellVarContext all
    ; An earlier version's (or this one's) files go first, by its own uninstaller,
    ; so files it had and this version has not do not stay behind.
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != ""
    ${AndIf} ${FileExists} "$0\uninstall.exe"
        ExecWait '"$0\uninstall.exe" /S _?=$0'
        Delete "$0\uninstall.exe"
        RMDir "$0"
    ${EndIf}

    ; The VST 3 folder and the folders above it that do not exist yet: the
    ; uninstaller removes those it finds empty, and no other.
    StrCpy $1 ""
    StrCpy $2 $Vst3Dir
    ${Do}
        ${If} ${FileExists} "$2\*.*"
        ${OrIf} $2 == ""
            ${Break}
        ${EndIf}
        StrCpy $1 $2
        ${GetParent} $2 $2
    ${Loop}

    !include "${STAGE}/install.nsh"

    WriteUninstaller "$INSTDIR\uninstall.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "https://www.murelight.com/lumipane"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\uninstall.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Vst3Folder" "$Vst3Dir"
    ${If} $1 != ""
        WriteRegStr HKLM "${UNINSTALL_KEY}" "Vst3FolderCreatedFrom" "$1"
    ${EndIf}
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${ESTIMATED_KB}
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function un.onInit
    SetRegView 64
    ReadRegStr $Vst3Dir HKLM "${UNINSTALL_KEY}" "Vst3Folder"
    ${If} $Vst3Dir == ""
        StrCpy $Vst3Dir "$COMMONFILES64\VST3"
    ${EndIf}
FunctionEnd

Section "Uninstall"
    SetShellVarContext all
    !include "${STAGE}/uninstall.nsh"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    ; The VST 3 folder, and those above it, that the setup program made, once empty.
    ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "Vst3FolderCreatedFrom"
    ${If} $1 != ""
        StrCpy $2 $Vst3Dir
        ${Do}
            RMDir $2
            ${If} $2 == $1
            ${OrIf} $2 == ""
                ${Break}
            ${EndIf}
            ${un.GetParent} $2 $2
        ${Loop}
    ${EndIf}
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
