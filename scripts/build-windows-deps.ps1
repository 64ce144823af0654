<#
.SYNOPSIS
    Builds the C++ libraries the console needs on Windows (QCoro, QtKeychain, nlohmann-json,
    simdjson) from their release sources with MSVC 2022 against the installed Qt, into one folder.

.DESCRIPTION
    The versions are the ones Debian 12 ships, which the console is developed and tested with:
    QCoro 0.8.0, QtKeychain 0.13.2, nlohmann-json 3.11.2, simdjson 3.0.1.
    Needs Git, CMake 3.25 or newer and Visual Studio 2022 (or its Build Tools) with the C++ workload.

.EXAMPLE
    powershell -ExecutionPolicy Bypass -File scripts\build-windows-deps.ps1 -QtDir C:\Qt\6.4.3\msvc2019_64 -DepsDir C:\korva-deps
#>
param(
    # The Qt kit: the folder that holds bin\windeployqt.exe and lib\cmake\Qt6.
    [string]$QtDir = $env:QTDIR,
    # Where the libraries are installed (bin, include, lib).
    [string]$DepsDir = 'C:\korva-deps',
    # Where their sources are downloaded and built, removed and made again on every run; by default
    # DepsDir's name with -build (short: MSBuild's paths grow long).
    [string]$WorkDir = ''
)

$ErrorActionPreference = 'Stop'
Set-StrictMode -Version Latest
# PowerShell 7.3+: native exit codes are checked by hand below, the same way as in Windows PowerShell 5.1.
$PSNativeCommandUseErrorActionPreference = $false

. (Join-Path $PSScriptRoot 'windows-common.ps1')

Assert-Command 'git' 'Install Git (winget install --id Git.Git) and open a new PowerShell window.'
Assert-CMake

if (-not $QtDir) {
    throw 'Give the Qt kit with -QtDir (for example C:\Qt\6.4.3\msvc2019_64) or set QTDIR.'
}
$QtDir = (Resolve-Path $QtDir).Path
foreach ($module in @('Qt6', 'Qt6Core', 'Qt6Network', 'Qt6WebSockets')) {
    $config = Join-Path $QtDir "lib\cmake\$module\${module}Config.cmake"
    if (-not (Test-Path $config)) {
        throw "$config is missing: is $QtDir a Qt 6 MSVC kit, and is the Qt WebSockets add-on installed?"
    }
}

New-Item -ItemType Directory -Force -Path $DepsDir | Out-Null
$DepsDir = (Resolve-Path $DepsDir).Path
if (-not $WorkDir) {
    $WorkDir = "$DepsDir-build"
}
if (Test-Path $WorkDir) {
    Remove-Item -Recurse -Force $WorkDir
}
New-Item -ItemType Directory -Force -Path $WorkDir | Out-Null

# CMake lists are separated by ';' and read '\' as an escape: forward slashes only.
$prefixPath = (($QtDir, $DepsDir) | ForEach-Object { $_ -replace '\\', '/' }) -join ';'
$installPrefix = $DepsDir -replace '\\', '/'

# Same versions as Debian 12; shared libraries as there, except simdjson: as a DLL its users must
# define SIMDJSON_USING_WINDOWS_DYNAMIC_LIBRARY, so it is linked statically into korva.exe.
$libraries = @(
    @{
        Name    = 'nlohmann-json'
        Url     = 'https://github.com/nlohmann/json.git'
        Tag     = 'v3.11.2'
        Options = @('-DJSON_BuildTests=OFF', '-DJSON_Install=ON')
    },
    @{
        Name    = 'simdjson'
        Url     = 'https://github.com/simdjson/simdjson.git'
        Tag     = 'v3.0.1'
        Options = @('-DSIMDJSON_DEVELOPER_MODE=OFF', '-DBUILD_SHARED_LIBS=OFF')
    },
    @{
        Name    = 'qcoro'
        Url     = 'https://github.com/qcoro/qcoro.git'
        Tag     = 'v0.8.0'
        Options = @('-DUSE_QT_VERSION=6', '-DBUILD_SHARED_LIBS=ON', '-DBUILD_TESTING=OFF',
                    '-DQCORO_BUILD_EXAMPLES=OFF', '-DQCORO_WITH_QTDBUS=OFF', '-DQCORO_WITH_QML=OFF',
                    '-DQCORO_WITH_QTQUICK=OFF', '-DQCORO_WITH_QTTEST=OFF')
    },
    @{
        Name    = 'qtkeychain'
        Url     = 'https://github.com/frankosterfeld/qtkeychain.git'
        Tag     = 'v0.13.2'
        Options = @('-DBUILD_WITH_QT6=ON', '-DBUILD_SHARED_LIBS=ON', '-DBUILD_TRANSLATIONS=OFF',
                    '-DBUILD_TEST_APPLICATION=OFF')
    }
)

foreach ($library in $libraries) {
    Write-Host ""
    Write-Host "=== $($library.Name) $($library.Tag)"
    $source = Join-Path $WorkDir $library.Name
    $build = Join-Path $WorkDir "$($library.Name)-build"
    Invoke-Native 'git' @('-c', 'advice.detachedHead=false', 'clone', '--quiet', '--depth', '1',
                          '--branch', $library.Tag, $library.Url, $source)
    $configure = @('-S', $source, '-B', $build, '-G', 'Visual Studio 17 2022', '-A', 'x64',
                   "-DCMAKE_INSTALL_PREFIX=$installPrefix", "-DCMAKE_PREFIX_PATH=$prefixPath") + $library.Options
    Invoke-Native 'cmake' $configure
    Invoke-Native 'cmake' @('--build', $build, '--config', 'Release', '--parallel')
    Invoke-Native 'cmake' @('--install', $build, '--config', 'Release')
}

# The packages the console's CMakeLists.txt looks for (find_package), under any of the file names
# and folders CMake accepts (nlohmann-json installs under share\cmake, simdjson as *-config.cmake).
$missing = @()
foreach ($package in @('nlohmann_json', 'simdjson', 'QCoro6', 'QCoro6Core', 'QCoro6Network',
                       'QCoro6WebSockets', 'Qt6Keychain')) {
    $found = Get-ChildItem -Path $DepsDir -Recurse -File -ErrorAction SilentlyContinue `
        -Include "${package}Config.cmake", "$($package.ToLower())-config.cmake"
    if (-not $found) {
        $missing += $package
    }
}
if ($missing.Count -gt 0) {
    throw "The builds finished but CMake will not find these packages in ${DepsDir}: $($missing -join ', ')"
}

Write-Host ""
Write-Host "Done: QCoro, QtKeychain, nlohmann-json and simdjson are in $DepsDir"
Write-Host "Next: scripts\package-windows.ps1 -QtDir `"$QtDir`" -DepsDir `"$DepsDir`""
