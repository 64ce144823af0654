; Installer of the KORVA console (Inno Setup 6.3 or newer), compiled by scripts\package-windows.ps1:
;   ISCC.exe /DAppVersion=0.1.0 /DDeployDir=<deployed folder> /DOutDir=<folder> /DRepoDir=<checkout> korva.iss
; The texts the operator sees come from Inno Setup's Brazilian Portuguese messages; this file stays
; ASCII so that every Inno Setup version reads it the same way.

#ifndef AppVersion
  #error Define AppVersion (ISCC /DAppVersion=...)
#endif
#ifndef DeployDir
  #error Define DeployDir, the folder windeployqt filled (ISCC /DDeployDir=...)
#endif
#ifndef OutDir
  #error Define OutDir, where the installer is written (ISCC /DOutDir=...)
#endif
#ifndef RepoDir
  #error Define RepoDir, the checkout (ISCC /DRepoDir=...)
#endif

[Setup]
; Fixed for good: Windows recognises later versions as updates of this installation by it.
AppId={{5B8D3582-2327-4F89-A6AF-D0A8F4CB5B32}
AppName=KORVA
AppVersion={#AppVersion}
AppVerName=KORVA {#AppVersion}
AppPublisher=KORVA
DefaultDirName={autopf}\KORVA
DefaultGroupName=KORVA
DisableProgramGroupPage=yes
; For every user (Program Files) by default; the wizard also offers an installation for the
; current user only, which needs no administrator rights.
PrivilegesRequired=admin
PrivilegesRequiredOverridesAllowed=dialog
ArchitecturesAllowed=x64compatible
ArchitecturesInstallIn64BitMode=x64compatible
MinVersion=10.0
OutputDir={#OutDir}
OutputBaseFilename=korva-{#AppVersion}-win64-setup
SetupIconFile={#RepoDir}\assets\icons\korva.ico
UninstallDisplayIcon={app}\korva.exe
UninstallDisplayName=KORVA
Compression=lzma2
SolidCompression=yes
WizardStyle=modern
; A running console keeps its files open: the wizard asks to close it before replacing them.
CloseApplications=yes
RestartApplications=no

[Languages]
Name: "brazilianportuguese"; MessagesFile: "compiler:Languages\BrazilianPortuguese.isl"

[Tasks]
Name: "desktopicon"; Description: "{cm:CreateDesktopIcon}"; GroupDescription: "{cm:AdditionalIcons}"; Flags: unchecked

[Files]
Source: "{#DeployDir}\*"; DestDir: "{app}"; Flags: ignoreversion recursesubdirs createallsubdirs

[Icons]
Name: "{group}\KORVA"; Filename: "{app}\korva.exe"; WorkingDir: "{app}"
Name: "{group}\{cm:UninstallProgram,KORVA}"; Filename: "{uninstallexe}"
Name: "{autodesktop}\KORVA"; Filename: "{app}\korva.exe"; WorkingDir: "{app}"; Tasks: desktopicon

[Run]
Filename: "{app}\korva.exe"; Description: "{cm:LaunchProgram,KORVA}"; Flags: nowait postinstall skipifsilent

; The operator's settings (%APPDATA%\KORVA) and the session in the Windows Credential Manager are
; left in place on uninstall, as a reinstallation expects them.
