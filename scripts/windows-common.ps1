# Helpers shared by build-windows-deps.ps1 and package-windows.ps1 (dot-sourced by both).

# Runs a program and stops the script when it fails. While it runs, what it writes to stderr
# (CMake, Git and windeployqt warnings and progress) stays plain output instead of becoming a
# terminating error.
function Invoke-Native {
    param(
        [Parameter(Mandatory = $true)][string]$FilePath,
        [string[]]$ArgumentList = @()
    )
    Write-Host ">> $FilePath $($ArgumentList -join ' ')"
    $saved = $ErrorActionPreference
    $ErrorActionPreference = 'Continue'
    try {
        & $FilePath @ArgumentList
    } finally {
        $ErrorActionPreference = $saved
    }
    if ($LASTEXITCODE -ne 0) {
        throw "$FilePath failed (exit code $LASTEXITCODE)."
    }
}

function Assert-Command([string]$Name, [string]$Hint) {
    if (-not (Get-Command $Name -ErrorAction SilentlyContinue)) {
        throw "$Name was not found on PATH. $Hint"
    }
}

# CMake 3.25 or newer: CMakePresets.json is version 6.
function Assert-CMake {
    Assert-Command 'cmake' 'Install CMake 3.25 or newer (winget install --id Kitware.CMake) and open a new PowerShell window.'
    $cmakeOutput = @(Invoke-Native 'cmake' @('--version'))
    $cmakeVersion = [regex]::Match([string]$cmakeOutput[0], '(\d+)\.(\d+)')
    if (-not $cmakeVersion.Success -or [version]$cmakeVersion.Value -lt [version]'3.25') {
        throw 'CMake 3.25 or newer is needed (CMakePresets.json version 6): winget install --id Kitware.CMake, then a new PowerShell window.'
    }
}
