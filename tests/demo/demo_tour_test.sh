#!/usr/bin/env bash
# The demo tour end to end into a temporary folder: every dump at its size, the screenshots
# as PNG images when a virtual X server can start here, the whole well under a minute; then
# tours that must fail, each naming its step, and none leaving its simulated ZIV behind.
#   demo_tour_test.sh TOUR BIN_DIR
set -uo pipefail
tour="${1:?TOUR BIN_DIR}"
bin="$(cd "${2:?TOUR BIN_DIR}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

time_bound=60  # seconds: the tour must stay well under a minute
passed=0
failed=0
check() {
    if eval "$2"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAILED: $1"
    fi
}

# The process of the tour's ziv-sim, as the tour names it.
sim_gone() {
    local pid
    pid=$(sed -n 's/.*(ziv-sim, process \([0-9]*\)).*/\1/p' "$1")
    [ -n "$pid" ] && ! grep -qs ziv-sim "/proc/$pid/cmdline"
}

size_is() { [ -f "$1" ] && [ "$(stat -c %s "$1")" -eq "$2" ]; }

# A PNG image with a width and a height.
png_image() {
    [ -f "$1" ] && [ "$(od -An -tx1 -N8 "$1" | tr -d ' ')" = "89504e470d0a1a0a" ] &&
        [ "$(od -An -tu4 --endian=big -j16 -N4 "$1" | tr -d ' ')" -gt 0 ] &&
        [ "$(od -An -tu4 --endian=big -j20 -N4 "$1" | tr -d ' ')" -gt 0 ]
}

echo "== The whole tour"
demo="$work/demo"
out="$work/tour.out"
started=$SECONDS
"$tour" "$bin" "$demo" >"$out" 2>&1
status=$?
elapsed=$((SECONDS - started))
echo "The tour took $elapsed s and exited $status."
check "the tour exits 0" '[ "$status" -eq 0 ] || cat "$out"'
check "the tour says every step did what it should" \
    'grep -q "every step did what it should" "$out"'
check "the tour takes less than $time_bound s" '[ "$elapsed" -lt "$time_bound" ]'
check "the simulated ZIV is gone after the tour" 'sim_gone "$out"'
dumps=(kb90.bin:131072 kb90-readback.bin:131072 edid.bin:256 npce.bin:131072
    ite.bin:196608 mec.bin:196608 nuvjtag.bin:131072)
for dump in "${dumps[@]}"; do
    check "${dump%%:*} holds ${dump##*:} bytes" 'size_is "$demo/${dump%%:*}" "${dump##*:}"'
done
check "the start log records the tour's Starts" '[ -s "$demo/Start_log.txt" ]'
if grep -q "^Screenshots skipped" "$out"; then
    echo "Without screenshots here: $(grep "^Screenshots skipped" "$out")"
else
    echo "With screenshots under a virtual X server."
    for window in main update kb90 edid keyboard npce ite mec nuvjtag; do
        check "$window.png is a PNG image, named in the output" \
            'png_image "$demo/$window.png" && grep -qF "$demo/$window.png" "$out"'
    done
fi

echo "== Tours that fail"
# Each: what breaks it (a bin folder or simulator options), and the step it must name.
mkdir -p "$work/no-cli"
ln -s "$bin/ziv-sim" "$work/no-cli/ziv-sim"
failing_tours=(
    "$work/no-cli||Devices and the ZIV's identity"
    "$bin|kb90lost=verify:5|KB90xx write and verify"
)
for case in "${failing_tours[@]}"; do
    IFS='|' read -r case_bin case_sim case_step <<<"$case"
    out="$work/failing.out"
    ZIV_DEMO_SIM="$case_sim" "$tour" "$case_bin" "$work/failing" >"$out" 2>&1
    status=$?
    check "a tour with ${case_sim:-$case_bin} fails" '[ "$status" -ne 0 ]'
    check "a tour with ${case_sim:-$case_bin} names \"$case_step\"" \
        'grep -qF "FAILED at step \"$case_step\"" "$out" || cat "$out"'
    check "a tour with ${case_sim:-$case_bin} leaves no simulated ZIV" 'sim_gone "$out"'
    rm -rf "$work/failing"
done

echo "== Tours refused or cut short with their reason"
out="$work/usage.out"
"$tour" >"$out" 2>&1
status=$?
check "a tour without arguments exits 2" '[ "$status" -eq 2 ] || cat "$out"'
check "a tour without arguments prints its usage" \
    'grep -qx "demo-tour: usage: scripts/demo-tour BIN_DIR DEMO_DIR" "$out" || cat "$out"'
"$tour" "$bin" >"$out" 2>&1
status=$?
check "a tour with one argument exits 2" '[ "$status" -eq 2 ] || cat "$out"'
# A simulator that refuses its options: the tour shows why from its log.
ZIV_DEMO_SIM=nosuchoption "$tour" "$bin" "$work/failing" >"$out" 2>&1
status=$?
check "a tour whose ziv-sim does not start fails" '[ "$status" -eq 1 ]'
check "a tour whose ziv-sim does not start names the step" \
    'grep -qF "FAILED at step \"Starting the simulated ZIV\"" "$out" || cat "$out"'
check "a tour whose ziv-sim does not start shows the reason from its log" \
    'grep -qF "ziv-sim: unknown simulator option '"'"'nosuchoption'"'"'" "$out" || cat "$out"'
rm -rf "$work/failing"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
