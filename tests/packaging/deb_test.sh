#!/bin/sh
# The Debian package: cpack builds it from the build tree into a temporary folder, and it
# holds everything a technician's machine needs, with the dependencies dpkg-shlibdeps found.
#   deb_test.sh BUILD_DIR VERSION
set -u
build=$1
version=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp" >"$tmp/cpack.log" 2>&1 ||
    { cat "$tmp/cpack.log" >&2; echo "FAIL: cpack" >&2; exit 1; }
set -- "$tmp"/tarvelund-ziv_*.deb
[ -f "$1" ] || { echo "FAIL: no package in $(ls "$tmp")" >&2; exit 1; }
deb=$1
case "$deb" in
*/tarvelund-ziv_"$version"_*.deb) ;;
*) fail "package file name $(basename "$deb")" ;;
esac

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tarvelund-ziv ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = electronics ] || fail "Section: $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
# dpkg-shlibdeps computed them from the programs.
depends=$(field Depends)
for package in libqt6widgets6 libftdi1-2 libserialport0 libc6; do
    case ", $depends," in
    *", $package "* | *", $package,"*) ;;
    *) fail "Depends does not name $package: $depends" ;;
    esac
done

# "TYPE PATH" of every entry, a link as "l PATH -> TARGET".
dpkg-deb -c "$deb" | awk '{
    type = substr($1, 1, 1); $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, "")
    print type " " $0 }' >"$tmp/contents"
has() {
    grep -qxF -- "$1" "$tmp/contents" || fail "the package lacks '$1'"
}
lib=./usr/lib/tarvelund-ziv
for program in tarvelund-ziv ziv-cli ziv-sim; do
    has "- $lib/$program"
    has "l ./usr/bin/$program -> ../lib/tarvelund-ziv/$program"
done
has "- ./usr/bin/tarvelund-ziv-launch"
has "- $lib/NUVOTON.vss"
# The demo images are never where a real ZIV's update looks for firmware.
for file in ENE_EDID_KB.hex M88_jtag.hex ITE2_PROJ_M88.hex M88_NPCE288.hex \
    M328_EPM240_v19.vss; do
    has "- ./usr/share/tarvelund-ziv/demo-firmware/$file"
    grep -qF -- "$lib/$file" "$tmp/contents" && fail "$file is in the program folder"
done
for db in "MB connection ENE.txt" "MB connection ITE.txt"; do
    has "- ./usr/share/tarvelund-ziv/$db"
    has "l $lib/$db -> ../../share/tarvelund-ziv/$db"
done
has "- ./usr/lib/udev/rules.d/70-tarvelund-ziv.rules"
has "- ./usr/share/applications/tarvelund-ziv.desktop"
has "- ./usr/share/metainfo/tarvelund-ziv.metainfo.xml"
has "- ./usr/share/icons/hicolor/scalable/apps/tarvelund-ziv.svg"
has "- ./usr/share/man/man1/ziv-cli.1.gz"
grep -q "ziv-demo-images" "$tmp/contents" && fail "the demo image generator is in the package"

# The programs are stripped, the installed launcher and man page are the built ones.
dpkg-deb -x "$deb" "$tmp/root"
for program in tarvelund-ziv ziv-cli ziv-sim; do
    readelf -S "$tmp/root/usr/lib/tarvelund-ziv/$program" | grep -q '\.symtab' &&
        fail "$program is not stripped"
done
[ -x "$tmp/root/usr/bin/tarvelund-ziv-launch" ] || fail "the launcher is not executable"
zcat "$tmp/root/usr/share/man/man1/ziv-cli.1.gz" | grep -q "^\.TH ZIV-CLI \"1\" .*\"ziv-cli $version\"" ||
    fail "the man page is not ziv-cli's of version $version"

if [ "$failures" -ne 0 ]; then
    echo "$failures failed" >&2
    exit 1
fi
echo "package $(basename "$deb"): all checks passed"
