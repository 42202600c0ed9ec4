#!/usr/bin/env bash
# Installs the build into a temporary prefix and takes a design through
# import -> analyse -> loopcut -> report with the installed programs, run
# from a folder of their own: they must find their cell library beside
# themselves, not in the source tree.
#   install_test.sh BUILD_DIR SOURCE_DIR WORK_DIR
set -euo pipefail
build=$1 src=$2 work=$3
rm -rf "$work"
mkdir -p "$work/run"
cmake --install "$build" --prefix "$work/prefix" > "$work/install.log"
prefix=$work/prefix
for f in bin/ufm bin/loopcut share/ufmkit/yosys.vhc share/ufmkit/yosys.exc share/doc/ufmkit/README.md \
         share/doc/ufmkit/import.md share/doc/ufmkit/copyright share/doc/ufmkit/LICENSE; do
  [ -e "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
cp "$src/tests/frontend/designs/counter.json" "$work/run/"
cd "$work/run"
"$prefix/bin/ufm" import counter.json -o counter
cmp counter.vhc "$prefix/share/ufmkit/yosys.vhc" || { echo "the import did not use the installed cell library"; exit 1; }
"$prefix/bin/ufm" analyse counter -o counter.ufm > analyse.log
"$prefix/bin/loopcut" counter.ufm > loopcut.log
grep -q "^# of nonbreakable loops: 1/1" loopcut.log || { cat loopcut.log; exit 1; }
"$prefix/bin/ufm" check counter_noloop.ufm
"$prefix/bin/ufm" report counter_noloop.ufm
grep -q 'id="register-table"' counter_noloop.html || { echo "no register table in the report"; exit 1; }
echo "installed programs: import, analyse, loopcut, check and report passed"
