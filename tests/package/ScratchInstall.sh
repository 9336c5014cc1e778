#!/usr/bin/env bash
# Packs the built tree, unpacks the package into a scratch root and runs the
# installed program from there, its data found under the scratch prefix.
# Usage: ScratchInstall.sh <build dir>
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack -G DEB -B "$work/out" --config "$build/CPackConfig.cmake" >"$work/cpack.log" ||
  { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/velkor-configurators_*_*.deb)
echo "package: $(basename "$deb")"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libqt6serialport6 libqt6widgets6 qt6-qpa-plugins qt6-translations-l10n; do
  [[ $depends == *"$lib"* ]] || { echo "Depends lacks $lib"; exit 1; }
done

root=$work/root
dpkg -x "$deb" "$root"
for f in usr/bin/VelkorQ9 usr/bin/velkor-sim usr/share/velkor/Messages.txt \
         usr/share/applications/org.velkor.VelkorQ9.desktop \
         usr/share/metainfo/org.velkor.VelkorQ9.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/org.velkor.VelkorQ9.svg \
         usr/share/icons/hicolor/48x48/apps/org.velkor.VelkorQ9.png \
         usr/share/man/man1/VelkorQ9.1.gz usr/share/man/man1/VelkorGSM.1.gz \
         usr/share/man/man1/velkor-sim.1.gz \
         usr/share/doc/velkor-configurators/copyright \
         usr/share/doc/velkor-configurators/changelog.Debian.gz; do
  [ -e "$root/$f" ] || { echo "missing in package: $f"; exit 1; }
done
if find "$root" -name '*_tests' -o -name '*.a' | grep -q .; then
  echo "test programs or libraries in the package"; exit 1
fi
# Manual pages that man reads without a complaint, their version filled in.
for page in "$root"/usr/share/man/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "$page: $warnings"; exit 1; }
  zcat "$page" | grep -q "^\.TH .* $(dpkg-deb -f "$deb" Version | cut -d- -f1)\"" ||
    { echo "$page: no version in its title line"; exit 1; }
done
if command -v lintian >/dev/null; then
  lintian --fail-on error "$deb" || { echo "lintian found errors"; exit 1; }
fi

# Settings go to the user's folder, never beside the installed program.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME"
"$root/usr/bin/VelkorQ9" --batch --demo --log "$work/batch.log" identify >"$work/out.txt" 2>&1 ||
  { cat "$work/out.txt"; exit 1; }
cat "$work/out.txt"
grep -q "REV 11.004.335" "$work/out.txt" || { echo "no firmware version in the output"; exit 1; }
# The shared message file is found under the scratch prefix.
if grep -q "Файл сообщений не загружен" "$work/out.txt"; then exit 1; fi
# The window saves its pages at exit: into the user's configuration folder.
"$root/usr/bin/VelkorQ9" --screenshot "$work/window.png" >"$work/gui.txt" 2>&1 ||
  { cat "$work/gui.txt"; exit 1; }
[ -s "$work/window.png" ] || { echo "the installed program drew no window"; exit 1; }
[ -f "$XDG_CONFIG_HOME/VelkorQ9/current.ini" ] ||
  { echo "no current.ini in the user's folder"; find "$work" -name current.ini; exit 1; }
if ls "$root/usr/bin" | grep -vxE 'VelkorQ9|VelkorGSM|velkor-sim' | grep -q .; then
  echo "files written beside the installed program:"; ls "$root/usr/bin"; exit 1
fi
echo "scratch-root install works"
