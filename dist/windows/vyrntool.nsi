# SPDX-License-Identifier: Apache-2.0
# The Windows installer (makensis; scripts/package-windows.sh passes VERSION, FILES, UNFILES,
# ICON, OUTFILE and, when there is one, URL). Installs for the current user by default (no
# administrator needed, none asked for), for all users with /ALLUSERS (run as administrator);
# /D=FOLDER chooses the folder in both, and an upgrade goes where the first install went. A
# running copy of the program (its named mutex) is asked to close first: /CLOSE does so on a
# silent run, which otherwise ends with exit status 2 and changes nothing. vyrnctl on the PATH
# is a component (/PATH, /NOPATH). uninstall.exe beside the programs is how vyrntool knows it
# is an installed copy (its settings then go to %APPDATA%\vyrntool). The uninstaller
# removes exactly the files the installer put there, never the folder's other contents,
# and leaves the user's settings alone.
# A 64-bit installer: the programs are 64-bit, and so it runs where they run.
Target amd64-unicode
SetCompressor /SOLID lzma
!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include WordFunc.nsh
!include Sections.nsh
!include StrFunc.nsh
${StrStr}
${UnStrStr}

!define PRODUCT "VyrnM1 Configuration Tool"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VyrnTool"
!define APP_PATHS_KEY "Software\Microsoft\Windows\CurrentVersion\App Paths\vyrntool.exe"
!define MACHINE_ENV_KEY "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
ManifestDPIAware true
ManifestSupportedOS {8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
# No InstallDir: .onInit tells /D from the default by $INSTDIR being set.
VIProductVersion "${VERSION}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "CompanyName" "Kelto"
VIAddVersionKey "LegalCopyright" "Apache License 2.0"

!ifdef SIGN
    !uninstfinalize '${SIGN} "%1"' = 0
!endif

Var AllUsers
Var CloseAsked

!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_UNCONFIRMPAGE_TEXT_TOP "$(KeptText)"
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"

LangString RunningText ${LANG_ENGLISH} "${PRODUCT} is open. Click OK to close it and go on, or Cancel to stop here."
LangString RunningText ${LANG_SIMPCHINESE} "${PRODUCT} 正在运行。单击“确定”将其关闭并继续，或单击“取消”停止。"
LangString StillRunningText ${LANG_ENGLISH} "${PRODUCT} (or vyrnctl) is still running. Close it, then click Retry; Cancel stops here and changes nothing."
LangString StillRunningText ${LANG_SIMPCHINESE} "${PRODUCT}（或 vyrnctl）仍在运行。请将其关闭后单击“重试”；单击“取消”将停止，不做任何更改。"
LangString ProgramsSection ${LANG_ENGLISH} "The programs"
LangString ProgramsSection ${LANG_SIMPCHINESE} "程序"
LangString PathSection ${LANG_ENGLISH} "vyrnctl on the PATH"
LangString PathSection ${LANG_SIMPCHINESE} "将 vyrnctl 加入 PATH"
LangString PathTooLongText ${LANG_ENGLISH} "The PATH is too long to change safely: vyrnctl was not added to it."
LangString PathTooLongText ${LANG_SIMPCHINESE} "PATH 过长，无法安全修改：未将 vyrnctl 加入其中。"
LangString AdminText ${LANG_ENGLISH} "Installing for all users needs an administrator."
LangString AdminText ${LANG_SIMPCHINESE} "为所有用户安装需要管理员权限。"
LangString KeptText ${LANG_ENGLISH} "Your own files stay: the settings in %APPDATA%\vyrntool (appConfig.xml), and every Setting.xml, record and station log you saved."
LangString KeptText ${LANG_SIMPCHINESE} "您自己的文件将保留：%APPDATA%\vyrntool 中的设置（appConfig.xml），以及您保存的每个 Setting.xml、记录和工位日志。"

!macro ChooseMode UN
Function ${UN}ChooseMode
    StrCpy $AllUsers 0
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/ALLUSERS" $R1
    ${IfNot} ${Errors}
        StrCpy $AllUsers 1
    ${EndIf}
    ${If} $AllUsers == 1
        UserInfo::GetAccountType
        Pop $R2
        ${If} $R2 != "Admin"
            MessageBox MB_ICONSTOP "$(AdminText)" /SD IDOK
            SetErrorLevel 740
            Quit
        ${EndIf}
        SetShellVarContext all
    ${Else}
        SetShellVarContext current
    ${EndIf}
FunctionEnd
!macroend
!insertmacro ChooseMode ""
!insertmacro ChooseMode "un."

# The names support/RunningMark.h gives: Local\ for this session, Global\ for the others.
!define EVENT_LOCAL "Local\VyrnTool.Close"
!define EVENT_GLOBAL "Global\VyrnTool.Close"

!macro IsRunningName NAME
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${NAME}") p .r1'
    ${If} $1 P<> 0
        System::Call 'kernel32::CloseHandle(p r1)'
        StrCpy $0 1
    ${EndIf}
!macroend

!macro SetEventNamed NAME SET
    System::Call 'kernel32::OpenEventW(i 0x0002, i 0, w "${NAME}") p .r1'
    ${If} $1 P<> 0
        ${If} ${SET} == 1
            System::Call 'kernel32::SetEvent(p r1)'
        ${Else}
            System::Call 'kernel32::ResetEvent(p r1)'
        ${EndIf}
        System::Call 'kernel32::CloseHandle(p r1)'
    ${EndIf}
!macroend

# Makes way for the files: a running copy is asked to close (or, silent without /CLOSE,
# nothing is done: exit status 2). Returns only once no copy runs.
!macro MakeWay UN
Function ${UN}IsRunning
    StrCpy $0 0
    !insertmacro IsRunningName "Local\VyrnTool.Running"
    !insertmacro IsRunningName "Global\VyrnTool.Running"
FunctionEnd

Function ${UN}MakeWay
    Call ${UN}IsRunning
    ${If} $0 == 0
        Return
    ${EndIf}
    ${If} ${Silent}
    ${AndIf} $CloseAsked != 1
        SetErrorLevel 2
        Quit
    ${EndIf}
    ${IfNot} ${Silent}
        MessageBox MB_OKCANCEL|MB_ICONEXCLAMATION "$(RunningText)" IDOK +3
        SetErrorLevel 2
        Quit
    ${EndIf}
    again:
    # The window closes as a user closes it, vyrnctl as on Ctrl-C: within seconds. Asked
    # again each time round, for a copy that started after the first request.
    StrCpy $2 0
    ${Do}
        !insertmacro SetEventNamed "${EVENT_LOCAL}" 1
        !insertmacro SetEventNamed "${EVENT_GLOBAL}" 1
        Call ${UN}IsRunning
        ${If} $0 == 0
            ${Break}
        ${EndIf}
        Sleep 100
        IntOp $2 $2 + 1
    ${LoopUntil} $2 >= 150
    !insertmacro SetEventNamed "${EVENT_LOCAL}" 0
    !insertmacro SetEventNamed "${EVENT_GLOBAL}" 0
    ${If} $0 == 1
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(StillRunningText)" /SD IDCANCEL IDRETRY again
        SetErrorLevel 2
        Quit
    ${EndIf}
FunctionEnd

Function ${UN}ReadOptions
    ${GetParameters} $R0
    StrCpy $CloseAsked 0
    ClearErrors
    ${GetOptions} $R0 "/CLOSE" $R1
    ${IfNot} ${Errors}
        StrCpy $CloseAsked 1
    ${EndIf}
FunctionEnd
!macroend
!insertmacro MakeWay ""
!insertmacro MakeWay "un."

# The PATH of this mode: the user's, or the machine's for all users. A value longer than
# NSIS's strings is left alone rather than cut.
!macro PathEdit UN
Function ${UN}PathEdit
    # $R8: "+FOLDER" adds it, "-FOLDER" takes it out.
    ${If} $AllUsers == 1
        ReadRegStr $R9 HKLM "${MACHINE_ENV_KEY}" "Path"
    ${Else}
        ReadRegStr $R9 HKCU "Environment" "Path"
    ${EndIf}
    StrLen $R7 "$R9;$INSTDIR"
    IntOp $R5 ${NSIS_MAX_STRLEN} - 1
    ${If} $R7 >= $R5
        DetailPrint "$(PathTooLongText)"
        Return
    ${EndIf}
    ${WordAdd} "$R9" ";" "$R8" $R6
    ${If} $R6 == $R9
        Return
    ${EndIf}
    ${If} $AllUsers == 1
        ${If} $R6 == ""
            DeleteRegValue HKLM "${MACHINE_ENV_KEY}" "Path"
        ${Else}
            WriteRegExpandStr HKLM "${MACHINE_ENV_KEY}" "Path" "$R6"
        ${EndIf}
    ${Else}
        ${If} $R6 == ""
            DeleteRegValue HKCU "Environment" "Path"
        ${Else}
            WriteRegExpandStr HKCU "Environment" "Path" "$R6"
        ${EndIf}
    ${EndIf}
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=2000
FunctionEnd
!macroend
!insertmacro PathEdit ""
!insertmacro PathEdit "un."

# The pages speak the program's language when the user chose one in it (appConfig.xml's
# Language), else the system's.
# $R3: the rest of $R2 from TEXT on, empty when it is not there.
!macro FindIn UN TEXT
    !if "${UN}" == "un."
        ${UnStrStr} $R3 $R2 `${TEXT}`
    !else
        ${StrStr} $R3 $R2 `${TEXT}`
    !endif
!macroend

!macro ProgramLanguage UN
Function ${UN}ProgramLanguage
    ReadEnvStr $R0 APPDATA
    ClearErrors
    FileOpen $R1 "$R0\vyrntool\appConfig.xml" r
    ${If} ${Errors}
        Return
    ${EndIf}
    ${Do}
        ClearErrors
        FileRead $R1 $R2
        ${If} ${Errors}
            ${Break}
        ${EndIf}
        !insertmacro FindIn "${UN}" 'Language="zh'
        ${If} $R3 != ""
            StrCpy $LANGUAGE ${LANG_SIMPCHINESE}
            ${Break}
        ${EndIf}
        !insertmacro FindIn "${UN}" 'Language="en'
        ${If} $R3 != ""
            StrCpy $LANGUAGE ${LANG_ENGLISH}
            ${Break}
        ${EndIf}
    ${Loop}
    FileClose $R1
FunctionEnd
!macroend
!insertmacro ProgramLanguage ""
!insertmacro ProgramLanguage "un."

Function .onInit
    SetRegView 64
    Call ProgramLanguage
    Call ChooseMode
    Call ReadOptions
    # /D sets $INSTDIR before this runs; without it, an upgrade goes where the first install went.
    ${If} $INSTDIR == ""
        ReadRegStr $INSTDIR SHCTX "${UNINSTALL_KEY}" "InstallLocation"
    ${EndIf}
    ${If} $INSTDIR == ""
    ${AndIf} $AllUsers == 1
        StrCpy $INSTDIR "$PROGRAMFILES64\VyrnTool"
    ${ElseIf} $INSTDIR == ""
        StrCpy $INSTDIR "$LOCALAPPDATA\Programs\VyrnTool"
    ${EndIf}
    Call ChoosePath
    Call MakeWay
FunctionEnd

Section "$(ProgramsSection)" SecPrograms
    SectionIn RO
    # Again: the program may have been started while the pages were shown.
    Call MakeWay
    SetOutPath "$INSTDIR"
    !include "${FILES}"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\vyrntool.exe"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "Kelto"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vyrntool.exe,0"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    !ifdef URL
        WriteRegStr SHCTX "${UNINSTALL_KEY}" "URLInfoAbout" "${URL}"
    !endif
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
    ${If} $AllUsers == 1
        WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /ALLUSERS'
        WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /ALLUSERS /S'
    ${Else}
        WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
        WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    ${EndIf}
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
    # Win+R and the shell's start find vyrntool by name.
    WriteRegStr SHCTX "${APP_PATHS_KEY}" "" "$INSTDIR\vyrntool.exe"
    WriteRegStr SHCTX "${APP_PATHS_KEY}" "Path" "$INSTDIR"
SectionEnd

Section /o "$(PathSection)" SecPath
    StrCpy $R8 "+$INSTDIR"
    Call PathEdit
SectionEnd

# vyrnctl on the PATH: off by default per user, on for all users; /PATH and /NOPATH choose.
Function ChoosePath
    ${If} $AllUsers == 1
        !insertmacro SelectSection ${SecPath}
    ${EndIf}
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/PATH" $R1
    ${IfNot} ${Errors}
        !insertmacro SelectSection ${SecPath}
    ${EndIf}
    ClearErrors
    ${GetOptions} $R0 "/NOPATH" $R1
    ${IfNot} ${Errors}
        !insertmacro UnselectSection ${SecPath}
    ${EndIf}
FunctionEnd

# An upgrade without the option takes the folder off the PATH it put it on.
Section "-PathOff"
    ${IfNot} ${SectionIsSelected} ${SecPath}
        StrCpy $R8 "-$INSTDIR"
        Call PathEdit
    ${EndIf}
SectionEnd

Function un.onInit
    SetRegView 64
    Call un.ProgramLanguage
    Call un.ChooseMode
    Call un.ReadOptions
    Call un.MakeWay
FunctionEnd

Section "Uninstall"
    DetailPrint "$(KeptText)"
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    !include "${UNFILES}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
    DeleteRegKey SHCTX "${APP_PATHS_KEY}"
    StrCpy $R8 "-$INSTDIR"
    Call un.PathEdit
    # The window's log, the program's own (not the user's): this user's, whichever the mode.
    ReadEnvStr $0 LOCALAPPDATA
    ${If} $0 != ""
        Delete "$0\vyrntool\logs\vyrntool.log"
        Delete "$0\vyrntool\logs\vyrntool.log.*"
        RMDir "$0\vyrntool\logs"
        RMDir "$0\vyrntool"
    ${EndIf}
    # The stations' port-folder locks, the machine's: only this program makes them.
    ReadEnvStr $0 ProgramData
    ${If} $0 != ""
        Delete "$0\vyrntool\vyrnctl-station-*.lock"
        RMDir "$0\vyrntool"
    ${EndIf}
SectionEnd
