#!/bin/sh
# The installed tree works away from the build: cmake --install into a temporary prefix, then
# the programs run through their links in bin/ and find the files of their folder, and the
# launcher seeds a user's folder and starts the desktop program there, or says why not.
#   install_test.sh BUILD_DIR VERSION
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
prefix=$tmp/usr
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 ||
    { cat "$tmp/install.log" >&2; echo "FAIL: cmake --install" >&2; exit 1; }
programs=$prefix/lib/tarvelund-ziv

# Each program in bin/ is a link to the real executable in the program folder.
for program in tarvelund-ziv ziv-cli ziv-sim; do
    link=$prefix/bin/$program
    [ -L "$link" ] || fail "bin/$program is not a link"
    [ "$(readlink -f "$link")" = "$(readlink -f "$programs/$program")" ] ||
        fail "bin/$program leads to $(readlink -f "$link")"
    [ -x "$programs/$program" ] || fail "$program is not in lib/tarvelund-ziv"
done
[ -f "$programs/NUVOTON.vss" ] || fail "NUVOTON.vss is not beside the programs"
demo=$prefix/share/tarvelund-ziv/demo-firmware
for file in ENE_EDID_KB.hex M88_jtag.hex ITE2_PROJ_M88.hex M88_NPCE288.hex \
    M328_EPM240_v19.vss; do
    [ -f "$demo/$file" ] || fail "$file is not among the demo images"
    [ ! -e "$programs/$file" ] || fail "$file is in the program folder, where a real ZIV gets it"
done
[ ! -e "$programs/ziv-demo-images" ] || fail "the demo image generator was installed"

out=$("$prefix/bin/ziv-cli" --version)
[ "$out" = "ziv-cli $version" ] || fail "ziv-cli --version says '$out'"

# From an empty working directory: a simulated V42 ZIV must be re-flashed for the KB90xx
# task, with the demo image found apart from the program folder; the wiring comes from the
# sample database reached from the program folder.
work=$tmp/work
mkdir "$work"
out=$(cd "$work" && "$prefix/bin/ziv-cli" --sim identity=V42 start "ENE KB90XX" 2>&1) ||
    fail "start through the link failed: $out"
case "$out" in
*"Task window opens: TKB901X_forms"*) ;;
*) fail "start through the link did not open the task: $out" ;;
esac
# A ZIV reached through a port (here ziv-sim's pseudo-terminal, as a real one would be) is
# never sent a demo image: Start names the missing firmware file and stops.
"$prefix/bin/ziv-sim" identity=V42 >"$tmp/sim.out" 2>&1 &
sim=$!
pty=""
for _ in 1 2 3 4 5 6 7 8 9 10; do
    pty=$(head -n 1 "$tmp/sim.out" | grep -o '^/dev/[^ ]*' || true)
    [ -n "$pty" ] && break
    sleep 0.2
done
if [ -z "$pty" ]; then
    fail "ziv-sim printed no port: $(cat "$tmp/sim.out")"
else
    out=$(cd "$work" && "$prefix/bin/ziv-cli" --driver "serial:$pty" start "ENE KB90XX" 2>&1)
    status=$?
    [ "$status" -eq 1 ] || fail "start on a port with the images missing exited $status: $out"
    case "$out" in
    *"Not found .hex file -> $programs/ENE_EDID_KB.hex"*) ;;
    *) fail "start on a port did not name the missing image: $out" ;;
    esac
    case "$out" in
    *"Command go to BOOT"*) fail "start on a port went to the bootloader: $out" ;;
    esac
fi
kill "$sim" 2>/dev/null
wait "$sim" 2>/dev/null

out=$(cd "$work" && "$prefix/bin/ziv-cli" --driver sim kb90 wiring --entry 1 --cable 30 2>&1)
case "$out" in
*"Please connect GND and:"*) ;;
*) fail "the sample ENE database was not found beside ziv-cli: $out" ;;
esac
left=$(cd "$work" && find . -mindepth 1 ! -name Start_log.txt)
[ -z "$left" ] || fail "ziv-cli left files: $left"

# ---- the launcher ----
launch=$prefix/bin/tarvelund-ziv-launch
ene="MB connection ENE.txt"
ite="MB connection ITE.txt"
samples=$prefix/share/tarvelund-ziv

# Runs the launcher with a clean environment plus the given settings; the desktop program,
# offscreen on the simulated ZIV, is stopped after a while: status 124 means it was running.
run_launcher() {
    env -i PATH="$PATH" QT_QPA_PLATFORM=offscreen ZIV_DRIVER=sim "$@" \
        timeout 2 "$launch" >"$tmp/launch.out" 2>"$tmp/launch.err"
}
expect_started() {
    [ "$1" -eq 124 ] || fail "$2: the program did not keep running (status $1): $(cat "$tmp/launch.err")"
}
# A refusal: status 1, the folder named on standard error, the program never started.
expect_refused() {
    [ "$1" -eq 1 ] || fail "$3: status $1, not 1"
    grep -q "^tarvelund-ziv-launch: .*$2" "$tmp/launch.err" ||
        fail "$3: the message does not say '$2': $(cat "$tmp/launch.err")"
}

# First run: the folder is made under XDG_DATA_HOME and gets both samples.
data=$tmp/data
run_launcher HOME="$tmp/nohome" XDG_DATA_HOME="$data"
expect_started $? "first run"
for db in "$ene" "$ite"; do
    cmp -s "$samples/$db" "$data/tarvelund-ziv/$db" || fail "first run: $db not seeded"
done
[ ! -e "$tmp/nohome" ] || fail "first run: made HOME although XDG_DATA_HOME was set"

# The user's files are kept: an edited database, and a link even when it leads nowhere; a
# missing one is seeded again.
echo "MY-BOARD KSO3=1 KSI4=2 KSI7=3 KSI6=4 KSI5=5" >"$data/tarvelund-ziv/$ene"
rm "$data/tarvelund-ziv/$ite"
ln -s "$tmp/elsewhere.txt" "$data/tarvelund-ziv/$ite"
run_launcher HOME="$tmp/nohome" XDG_DATA_HOME="$data"
expect_started $? "second run"
grep -q "^MY-BOARD" "$data/tarvelund-ziv/$ene" || fail "second run: the user's $ene was overwritten"
[ -L "$data/tarvelund-ziv/$ite" ] && [ ! -e "$tmp/elsewhere.txt" ] ||
    fail "second run: the user's link $ite was replaced or followed"
rm "$data/tarvelund-ziv/$ite"
run_launcher HOME="$tmp/nohome" XDG_DATA_HOME="$data"
expect_started $? "third run"
cmp -s "$samples/$ite" "$data/tarvelund-ziv/$ite" || fail "third run: $ite not seeded again"

# Started through a link (~/bin/x -> the installed one), or a link to that link, it still
# finds the samples and the program beside itself, not beside the link.
mkdir -p "$tmp/bin" "$tmp/links"
ln -s "$launch" "$tmp/bin/x"
ln -s ../bin/x "$tmp/links/y"
for link in "$tmp/bin/x" "$tmp/links/y"; do
    linked=$tmp/linked-${link##*/}
    env -i PATH="$PATH" QT_QPA_PLATFORM=offscreen ZIV_DRIVER=sim HOME="$tmp/nohome" \
        XDG_DATA_HOME="$linked" timeout 2 "$link" >"$tmp/launch.out" 2>"$tmp/launch.err"
    expect_started $? "through the link $link"
    cmp -s "$samples/$ite" "$linked/tarvelund-ziv/$ite" || fail "through the link $link: $ite not seeded"
done

# Without XDG_DATA_HOME, or with a relative one, the folder is ~/.local/share/tarvelund-ziv.
for xdg in "" "XDG_DATA_HOME=relative/data"; do
    home=$tmp/home-${xdg:+relative}
    mkdir "$home"
    run_launcher HOME="$home" $xdg
    expect_started $? "HOME only ($xdg)"
    [ -f "$home/.local/share/tarvelund-ziv/$ene" ] || fail "HOME only ($xdg): nothing seeded"
done

# Careless settings: each is refused with its reason.
: >"$tmp/a-file"
mkdir -p "$tmp/taken"
: >"$tmp/taken/tarvelund-ziv"
run_launcher HOME="$tmp/nohome" XDG_DATA_HOME="$tmp/taken"
expect_refused $? "$tmp/taken/tarvelund-ziv exists but is not a folder" "folder is a file"
[ -f "$tmp/taken/tarvelund-ziv" ] && [ ! -s "$tmp/taken/tarvelund-ziv" ] ||
    fail "folder is a file: the file was changed"
run_launcher HOME="$tmp/nohome" XDG_DATA_HOME="$tmp/a-file"
expect_refused $? "$tmp/a-file is not a folder" "data folder is a file"
run_launcher HOME="$tmp/a-file/home"
expect_refused $? "cannot make the folder $tmp/a-file/home/.local/share/tarvelund-ziv" \
    "HOME under a file"
run_launcher
expect_refused $? "neither HOME nor XDG_DATA_HOME is set" "no HOME"
# A copy cut short (no room for a byte: the file size limit) leaves no half database that a
# later run would keep as the user's own.
# Its message comes through a pipe, which the limit does not touch.
err=$( (ulimit -f 0 && env -i PATH="$PATH" QT_QPA_PLATFORM=offscreen ZIV_DRIVER=sim \
    HOME="$tmp/nohome" XDG_DATA_HOME="$tmp/full" timeout 2 "$launch" 2>&1 >/dev/null) )
status=$?
[ "$status" -eq 1 ] || fail "copy cut short: status $status, not 1"
case "$err" in
*"tarvelund-ziv-launch: cannot copy $ene into $tmp/full/tarvelund-ziv"*) ;;
*) fail "copy cut short: the message does not say so: $err" ;;
esac
left=$(find "$tmp/full/tarvelund-ziv" -mindepth 1)
[ -z "$left" ] || fail "copy cut short: left $left"
# Write permission means nothing to root, so this case needs a normal user.
if [ "$(id -u)" -ne 0 ]; then
    mkdir -p "$tmp/locked"
    chmod a-w "$tmp/locked"
    run_launcher HOME="$tmp/nohome" XDG_DATA_HOME="$tmp/locked"
    expect_refused $? "cannot make the folder" "unwritable data folder"
    chmod u+w "$tmp/locked"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures failed" >&2
    exit 1
fi
echo "installed tree: all checks passed"
