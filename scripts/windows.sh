#!/usr/bin/env bash
# Builds both programs for Windows x86-64 on Debian 12, packs them (zip and
# NSIS installer) and proves them under Wine against the simulator.
#   1. Debian's MinGW-w64, NSIS, Wine and Qt's host tools (scripts/install.sh).
#   2. Qt 6.4.2 (Core, Gui, Widgets, Network; windows and offscreen plugins)
#      cross-built from Debian's own qt6-base source package, with our patches
#      (packaging/windows/qt-patches/), into $VELKOR_WIN_CACHE
#      (~/.cache/velkor-win), once: later runs reuse it.
#   3. GoogleTest cross-built from /usr/src/googletest into the same cache.
#   4. Our programs and the unit tests of common/ and serial/ (build-win64).
#   5. The zip and the installer (build-win64/).
#   6. Under Wine: COM5 mapped to a velkor-sim pseudo-terminal, batch identify
#      and read-all of both programs, the unit tests, the demo windows'
#      pictures (docs/), and the installer: install, a run, uninstall.
# Usage: scripts/windows.sh [qt]   ("qt" stops after step 2)
# Safe to run again. Not part of CI: the Qt build alone takes 20-40 min on 2 cores.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

qt_version=6.4.2
cache=${VELKOR_WIN_CACHE:-$HOME/.cache/velkor-win}
qt_prefix=$cache/qt-$qt_version
# Qt records its toolchain file's path: keep a copy beside the Qt it built,
# not in a clone that may move.
toolchain=$cache/mingw-w64-x86_64.cmake
jobs=${JOBS:-$(nproc)}

step() { printf '\n== %s\n' "$*"; }

# --- 1. packages -------------------------------------------------------------
step "packages"
bash scripts/install.sh g++-mingw-w64-x86-64-posix nsis wine64 \
  qt6-base-dev-tools qt6-translations-l10n dpkg-dev cmake ninja-build \
  googletest zip unzip patch fonts-dejavu-core

# --- 2. Qt for x86_64-w64-mingw32 ---------------------------------------------
# regexp-jit-stack-without-thread-local: a thread_local with a destructor in
# Qt's regular expressions crashed every thread that matched one on its way
# out, with MinGW's emulated TLS (VelkorGSM's link thread: the program never
# ended).
qt_patches=("$root"/packaging/windows/qt-patches/*.patch)
qt_patch_sums() { (cd "$root" && sha256sum packaging/windows/qt-patches/*.patch); }
build_qt() {
  local src_root=$cache/src build=$cache/qt-build
  mkdir -p "$cache"
  cp packaging/windows/mingw-w64-x86_64.cmake "$toolchain"
  # Debian's source of the Qt the machine already runs: a deb-src twin of the
  # archive entry the machine uses.
  if ! ls "$src_root"/qt6-base-$qt_version*/CMakeLists.txt >/dev/null 2>&1; then
    if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ &&
       ! grep -qs '^deb-src' /etc/apt/sources.list; then
      step "adding a deb-src entry"
      local as_root=(); [ "$(id -u)" -eq 0 ] || as_root=(sudo)
      sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
        "${as_root[@]}" tee /etc/apt/sources.list.d/velkor-deb-src.sources >/dev/null
      "${as_root[@]}" apt-get update </dev/null
    fi
    step "qt6-base source"
    mkdir -p "$src_root"
    (cd "$src_root" && apt-get source qt6-base="$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)")
  fi
  local src p
  src=$(ls -d "$src_root"/qt6-base-$qt_version*/ | head -1)
  # Our fixes to Qt for this toolchain, each applied once.
  for p in "${qt_patches[@]}"; do
    if patch -d "$src" -p1 -R --dry-run -s -f <"$p" >/dev/null 2>&1; then
      continue
    fi
    step "patching Qt: $(basename "$p")"
    patch -d "$src" -p1 -N <"$p"
  done

  step "configuring Qt $qt_version for Windows"
  local started=$SECONDS
  cmake -S "$src" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$qt_prefix" \
    -DCMAKE_BUILD_TYPE=Release \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
    -DFEATURE_concurrent=OFF \
    -DFEATURE_tabletevent=OFF # the +dfsg source has no wintab.h
  step "building Qt ($jobs jobs)"
  cmake --build "$build" -j "$jobs"
  cmake --install "$build"
  qt_patch_sums >"$qt_prefix/velkor-qt-patches.txt"
  local took=$((SECONDS - started))
  local line
  line=$(printf 'Qt %s for Windows built in %d min %02d s' "$qt_version" $((took / 60)) $((took % 60)))
  echo "$line"
  # The first, whole build's time is the one worth keeping.
  [ -f "$qt_prefix/velkor-build-time.txt" ] || echo "$line" >"$qt_prefix/velkor-build-time.txt"
}

# A Qt built before a patch was added or changed is built again (only what
# the patch touches is recompiled).
if [ -x "$qt_prefix/bin/qt-cmake" ] && [ -f "$qt_prefix/lib/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake" ] &&
   [ "$(qt_patch_sums)" = "$(cat "$qt_prefix/velkor-qt-patches.txt" 2>/dev/null)" ]; then
  step "Qt for Windows: reusing $qt_prefix"
  cat "$qt_prefix/velkor-build-time.txt" 2>/dev/null || true
else
  build_qt
fi
[ "${1:-}" = qt ] && exit 0

# --- 3. GoogleTest for MinGW ------------------------------------------------
# No Debian package carries it for the Windows target: built from Debian's
# own source in /usr/src/googletest (package googletest).
gtest_prefix=$cache/googletest
if [ ! -f "$gtest_prefix/lib/cmake/GTest/GTestConfig.cmake" ]; then
  step "GoogleTest for Windows"
  cmake -S /usr/src/googletest -B "$cache/googletest-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$gtest_prefix" -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=ON >/dev/null
  cmake --build "$cache/googletest-build" -j "$jobs"
  cmake --install "$cache/googletest-build" >/dev/null
fi

# --- 4. our programs and the unit tests of common/ and serial/ --------------
build=${WIN_BUILD_DIR:-build-win64}
step "VelkorQ9, VelkorGSM and the unit tests for Windows ($build)"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
"$qt_prefix/bin/qt-cmake" -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVELKOR_BUILD_BENCH=OFF -DGTest_DIR="$gtest_prefix/lib/cmake/GTest" "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$jobs" --target VelkorQ9 VelkorGSM common_tests serial_tests
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

# --- 5. the zip and the installer -------------------------------------------
name=velkor-configurators-$version-win64
stage=$build/$name
step "packing $name"
rm -rf "$stage" && mkdir -p "$stage/translations"
mingw_gcc=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
# qt_standard_project_setup puts Windows executables at the top of the build.
built() { find "$build" -name "$1" -not -path '*/CMakeFiles/*' | head -1; }
cp "$(built VelkorQ9.exe)" "$(built VelkorGSM.exe)" app/Messages.txt "$stage/"
x86_64-w64-mingw32-strip "$stage"/*.exe
cp README.md "$stage/README.md"
for module in Core Gui Widgets Network; do cp "$qt_prefix/bin/Qt6$module.dll" "$stage/"; done
cp "$mingw_gcc/libstdc++-6.dll" "$mingw_gcc/libgcc_s_seh-1.dll" \
   /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$stage/"
# Plugins Qt loads at run time: the window system (and the offscreen one for
# pictures and batch mode), the native style, picture formats.
mkdir -p "$stage/platforms"
cp "$qt_prefix/plugins/platforms/qwindows.dll" "$qt_prefix/plugins/platforms/qoffscreen.dll" "$stage/platforms/"
for kind in styles imageformats; do
  [ -d "$qt_prefix/plugins/$kind" ] && cp -r "$qt_prefix/plugins/$kind" "$stage/"
done
# Plugins and translations beside the programs, not under Qt's build prefix.
printf '[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations\n' >"$stage/qt.conf"
# Qt's own texts (standard buttons, file dialogs) in Russian, from Debian.
cp /usr/share/qt6/translations/qtbase_ru.qm "$stage/translations/"

# Every DLL the programs and their plugins import is packed or is Windows' own.
missing=()
while read -r dll; do
  [ -e "$stage/$dll" ] && continue
  case ${dll,,} in
    kernel32.dll|user32.dll|gdi32.dll|advapi32.dll|shell32.dll|ole32.dll|oleaut32.dll|\
    comdlg32.dll|ws2_32.dll|winmm.dll|imm32.dll|dwmapi.dll|uxtheme.dll|version.dll|\
    netapi32.dll|userenv.dll|mpr.dll|setupapi.dll|shlwapi.dll|dnsapi.dll|iphlpapi.dll|\
    crypt32.dll|secur32.dll|bcrypt.dll|ncrypt.dll|wtsapi32.dll|d3d9.dll|d3d11.dll|dxgi.dll|\
    d3d12.dll|dcomp.dll|opengl32.dll|msvcrt.dll|authz.dll|comctl32.dll|ntdll.dll|winhttp.dll|\
    api-ms-win-*|shcore.dll|winspool.drv|cfgmgr32.dll|dwrite.dll|d2d1.dll|wininet.dll) ;;
    *) missing+=("$dll") ;;
  esac
done < <(find "$stage" -name '*.exe' -o -name '*.dll' | xargs x86_64-w64-mingw32-objdump -p |
         sed -n 's/^\s*DLL Name: //p' | sort -u)
if ((${#missing[@]})); then
  echo "not packed, but imported: ${missing[*]}" >&2
  exit 1
fi

(cd "$build" && rm -f "$name.zip" && zip -qr9 "$name.zip" "$name")
# The uninstaller removes exactly what was installed.
uninstall_list=$build/uninstall-files.nsh
{
  (cd "$stage" && find . -type f | sed 's|^\./||; s|/|\\|g' | sort | sed 's|^|  Delete "$INSTDIR\\|; s|$|"|')
  (cd "$stage" && find . -mindepth 1 -type d | sed 's|^\./||; s|/|\\|g' | sort -r | sed 's|^|  RMDir "$INSTDIR\\|; s|$|"|')
} >"$uninstall_list"
makensis -V2 -DVERSION="$version" -DSOURCE="$(realpath "$stage")" \
  -DOUTFILE="$(realpath "$build")/$name-setup.exe" -DUNINSTALL_LIST="$(realpath "$uninstall_list")" \
  packaging/windows/installer.nsi
ls -l "$build/$name.zip" "$build/$name-setup.exe"

# --- 6. the proof under Wine ------------------------------------------------
step "under Wine"
wine=$(command -v wine || command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
export WINEPREFIX=${WINEPREFIX:-$cache/wine}
# No Mono or Gecko download prompts; quiet.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Every run here is headless. Wine keeps QT_* variables of the Unix side from
# Windows programs (they are meant for Linux Qt); a WINE prefix passes them on.
# Offscreen has no system fonts on Windows: it reads the folder named.
export WINEQT_QPA_PLATFORM=offscreen 'WINEQT_QPA_FONTDIR=Z:\usr\share\fonts\truetype\dejavu'
# A server of this prefix left from an earlier run would bring its own settings.
"$wineserver" -k 2>/dev/null || true
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$wine" wineboot -i >/dev/null 2>&1
  "$wineserver" -w
fi
# One server for all the runs below; what it prints about its objects as it
# ends goes to its log, not between the results.
"$wineserver" -p >"$cache/wineserver.log" 2>&1

# The Linux simulator of the normal build serves the COM port.
linux_build=${BUILD_DIR:-build}
sim_program=$linux_build/sim/velkor-sim
if [ ! -x "$sim_program" ]; then
  step "velkor-sim for Linux ($linux_build)"
  bash scripts/install.sh g++ cmake ninja-build pkg-config qt6-base-dev qt6-serialport-dev \
    libgtest-dev libgmock-dev
  [ -f "$linux_build/build.ninja" ] ||
    cmake -S . -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKOR_BUILD_BENCH=OFF
  cmake --build "$linux_build" --target velkor-sim
fi

work=$(mktemp -d)
sim_pid=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  # Ends what a program that did not exit left in this prefix.
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
com5=$WINEPREFIX/dosdevices/com5

# A fresh unpacked copy of the zip: what a user gets, with no earlier run's files.
unpack() { # folder
  rm -rf "$1" && mkdir -p "$1" && unzip -q "$build/$name.zip" -d "$1"
  echo "$1/$name"
}
winpath() { "$wine" winepath -w "$1" 2>/dev/null | tr -d '\r'; }
# Runs a packed program in its folder; its status is the program's.
run() { # folder program args...
  local folder=$1; shift
  (cd "$folder" && timeout 90 "$wine" "$@")
}

start_sim() { # velkor-sim options...
  rm -f "$com5"
  "$sim_program" --link "$com5" "$@" >"$work/sim.out" 2>"$work/sim.err" &
  sim_pid=$!
  for _ in $(seq 100); do [ -L "$com5" ] && break; sleep 0.1; done
  [ -L "$com5" ] || { cat "$work/sim.err" >&2; exit 1; }
  echo "COM5 -> $(readlink "$com5") ($(tail -1 "$work/sim.err"))"
}
stop_sim() {
  kill "$sim_pid" && wait "$sim_pid" || true
  sim_pid=
}

failures=0
# Prints the program's output and its exit status; counts a failure.
prove() { # label folder program args...
  local label=$1 status=0; shift
  echo "-- $label"
  run "$@" || status=$?
  echo "-- $label: exit status $status"
  ((status == 0)) || failures=$((failures + 1))
}

app=$(unpack "$work/app")
start_sim
prove "VelkorQ9 identify on COM5" "$app" VelkorQ9.exe --batch --port COM5 identify
prove "VelkorQ9 read-all on COM5" "$app" VelkorQ9.exe --batch --port COM5 read-all "$(winpath "$work/q9.ini")"
[ -s "$work/q9.ini" ] && echo "   q9.ini: $(grep -c '^\[' "$work/q9.ini") sections, $(grep -c '=' "$work/q9.ini") values"

stop_sim

step "unit tests of common/ and serial/ under Wine (VELKOR_TEST_PORT=COM5)"
start_sim
for t in common_tests serial_tests; do
  cp "$(built "$t.exe")" "$app/"
  echo "-- $t"
  status=0
  (cd "$app" && VELKOR_TEST_PORT=COM5 timeout 300 "$wine" "$t.exe" \
    --gtest_brief=1) || status=$?
  echo "-- $t: exit status $status"
  ((status == 0)) || failures=$((failures + 1))
done
stop_sim

start_sim --legacy
prove "VelkorGSM identify on COM5" "$app" VelkorGSM.exe --batch --port COM5 identify
prove "VelkorGSM read-all on COM5" "$app" VelkorGSM.exe --batch --port COM5 read-all "$(winpath "$work/gsm.ini")"
[ -s "$work/gsm.ini" ] && echo "   gsm.ini: $(grep -c '^\[' "$work/gsm.ini") sections, $(grep -c '=' "$work/gsm.ini") values"
stop_sim

step "pictures of the demo devices (offscreen platform)"
mkdir -p docs
for shot in "VelkorQ9 docs/windows-main-window.png" "VelkorGSM docs/windows-gsm-main-window.png"; do
  set -- $shot
  folder=$(unpack "$work/shot-$1")
  rm -f "$2"
  prove "$1 --demo --screenshot" "$folder" "$1.exe" --demo --screenshot "$(winpath "$PWD/$2")"
  [ -s "$2" ] && echo "   $2: $(stat -c %s "$2") bytes" || failures=$((failures + 1))
done

step "the installer under Wine (silent install, a run, uninstall)"
# Checks one thing the installer must leave behind (or not); counts a failure.
expect() { # description test...
  local what=$1; shift
  if "$@"; then echo "   ok: $what"; else echo "   FAILED: $what"; failures=$((failures + 1)); fi
}
installed="$WINEPREFIX/drive_c/Program Files/Velkor configurators"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Velkor configurators"
appdata=$("$wine" winepath -u "$("$wine" cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')" 2>/dev/null || true)
[ -d "$appdata" ] || { echo "no %APPDATA% folder in $WINEPREFIX" >&2; exit 1; }
settings=$appdata/VelkorQ9
rm -rf "$installed" "$menu"
status=0
timeout 120 "$wine" "$(winpath "$build/$name-setup.exe")" /S || status=$?
expect "setup /S exit status $status" test "$status" -eq 0
expect "both programs in Program Files" test -f "$installed/VelkorQ9.exe" -a -f "$installed/VelkorGSM.exe"
expect "Start-menu shortcuts" test -f "$menu/VelkorQ9.lnk" -a -f "$menu/VelkorGSM.lnk" -a -f "$menu/Uninstall.lnk"
prove "installed VelkorQ9 identify on its demo device" "$installed" VelkorQ9.exe --batch --demo identify
# A user's settings, which uninstalling must leave.
mkdir -p "$settings" && echo "[kept]" >"$settings/velkor-uninstall-check.ini"
status=0
# The uninstaller copies itself elsewhere and returns at once: wait for it.
timeout 120 "$wine" "$(winpath "$installed/Uninstall.exe")" /S || status=$?
for _ in $(seq 60); do [ -e "$installed" ] || break; sleep 0.5; done
expect "uninstall /S exit status $status" test "$status" -eq 0
expect "Program Files folder and shortcuts removed" test ! -e "$installed" -a ! -e "$menu"
expect "the user's settings kept" test -f "$settings/velkor-uninstall-check.ini"
rm -f "$settings/velkor-uninstall-check.ini"

step "done"
cat "$qt_prefix/velkor-build-time.txt" 2>/dev/null || true
ls -l "$build/$name.zip" "$build/$name-setup.exe"
if ((failures)); then
  echo "$failures step(s) failed under Wine" >&2
  exit 1
fi
echo "Both programs identified and read their simulated devices through COM5 under Wine."
