#!/usr/bin/env bash
# The Debian package as a user gets it: cpack builds it from the build
# tree, dpkg -x unpacks it into a scratch root, and the programs run from
# there, finding their libraries and data without any environment
# variable. A show's grid from the installed lmr32 equals the installed
# lmrtool's dump of it.
# usage: package.sh BUILD_DIR VERSION WRITE_SHOW_PY CLIENT_C SANITIZE(ON|OFF)
set -u
build=$1
version=$2
write_show=$3
client=$4
sanitize=$5
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
unset LD_LIBRARY_PATH LUMORA_DOCS

arch=$(dpkg --print-architecture)
if ! timeout 280 cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  echo "FAIL: cpack did not build the package" >&2
  exit 1
fi
deb="$scratch/out/lumora_${version}_${arch}.deb"
[[ -f $deb ]] || { ls "$scratch/out" >&2; echo "FAIL: no $(basename "$deb")" >&2; exit 1; }

[[ $(dpkg-deb -f "$deb" Package) == lumora ]] || fail "package name"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "package version"
depends=$(dpkg-deb -f "$deb" Depends)
for d in libc6 libqt6widgets6 qt6-qpa-plugins; do
  grep -q "\b$d\b" <<<"$depends" || fail "Depends lacks $d: $depends"
done
grep -qE '\blumora\b' <<<"$depends" && fail "the package depends on itself: $depends"
control=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t)
grep -qx "./shlibs" <<<"$control" || fail "no shlibs control file"
grep -qx "./triggers" <<<"$control" || fail "no ldconfig trigger"

dpkg -x "$deb" "$scratch/root" || { echo "FAIL: dpkg -x" >&2; exit 1; }
usr="$scratch/root/usr"
libdir=$(dirname "$(find "$usr" -name 'liblmrtime.so.1' | head -n1)")
[[ -d $libdir ]] || fail "liblmrtime.so.1 is not in the package"
for lib in lmrtime emuctl lmrportio; do
  real="$libdir/lib$lib.so.1.0.0"
  [[ -f $real ]] || { fail "lib$lib.so.1.0.0 missing"; continue; }
  [[ $(readlink "$libdir/lib$lib.so.1") == "lib$lib.so.1.0.0" ]] || fail "lib$lib.so.1 does not point at its file"
  [[ $(readlink "$libdir/lib$lib.so") == "lib$lib.so.1" ]] || fail "lib$lib.so does not point at lib$lib.so.1"
  readelf -d "$real" | grep -q "Library soname: \[lib$lib.so.1\]" || fail "lib$lib has not the SONAME lib$lib.so.1"
done
for f in bin/lmr32 bin/lmrtool bin/lumora-ctlsim bin/lumora-cadenz \
         include/lumora/lmrtime/lmrtime.h include/lumora/emuctl/emuctl.h \
         share/lumora/VEXIO.DRV share/lumora/docs/index.html share/lumora/docs/de/index.html \
         share/lumora/docs/nl/index.html share/applications/net.lumora.Lumora.desktop \
         share/mime/packages/net.lumora.Lumora.xml share/metainfo/net.lumora.Lumora.metainfo.xml \
         share/icons/hicolor/scalable/apps/net.lumora.Lumora.svg \
         share/icons/hicolor/48x48/apps/net.lumora.Lumora.png \
         share/man/man1/lmr32.1.gz share/man/man1/lmrtool.1.gz share/man/man1/lumora-ctlsim.1.gz \
         share/man/man1/lumora-cadenz.1.gz share/man/man3/lmrtime.3.gz share/man/man3/emuctl.3.gz \
         share/doc/lumora/copyright share/doc/lumora/changelog.gz; do
  [[ -e "$usr/$f" ]] || fail "the package lacks /usr/$f"
done
file "$usr/share/icons/hicolor/48x48/apps/net.lumora.Lumora.png" | grep -q '48 x 48' || fail "the 48x48 icon has another size"

# The programs take their libraries from the scratch root, not the build.
resolved=$(ldd "$usr/bin/lmr32" | awk '/liblmrtime|libemuctl|liblmrportio/{print $3}')
[[ $(wc -l <<<"$resolved") -ge 2 ]] || fail "lmr32 does not load the libraries: $resolved"
while read -r path; do
  [[ $path == "$scratch/root/"* ]] || fail "lmr32 loads $path from outside the package"
done <<<"$resolved"

out=$("$usr/bin/lmrtool" --version) || fail "installed lmrtool --version failed"
[[ $(head -n1 <<<"$out") == "lmrtool (Lumora) $version" ]] || fail "installed lmrtool --version: $out"

# lmrtool's modules are in the package and found from there: the listing
# names every subcommand without a word on stderr, a subcommand of each
# module runs, and the modules take the libraries from the scratch root.
listing=$("$usr/bin/lmrtool" --help 2>"$scratch/help.err") || fail "installed lmrtool --help failed"
[[ -s $scratch/help.err ]] && fail "installed lmrtool --help: $(cat "$scratch/help.err")"
for cmd in cmds decode dump frame ltc play print render video; do
  grep -q "^  $cmd " <<<"$listing" || fail "installed lmrtool --help does not name $cmd"
done
frame="35 55 55 55 55 35 33 35 33 55 33 33 33 33 35 33 33 35 33 55 33 33 35 35 55"
[[ $("$usr/bin/lmrtool" decode "$frame" 2>&1) == *"checksum ok"* ]] || fail "installed lmrtool decode failed"
for cmd in play print; do
  "$usr/bin/lmrtool" "$cmd" --help >/dev/null 2>"$scratch/cmd.err" || fail "installed lmrtool $cmd: $(cat "$scratch/cmd.err")"
done
modules=("$libdir"/lumora/liblumora_tool_*.so)
[[ ${#modules[@]} -ge 3 && -f ${modules[0]} ]] || fail "the package lacks lmrtool's modules: ${modules[*]}"
for m in "${modules[@]}"; do
  while read -r path; do
    [[ -z $path || $path == "$scratch/root/"* ]] || fail "$(basename "$m") loads $path from outside the package"
  done < <(ldd "$m" | awk '/liblmrtime|libemuctl|liblmrportio/{print $3}')
done

# The demo show when the manual ships one, else a show of our own.
show=$(find "$usr/share/lumora/docs" -maxdepth 1 -iname '*.lmr' | sort | head -n1)
own=no
if [[ -z $show ]]; then
  show="$scratch/show.LMR"
  python3 "$write_show" "$show"
  own=yes
fi
export LUMORA_HOME="$scratch/home"
mkdir -p "$LUMORA_HOME"
grid=$(QT_QPA_PLATFORM=offscreen timeout 60 "$usr/bin/lmr32" --dump-grid "$show") || fail "installed lmr32 --dump-grid failed"
dump=$(timeout 30 "$usr/bin/lmrtool" dump "$show") || fail "installed lmrtool dump failed"
[[ -n $grid && $grid == "$dump" ]] || fail "lmr32 --dump-grid and lmrtool dump differ:
$grid
---
$dump"
[[ $(tail -n1 <<<"$grid") =~ ^\[[0-9]{4}\]$ && $(tail -n1 <<<"$grid") != "[0000]" ]] || fail "no cues in the grid of $show"
[[ $own == no ]] || grep -q $'\tM\xc3\xbcde' <<<"$grid" || fail "the grid lost the comment Müde: $grid"

for page in "$usr"/share/man/man1/*.1.gz "$usr"/share/man/man3/*.3.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "$(basename "$page"): $warnings"
done

# Someone else's program against the installed headers and libraries.
export PKG_CONFIG_PATH="$libdir/pkgconfig"
flags=$(pkg-config --cflags --libs lmrtime emuctl) || fail "pkg-config does not know lmrtime and emuctl"
include=$(pkg-config --variable=includedir lmrtime)
[[ $(realpath -m "$include") == "$(realpath "$usr/include/lumora")" ]] || fail "pkg-config points elsewhere: $flags"
extra=()
[[ $sanitize == ON ]] && extra=(-fsanitize=address,undefined)
if cc "${extra[@]}" -o "$scratch/client" "$client" $flags -Wl,-rpath,"$libdir" 2>"$scratch/cc.log"; then
  "$scratch/client" || fail "the client program failed: $("$scratch/client" 2>&1)"
else
  fail "the client program does not build: $(cat "$scratch/cc.log")"
fi

if ((failures)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "$(basename "$deb") installed into a scratch root and run from there"
