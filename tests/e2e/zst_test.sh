#!/usr/bin/env bash
# Compressed model files through the tools: loopcut, ufm cut, check, stats,
# dot, scan and report on M.ufm.zst say and write what they do on M.ufm
# (the files named as they are named: M_noloop.ufm.zst for M.ufm.zst), the
# written files decompress to the plain ones (where the zstd program is
# there), a compressed file under a plain name is read by its magic, and a
# cut-off one is a format error.
#   zst_test.sh BIN_DIR SOURCE_DIR WORK_DIR
set -u
bin=$1 src=$2 work=$3
rm -rf "$work" && mkdir -p "$work/plain" "$work/zst" && cd "$work" || exit 1
ufm=$bin/ufm
failed=0
fail() {
  echo "FAIL $*"
  failed=1
}
# Timings differ from run to run.
untimed() { sed -e 's/@ .*$//' -e '/^time: /d' -e 's/ ([0-9]* bytes) in [0-9.e-]* s$//' "$1"; }
# decompresses_to Z PLAIN: Z decompresses to PLAIN (where zstd is there).
decompresses_to() {
  command -v zstd >/dev/null || return 0
  zstd -qdc "$1" | cmp -s - "$2" || fail "$1 does not decompress to $2"
}

"$ufm" analyse "$src/examples/counter.ufm" -o plain/m.ufm -q >/dev/null || fail "analyse to m.ufm"
"$ufm" analyse "$src/examples/counter.ufm" -o zst/m.ufm.zst -q >/dev/null || fail "analyse to m.ufm.zst"
cmp -s plain/m.ufm zst/m.ufm.zst && fail "m.ufm.zst is not compressed"

# run NAME COMMAND...: in both folders, the input named m.ufm there and
# m.ufm.zst here; the output with the names made plain compared.
run() {
  local name=$1
  shift
  (cd plain && "$@" m.ufm >"../$name.plain" 2>&1)
  local rc_plain=$?
  (cd zst && "$@" m.ufm.zst >"../$name.zst" 2>&1)
  local rc_zst=$?
  [ "$rc_plain" = "$rc_zst" ] || fail "$name: exit status $rc_zst, plain $rc_plain"
  if ! diff <(untimed "$name.plain") <(untimed "$name.zst" | sed 's/\.ufm\.zst/.ufm/g') >"$name.diff"; then
    fail "$name: the output differs from the plain model's"
    cat "$name.diff"
  fi
}
run loopcut "$bin/loopcut"
grep -q 'Writing file (m_noloop.ufm.zst) done' loopcut.zst || fail "loopcut: m_noloop.ufm.zst not named"
decompresses_to zst/m.ufm.zst plain/m.ufm
decompresses_to zst/m_noloop.ufm.zst plain/m_noloop.ufm
(cd zst && "$ufm" check m_noloop.ufm.zst >/dev/null) || fail "check of m_noloop.ufm.zst"
run check "$ufm" check
run stats "$ufm" stats
run dot "$ufm" dot
run scan "$ufm" scan
run report "$ufm" report -o r.html
sed 's/m\.ufm\.zst/m.ufm/g' zst/r.html | cmp -s - plain/r.html || fail "report: the pages differ"
run cut "$ufm" cut --seed 3
decompresses_to zst/m_noloop.ufm.zst plain/m_noloop.ufm

# A compressed file under a plain name, and one without a name's suffix.
cp zst/m.ufm.zst renamed.ufm
cp zst/m.ufm.zst renamed
"$ufm" check renamed.ufm >/dev/null || fail "check of a compressed renamed.ufm"
"$ufm" analyse renamed -o again.ufm -q >/dev/null || fail "analyse of a compressed file named renamed"
"$ufm" analyse plain/m.ufm -o again_plain.ufm -q >/dev/null
cmp -s again.ufm again_plain.ufm || fail "the compressed model analysed again differs"

# A cut-off file.
head -c 100 zst/m.ufm.zst >short.ufm.zst
"$ufm" check short.ufm.zst >short.out 2>&1
rc=$?
[ "$rc" = 2 ] || fail "check of a cut-off file: exit status $rc"
grep -q 'Invalid file format (model short.ufm.zst, the compressed file ends inside a frame' short.out ||
  { fail "check of a cut-off file: the message"; cat short.out; }

[ "$failed" = 0 ] && echo "zst: all passed"
exit "$failed"
