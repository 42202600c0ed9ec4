#!/usr/bin/env bash
# Renders testability reports in a real browser (Chromium, headless) and
# checks the rendered page against the model: one row per register, the
# scan and inserted marks; that nothing on the page sticks out past a
# window 1,400 pixels wide, for small units and for one of many registers
# with long names and long lists; keeps a screenshot of each page in
# WORK_DIR.  Skips (status 77) when no Chromium is installed.
#   report_browser_test.sh BIN_DIR SOURCE_DIR WORK_DIR
set -uo pipefail
bin=$1 src=$2 work=$3
browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ]; then
  echo "no chromium: skipped"
  exit 77
fi
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
cp "$src/examples/counter.ufm" .
"$bin/loopcut" counter.ufm > /dev/null || exit 1
# Two designs through the import: the counter's register is chosen for scan.
for d in accu cnt; do
  cp "$src/tests/frontend/designs/${d/cnt/counter}.json" "$d.json"
  "$bin/ufm" import "$d.json" -o "$d" > /dev/null || exit 1
  "$bin/ufm" analyse "$d" -o "$d.ufm" > /dev/null 2>&1 || exit 1
  "$bin/loopcut" "$d.ufm" > /dev/null || exit 1
done
awk -f "$src/tests/e2e/wide_model.awk" > wide.ufm || exit 1

# The flags keep Chromium off the network and out of the user's profile.
render() {
  "$browser" --headless --no-sandbox --disable-gpu --disable-quic --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --user-data-dir="$work/profile" "$@" 2> /dev/null
}
count() { grep -o "$1" "$2" | wc -l; }
# Nothing wider than the window: a copy of the page with a script that
# measures the laid-out page (page_width.html) is rendered 1,400 pixels wide.
fits() {
  { sed '/^<\/body>$/,$d' "$1.html" && cat "$src/tests/e2e/page_width.html"; } > "$1.width.html"
  local got scroll window out
  got=$(render --window-size=1400,1000 --dump-dom "file://$work/$1.width.html" | grep -o 'id="page-width">scroll=[^<]*' | sed 's/^[^>]*>//')
  echo "$1: at 1400 pixels: $got"
  scroll=$(sed -n 's/^scroll=\([0-9]*\) .*/\1/p' <<< "$got")
  window=$(sed -n 's/.* window=\([0-9]*\) .*/\1/p' <<< "$got")
  out=$(sed -n 's/.* out=\([0-9]*\).*/\1/p' <<< "$got")
  [ -n "$scroll" ] && [ -n "$window" ] && [ "$scroll" -le "$window" ] && [ "$out" = 0 ]
}
status=0
for m in counter counter_noloop accu accu_noloop cnt cnt_noloop wide; do
  "$bin/ufm" report "$m.ufm" > /dev/null || { echo "$m: no report"; status=1; continue; }
  render --dump-dom "file://$work/$m.html" > "$m.dom.html"
  render --screenshot="$work/$m.png" --window-size=1280,2400 "file://$work/$m.html" > /dev/null
  "$bin/ufm" stats "$m.ufm" > "$m.stats"
  regs=$(sed -n 's/^registers: \([0-9]*\) (inserted by loop cutting: \([0-9]*\))/\1/p' "$m.stats")
  ins=$(sed -n 's/^registers: \([0-9]*\) (inserted by loop cutting: \([0-9]*\))/\2/p' "$m.stats")
  scan=$(sed -n 's/^scan registers: //p' "$m.stats")
  rows=$(count 'data-register="' "$m.dom.html")
  scanned=$(count 'data-scan="1"' "$m.dom.html")
  inserted=$(count 'data-inserted="1"' "$m.dom.html")
  sorted=$(count '<th' "$m.dom.html")
  echo "$m: registers $regs, rows $rows; scan $scan, marked $scanned; inserted $ins, marked $inserted"
  if [ "$rows" != "$regs" ] || [ "$scanned" != "$scan" ] || [ "$inserted" != "$ins" ] || [ "$sorted" -lt 10 ]; then
    echo "$m: the rendered page does not match the model"
    status=1
  fi
  [ -s "$m.png" ] || { echo "$m: no screenshot"; status=1; }
  fits "$m" || { echo "$m: the page is wider than a window of 1400 pixels"; status=1; }
  if grep -q '`' "$m.html"; then
    echo "$m: a backtick in the text of the page"
    status=1
  fi
  # The pictures are inline SVG; nothing is loaded from elsewhere.
  if grep -qE '(src|href)="(https?:|//)' "$m.html"; then
    echo "$m: the page refers to another file"
    status=1
  fi
done
exit $status
