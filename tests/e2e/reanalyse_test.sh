#!/usr/bin/env bash
# A model analysed again, on real designs: the analysis of the database
# (A.ufm) analysed again gives A.ufm byte for byte; the loop-cut model
# analysed again gives its inserted registers test registers of their own,
# and its report shows them.  ISCAS'89 s27 from examples/ always; ITC'99
# b01 to b06 through Yosys when both are there (ITC99_DIR, by default
# SOURCE_DIR/../shared/itc99).
#   reanalyse_test.sh BIN_DIR SOURCE_DIR WORK_DIR [ITC99_DIR]
set -u
bin=$1 src=$2 work=$3 itc99=${4:-$2/../shared/itc99}
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
ufm=$bin/ufm
failed=0

# The cells of the inserted registers' rows: test input and test output
# registers, one line per row (cells of any class).
inserted_cells() {
  grep '<tr class="[^"]*inserted' "$1" |
    awk -F'<td>' '{gsub(/<td[^>]*>/, "<td>"); t = $8; o = $9; sub(/<\/td>.*/, "", t); sub(/<\/td>.*/, "", o); print t "|" o}'
}

# design NAME FILE: import, analyse, analyse again, cut, analyse the cut
# model, report it.
design() {
  local name=$1 file=$2
  if ! "$ufm" import "$file" -o "$name" -q >"$name.import.log" 2>&1; then
    echo "FAIL $name: import"; cat "$name.import.log"; failed=1; return
  fi
  if ! "$ufm" analyse "$name" -o "$name.ufm" -q >/dev/null 2>"$name.analyse.err" ||
    ! "$ufm" analyse "$name.ufm" -o "$name.again.ufm" -q >/dev/null 2>>"$name.analyse.err"; then
    echo "FAIL $name: analyse"; cat "$name.analyse.err"; failed=1; return
  fi
  if ! cmp -s "$name.ufm" "$name.again.ufm"; then
    echo "FAIL $name: the analysed model analysed again differs"; failed=1
  fi
  "$ufm" cut "$name.ufm" -o "${name}_noloop.ufm" -q >/dev/null || { echo "FAIL $name: cut"; failed=1; return; }
  # Without its loops, a unit gets no inserted register: nothing to check.
  grep -q '"xdff"' "${name}_noloop.ufm" || return
  if ! "$ufm" analyse "${name}_noloop.ufm" -o "$name.cut.ufm" -q >/dev/null 2>"$name.cut.err" ||
    ! "$ufm" report "${name}_noloop.ufm" -o "$name.before.html" >/dev/null ||
    ! "$ufm" report "$name.cut.ufm" -o "$name.after.html" >/dev/null; then
    echo "FAIL $name: analyse or report of the cut model"; cat "$name.cut.err"; failed=1; return
  fi
  # Before, the analysis of the uncut model: no test registers for the
  # inserted ones; after, each has some.
  if inserted_cells "$name.before.html" | grep -qv '^none|none$'; then
    echo "FAIL $name: the cut model's report has test registers for an inserted register before its analysis"
    failed=1
  fi
  if [[ -z $(inserted_cells "$name.after.html") ]] || inserted_cells "$name.after.html" | grep -q '^none|none$'; then
    echo "FAIL $name: an inserted register's row is empty after the analysis:"
    inserted_cells "$name.after.html"
    failed=1
  fi
}

design s27 "$src/examples/iscas89/s27.bench"

if command -v yosys >/dev/null && [[ -d $itc99 ]]; then
  for b in b01 b02 b03 b04 b05 b06; do
    [[ -f $itc99/$b.v ]] && design "$b" "$itc99/$b.v"
  done
else
  echo "no Yosys or no $itc99: the ITC'99 designs are left out"
fi
exit $failed
