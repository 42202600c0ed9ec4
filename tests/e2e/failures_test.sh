#!/usr/bin/env bash
# ufm's failures to read and write, as a user meets them: each case's exit
# status, its message with the system's reason, and no file left behind.
#   failures_test.sh BIN_DIR SOURCE_DIR WORK_DIR
set -u
bin=$1 src=$2 work=$3
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
ufm=$bin/ufm
cp "$src/examples/counter.ufm" counter.ufm
mkdir folder folder.v
failed=0

# case NAME RC MESSAGE ABSENT COMMAND: runs COMMAND (a shell line), and
# checks its exit status, that its standard error holds MESSAGE, and that
# the file ABSENT ("-" for none) does not exist afterwards.
case_() {
  local name=$1 rc=$2 message=$3 absent=$4 command=$5
  (eval "$command") 2>"$name.err" >/dev/null
  local got=$?
  if [[ $got != "$rc" ]]; then
    echo "FAIL $name: exit status $got, not $rc"; failed=1
  fi
  if ! grep -qF -- "$message" "$name.err"; then
    echo "FAIL $name: no \"$message\" in:"; cat "$name.err"; failed=1
  fi
  if [[ $absent != - && -e $absent ]]; then
    echo "FAIL $name: $absent was left behind"; failed=1
  fi
}

enoent="No such file or directory" eisdir="Is a directory" enospc="No space left on device"
while IFS='|' read -r name rc message absent command; do
  [[ -z $name || $name == \#* ]] && continue
  case_ "$name" "$rc" "$message" "$absent" "$command"
done <<TABLE
check_missing|2|ERROR: Unable to open file(s) (model missing.ufm): $enoent|-|"$ufm" check missing.ufm
stats_folder|2|ERROR: Unable to open file(s) (model folder): $eisdir|-|"$ufm" stats folder
report_missing|2|(model missing.ufm): $enoent|missing.html|"$ufm" report missing.ufm
import_missing|2|ERROR: cannot read the design missing.v: $enoent|-|"$ufm" import missing.v -o db
import_folder|2|ERROR: cannot read the design folder.v: $eisdir|-|"$ufm" import folder.v -o db
report_no_folder|2|ERROR: Unable to create file (no/where.html): $enoent|-|"$ufm" report counter.ufm -o no/where.html
stats_stdout_full|2|ERROR: Unable to write file (standard output): $enospc|-|"$ufm" stats counter.ufm >/dev/full
check_stdout_full|2|ERROR: Unable to write file (standard output): $enospc|-|"$ufm" check counter.ufm >/dev/full
scan_stdout_full|2|ERROR: Unable to write file (standard output): $enospc|-|"$ufm" scan counter.ufm >/dev/full
dot_stdout_full|2|ERROR: Unable to write file (standard output): $enospc|-|"$ufm" dot counter.ufm >/dev/full
dot_file_full|2|ERROR: Unable to write file (/dev/full): $enospc|-|"$ufm" dot counter.ufm -o /dev/full
report_file_full|2|ERROR: Unable to write file (/dev/full): $enospc|-|"$ufm" report counter.ufm -o /dev/full
cut_file_full|2|ERROR: /dev/full: $enospc|-|"$ufm" cut counter.ufm -o /dev/full
TABLE

# A Graphviz that runs and fails is not a missing one: its exit status and
# its own words are given.
if command -v dot >/dev/null; then
  case_ dot_svg_full 2 "ERROR: Unable to write file (/dev/full): $enospc" - "\"$ufm\" dot --svg counter.ufm -o /dev/full"
fi
mkdir fake && printf '#!/bin/sh\necho "Error: disk full" >&2\nexit 3\n' >fake/dot && chmod +x fake/dot
case_ dot_fails 2 "ERROR: dot failed (exit status 3): Error: disk full" picture.svg \
  "PATH=$work/fake \"$ufm\" dot --svg counter.ufm -o picture.svg"
if grep -q "install it" dot_fails.err; then
  echo "FAIL dot_fails: a failing dot reported as missing"; failed=1
fi

# Permission: only a user other than root is refused.
mkdir locked && chmod 555 locked
cp counter.ufm secret.ufm && chmod 000 secret.ufm
as_user=""
if [[ $(id -u) == 0 ]]; then
  command -v setpriv >/dev/null && setpriv --reuid=65534 --regid=65534 --clear-groups "$ufm" --version >/dev/null 2>&1 &&
    as_user="setpriv --reuid=65534 --regid=65534 --clear-groups"
  chmod 777 "$work"
else
  as_user=" "
fi
if [[ -n $as_user ]]; then
  case_ check_denied 2 "ERROR: Unable to open file(s) (model secret.ufm): Permission denied" - \
    "$as_user \"$ufm\" check secret.ufm"
  case_ report_denied 2 "ERROR: Unable to create file (locked/counter.html): Permission denied" locked/counter.html \
    "$as_user \"$ufm\" report counter.ufm -o locked/counter.html"
else
  echo "skipped: the permission cases (root, and no setpriv to run as another user)"
fi

# A full small file system (root may mount one): the command fails and
# leaves no partial file.
mkdir full
if [[ $(id -u) == 0 ]] && mount -t tmpfs -o size=16k tmpfs full 2>/dev/null; then
  trap 'umount "$work/full"' EXIT
  head -c 16384 /dev/zero >full/filler 2>/dev/null  # every block taken
  case_ stats_fs_full 2 "ERROR: Unable to write file (standard output): $enospc" - \
    "\"$ufm\" stats counter.ufm >full/stats.txt"
  case_ report_fs_full 2 "ERROR: Unable to write file (full/counter.html): $enospc" full/counter.html \
    "\"$ufm\" report counter.ufm -o full/counter.html"
  case_ cut_fs_full 2 "$enospc" full/cut.ufm "\"$ufm\" cut counter.ufm -o full/cut.ufm"
  ls -A full | grep -v -e '^filler$' -e '^stats.txt$' && { echo "FAIL: files left on the full file system"; failed=1; }
else
  echo "skipped: the full file system cases (cannot mount a tmpfs)"
fi
exit $failed
