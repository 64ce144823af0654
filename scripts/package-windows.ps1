<#
.SYNOPSIS
    Builds korva.exe with MSVC 2022 (CMake preset windows-msvc), gathers everything it needs at run
    time into one folder, and makes a zip of that folder and an installer (Inno Setup 6).

.DESCRIPTION
    Steps: configure and build with the preset; copy korva.exe into a fresh folder; copy the DLLs of
    QCoro and QtKeychain; windeployqt (Qt's DLLs and plugins); Qt's Brazilian Portuguese translation;
    qt.conf; the Visual C++ runtime; the licences of the bundled fonts, icons and map; start the
    console from that folder once, up to its first frame, to prove nothing is missing; zip; installer.
    The demo back end is not packaged. Fonts, icons, sounds and the map are compiled into korva.exe.

.EXAMPLE
    powershell -ExecutionPolicy Bypass -File scripts\package-windows.ps1 -QtDir C:\Qt\6.4.3\msvc2019_64 -DepsDir C:\korva-deps
#>
param(
    # The Qt kit: the folder that holds bin\windeployqt.exe and lib\cmake\Qt6.
    [string]$QtDir = $env:QTDIR,
    # The folder scripts\build-windows-deps.ps1 filled.
    [string]$DepsDir = $(if ($env:KORVA_DEPS) { $env:KORVA_DEPS } else { 'C:\korva-deps' }),
    # CMake's build folder; by default the preset's (build\windows-msvc).
    [string]$BuildDir = '',
    # Where the deployed folder, the zip and the installer are written; by default dist\.
    [string]$OutDir = '',
    # The server the console talks to unless KORVA_BASE_URL is set (scheme and host, no trailing
    # slash). Empty: the build keeps what it was configured with (at first the CMake default).
    [string]$BaseUrl = '',
    # Only the folder and the zip.
    [switch]$SkipInstaller,
    # Do not start the packaged console to check it.
    [switch]$SkipSmokeTest
)

$ErrorActionPreference = 'Stop'
Set-StrictMode -Version Latest
# PowerShell 7.3+: native exit codes are checked by hand below, the same way as in Windows PowerShell 5.1.
$PSNativeCommandUseErrorActionPreference = $false

. (Join-Path $PSScriptRoot 'windows-common.ps1')

function Write-Step([string]$Text) {
    Write-Host ""
    Write-Host "=== $Text"
}

# Relative folders are taken from where the script was started (it later works from the checkout).
function Get-FullPath([string]$Path) {
    if ([System.IO.Path]::IsPathRooted($Path)) {
        return [System.IO.Path]::GetFullPath($Path)
    }
    return [System.IO.Path]::GetFullPath((Join-Path (Get-Location).Path $Path))
}

$repo = (Resolve-Path (Join-Path $PSScriptRoot '..')).Path
if ($BuildDir) {
    $BuildDir = Get-FullPath $BuildDir
} else {
    $BuildDir = Join-Path $repo 'build\windows-msvc'
}
if ($OutDir) {
    $OutDir = Get-FullPath $OutDir
} else {
    $OutDir = Join-Path $repo 'dist'
}

# --- What the build and the package need --------------------------------------------------------
Assert-CMake
if (-not $QtDir) {
    throw 'Give the Qt kit with -QtDir (for example C:\Qt\6.4.3\msvc2019_64) or set QTDIR.'
}
$QtDir = (Resolve-Path $QtDir).Path
$windeployqt = Join-Path $QtDir 'bin\windeployqt.exe'
if (-not (Test-Path $windeployqt)) {
    throw "$windeployqt is missing: -QtDir must be the MSVC kit folder, for example C:\Qt\6.4.3\msvc2019_64."
}
# The Qt modules korva.exe links (CMakeLists.txt), with the installer's name of the component.
$qtModules = [ordered]@{
    'Qt6Core'        = 'the MSVC 64-bit kit'
    'Qt6Concurrent'  = 'the MSVC 64-bit kit'
    'Qt6Network'     = 'the MSVC 64-bit kit'
    'Qt6Gui'         = 'the MSVC 64-bit kit'
    'Qt6Widgets'     = 'the MSVC 64-bit kit'
    'Qt6Svg'         = 'the MSVC 64-bit kit (Qt SVG)'
    'Qt6WebSockets'  = 'Additional Libraries > Qt WebSockets'
    'Qt6Multimedia'  = 'Additional Libraries > Qt Multimedia'
    'Qt6Charts'      = 'Additional Libraries > Qt Charts'
}
foreach ($module in $qtModules.Keys) {
    if (-not (Test-Path (Join-Path $QtDir "lib\cmake\$module\${module}Config.cmake"))) {
        throw "Qt module $module is missing from ${QtDir}: install it with the Qt Maintenance Tool ($($qtModules[$module]))."
    }
}
$qtTranslation = Join-Path $QtDir 'translations\qtbase_pt_BR.qm'
if (-not (Test-Path $qtTranslation)) {
    throw "$qtTranslation is missing: the Qt kit has no translations folder."
}
if (-not (Test-Path $DepsDir)) {
    throw "$DepsDir does not exist: run scripts\build-windows-deps.ps1 first (or give -DepsDir)."
}
$DepsDir = (Resolve-Path $DepsDir).Path

$cmakeLists = Get-Content -Raw (Join-Path $repo 'CMakeLists.txt')
$versionMatch = [regex]::Match($cmakeLists, 'project\(korva VERSION ([0-9.]+)')
if (-not $versionMatch.Success) {
    throw 'The version was not found in CMakeLists.txt (project(korva VERSION x.y.z)).'
}
$version = $versionMatch.Groups[1].Value
$packageName = "korva-$version-win64"

$iscc = $null
if (-not $SkipInstaller) {
    $candidates = @(
        "${env:ProgramFiles(x86)}\Inno Setup 6\ISCC.exe",
        "$env:ProgramFiles\Inno Setup 6\ISCC.exe",
        "$env:LOCALAPPDATA\Programs\Inno Setup 6\ISCC.exe"
    )
    $onPath = Get-Command 'ISCC.exe' -ErrorAction SilentlyContinue
    if ($onPath) {
        $candidates = @($onPath.Path) + $candidates
    }
    foreach ($candidate in $candidates) {
        if (Test-Path $candidate) {
            $iscc = $candidate
            break
        }
    }
    if (-not $iscc) {
        throw 'Inno Setup 6 (ISCC.exe) was not found. Install it (winget install --id JRSoftware.InnoSetup) or pass -SkipInstaller.'
    }
}

# --- Build ------------------------------------------------------------------------------------------
Write-Step "Configure and build korva $version"
# The preset reads these two (CMAKE_PREFIX_PATH); CMake wants forward slashes.
$env:QTDIR = $QtDir -replace '\\', '/'
$env:KORVA_DEPS = $DepsDir -replace '\\', '/'
$configure = @('--preset', 'windows-msvc', '-B', $BuildDir)
if ($BaseUrl) {
    $configure += "-DKORVA_DEFAULT_BASE_URL=$BaseUrl"
}
Push-Location $repo
try {
    Invoke-Native 'cmake' $configure
    Invoke-Native 'cmake' @('--build', $BuildDir, '--config', 'Release', '--target', 'korva', '--parallel')
} finally {
    Pop-Location
}
$builtExe = Join-Path $BuildDir 'src\host\Release\korva.exe'
if (-not (Test-Path $builtExe)) {
    throw "The build finished but $builtExe is not there."
}

# --- Deploy -----------------------------------------------------------------------------------------
Write-Step "Gather korva.exe and what it needs in $OutDir\$packageName"
New-Item -ItemType Directory -Force -Path $OutDir | Out-Null
$OutDir = (Resolve-Path $OutDir).Path
$stage = Join-Path $OutDir $packageName
if (Test-Path $stage) {
    Remove-Item -Recurse -Force $stage
}
New-Item -ItemType Directory -Path $stage | Out-Null
Copy-Item $builtExe $stage
$stagedExe = Join-Path $stage 'korva.exe'

# QCoro and QtKeychain are DLLs (simdjson and nlohmann-json are compiled in). Copied before
# windeployqt so that it finds them next to korva.exe and follows their own Qt dependencies.
$depDlls = @(Get-ChildItem -Path (Join-Path $DepsDir 'bin') -Filter '*.dll' -ErrorAction SilentlyContinue)
foreach ($pattern in @('QCoro6Core*.dll', 'QCoro6Network*.dll', 'QCoro6WebSockets*.dll', '*keychain*.dll')) {
    if (-not ($depDlls | Where-Object { $_.Name -like $pattern })) {
        throw "No $pattern in $DepsDir\bin: run scripts\build-windows-deps.ps1 again."
    }
}
$depDlls | Copy-Item -Destination $stage

$savedPath = $env:PATH
$env:PATH = "$QtDir\bin;$DepsDir\bin;$env:PATH"
try {
    # Qt's translations are copied by hand below: windeployqt would merge them into qt_pt_BR.qm,
    # while main.cpp loads qtbase_pt_BR.qm. The C++ runtime is copied below as plain DLLs.
    Invoke-Native $windeployqt @('--release', '--no-translations', '--no-compiler-runtime', $stagedExe)
} finally {
    $env:PATH = $savedPath
}
if (-not (Test-Path (Join-Path $stage 'platforms\qwindows.dll'))) {
    throw 'windeployqt did not deploy platforms\qwindows.dll.'
}
# HTTPS goes through Windows' own TLS (Schannel): no OpenSSL is shipped.
$schannel = Join-Path $stage 'tls\qschannelbackend.dll'
if (-not (Test-Path $schannel)) {
    $fromKit = Join-Path $QtDir 'plugins\tls\qschannelbackend.dll'
    if (-not (Test-Path $fromKit)) {
        throw "$fromKit is missing: without a TLS plugin the console cannot reach an https server."
    }
    New-Item -ItemType Directory -Force -Path (Join-Path $stage 'tls') | Out-Null
    Copy-Item $fromKit (Join-Path $stage 'tls')
}

# Standard dialogs and buttons in Portuguese: main.cpp loads qtbase_pt_BR from Qt's translations path.
New-Item -ItemType Directory -Force -Path (Join-Path $stage 'translations') | Out-Null
Copy-Item $qtTranslation (Join-Path $stage 'translations')
# Qt's paths relative to korva.exe, whatever Qt version decides without this file.
Set-Content -Path (Join-Path $stage 'qt.conf') -Encoding Ascii -Value @(
    '[Paths]',
    'Prefix = .',
    'Plugins = .',
    'Translations = translations'
)

# The Visual C++ runtime next to korva.exe (app-local), so neither the zip nor the installer needs
# the redistributable installed: from Visual Studio's Redist folder, else from this machine's copy.
$crtFolder = $null
$vswhere = "${env:ProgramFiles(x86)}\Microsoft Visual Studio\Installer\vswhere.exe"
if (Test-Path $vswhere) {
    $vsPath = Invoke-Native $vswhere @('-latest', '-products', '*', '-requires',
                                       'Microsoft.VisualStudio.Component.VC.Tools.x86.x64',
                                       '-property', 'installationPath')
    if ($vsPath) {
        $vsPath = @($vsPath)[0].Trim()
        $versionFile = Join-Path $vsPath 'VC\Auxiliary\Build\Microsoft.VCRedistVersion.default.txt'
        if (Test-Path $versionFile) {
            $redistVersion = (Get-Content $versionFile | Select-Object -First 1).Trim()
            $crtFolder = Get-ChildItem -Directory -Path (Join-Path $vsPath "VC\Redist\MSVC\$redistVersion\x64") `
                -Filter 'Microsoft.VC*.CRT' -ErrorAction SilentlyContinue | Select-Object -First 1
        }
    }
}
if ($crtFolder) {
    Get-ChildItem -Path $crtFolder.FullName -Filter '*.dll' | Copy-Item -Destination $stage
} else {
    Write-Warning "Visual Studio's Redist folder was not found; the C++ runtime is copied from $env:SystemRoot\System32."
    foreach ($dll in @('msvcp140.dll', 'msvcp140_1.dll', 'msvcp140_2.dll', 'vcruntime140.dll', 'vcruntime140_1.dll', 'concrt140.dll')) {
        $system = Join-Path $env:SystemRoot "System32\$dll"
        if (Test-Path $system) {
            Copy-Item $system $stage
        }
    }
}
foreach ($dll in @('msvcp140.dll', 'vcruntime140.dll', 'vcruntime140_1.dll')) {
    if (-not (Test-Path (Join-Path $stage $dll))) {
        throw "$dll could not be found to ship with the console: install the Visual C++ 2015-2022 redistributable (x64) or Visual Studio's C++ workload."
    }
}

# Licences of what korva.exe carries compiled in.
$licences = Join-Path $stage 'licencas'
New-Item -ItemType Directory -Path $licences | Out-Null
Copy-Item (Join-Path $repo 'assets\fonts\COPYRIGHT-Inter.txt') (Join-Path $licences 'Inter.txt')
Copy-Item (Join-Path $repo 'assets\fonts\OFL-InterTight.txt') (Join-Path $licences 'InterTight.txt')
Copy-Item (Join-Path $repo 'assets\icons\material\LICENSE') (Join-Path $licences 'material-design-icons.txt')
Copy-Item (Join-Path $repo 'assets\map\LICENSE-world-atlas') (Join-Path $licences 'world-atlas.txt')

# --- Check ------------------------------------------------------------------------------------------
if (-not $SkipSmokeTest) {
    Write-Step 'Start the packaged console once (it closes itself at its first frame)'
    # Only Windows' own folders on PATH: a DLL missing from the package is then missing here too.
    $start = New-Object System.Diagnostics.ProcessStartInfo
    $start.FileName = $stagedExe
    $start.WorkingDirectory = $stage
    $start.UseShellExecute = $false
    $start.EnvironmentVariables['PATH'] = "$env:SystemRoot\System32;$env:SystemRoot"
    $start.EnvironmentVariables['KORVA_EXIT_AFTER_FIRST_FRAME'] = '1'
    $process = [System.Diagnostics.Process]::Start($start)
    if (-not $process.WaitForExit(60000)) {
        $process.Kill()
        throw 'The packaged korva.exe showed no window within 60 s. Start it by hand to see why, or pass -SkipSmokeTest.'
    }
    if ($process.ExitCode -ne 0) {
        $code = '0x{0:X8}' -f $process.ExitCode
        throw "The packaged korva.exe ended with exit code $code (0xC0000135: a DLL is missing from $stage)."
    }
    Write-Host 'korva.exe started from the package and painted its window.'
}

# --- Zip and installer ------------------------------------------------------------------------------
Write-Step 'Zip'
$zip = Join-Path $OutDir "$packageName.zip"
if (Test-Path $zip) {
    Remove-Item -Force $zip
}
Compress-Archive -LiteralPath $stage -DestinationPath $zip

$installer = $null
if (-not $SkipInstaller) {
    Write-Step 'Installer'
    $issFile = Join-Path $repo 'packaging\windows\korva.iss'
    Invoke-Native $iscc @('/Qp', "/DAppVersion=$version", "/DDeployDir=$stage", "/DOutDir=$OutDir",
                          "/DRepoDir=$repo", $issFile)
    $installer = Join-Path $OutDir "$packageName-setup.exe"
    if (-not (Test-Path $installer)) {
        throw "Inno Setup finished but $installer is not there."
    }
}

Write-Step 'Done'
Write-Host "Folder:    $stage"
Write-Host "Zip:       $zip"
if ($installer) {
    Write-Host "Installer: $installer"
}
