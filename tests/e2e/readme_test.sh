#!/usr/bin/env bash
# Runs every command of the README's ```sh blocks, as a new user would after
# `make demo`, and compares the figures the README quotes with what the
# commands print.
#   readme_test.sh BIN_DIR SOURCE_DIR WORK_DIR
#
# In a block, a line `#   text` under a command is output that command must
# print (leading and trailing blanks aside), in the order quoted; `...` stands
# for lines left out, and a quoted line ending in `...` matches a printed line
# that begins with the text before it.  Each command must exit with 0.
#
# The commands run in WORK_DIR: `build/bin/` is BIN_DIR, `/tmp/` is
# WORK_DIR/tmp/, and every repository file a command names is copied there
# first, so that nothing is written into the source tree or /tmp.  A file
# outside the repository (`../shared/...`) is not copied: it is not there
# on a fresh clone either.
set -euo pipefail
bin=$1 src=$2 work=$3
# mpirun as root (a container, CI) must be told that it may; and no
# single-copy transfers between processes, which containers often forbid.
if [ "$(id -u)" -eq 0 ]; then export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1; fi
export OMPI_MCA_btl_vader_single_copy_mechanism=none
readme=$src/README.md

for tool in yosys dot mpirun; do
  command -v "$tool" > /dev/null || {
    echo "skipped: $tool is not installed (make demo installs it)"
    exit 77
  }
done

rm -rf "$work"
mkdir -p "$work/tmp"

failures=0
fail() {
  echo "README line $1: $2"
  failures=$((failures + 1))
}

# Checks the output of the last command against the lines quoted under it.
check_quoted() {
  local output=$1 line=$2
  shift 2
  local -a printed
  mapfile -t printed < "$output"
  local at=0 want got found
  for want in "$@"; do
    [ "$want" = "..." ] && continue
    found=0
    while [ $at -lt ${#printed[@]} ]; do
      got=$(sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' <<< "${printed[$at]}")
      at=$((at + 1))
      if [ "${want%...}" != "$want" ]; then
        [ "${got#"${want%...}"}" != "$got" ] && found=1 && break
      elif [ "$got" = "$want" ]; then
        found=1 && break
      fi
    done
    if [ $found = 0 ]; then
      fail "$line" "quoted output not printed (in this order): $want"
      echo "--- what it printed:"
      cat "$output"
      return
    fi
  done
}

# Runs one command of the README; its quoted output follows in `quoted`.
commands=0
run_command() {
  local command=$1 line=$2
  shift 2
  case $command in
    # The build and the test suite this test is part of.
    "make demo" | "make test") return ;;
    build/bin/* | "mpirun "*) ;;
    *)
      fail "$line" "a command this test does not know how to run: $command"
      return
      ;;
  esac
  # Word by word, so that a BIN_DIR or WORK_DIR under /tmp is left alone.
  local word run=""
  for word in $command; do
    case $word in
      build/bin/*) word=$bin/${word#build/bin/} ;;
      /tmp/*) word=$work/tmp/${word#/tmp/} ;;
      /* | build/* | *..*) ;;
      *)
        if [ -f "$src/$word" ]; then
          mkdir -p "$work/$(dirname "$word")"
          cp "$src/$word" "$work/$word"
        fi
        ;;
    esac
    run+="${run:+ }$word"
  done
  # Open MPI leaves its own allocations at the end of a run, which a
  # sanitizer build would report as leaks of ours.
  case $command in
    "mpirun "*) run="ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 $run" ;;
  esac
  commands=$((commands + 1))
  local output=$work/output.$commands
  if ! (cd "$work" && bash -c "$run") > "$output" 2>&1; then
    fail "$line" "failed: $command"
    cat "$output"
    return
  fi
  check_quoted "$output" "$line" "$@"
}

# Reads the ```sh blocks; each command is run once the lines quoted under it
# are known.
in_block=0 number=0 pending="" pending_line=0
quoted=()
flush() {
  [ -n "$pending" ] && run_command "$pending" "$pending_line" ${quoted[@]+"${quoted[@]}"}
  pending="" quoted=()
}
while IFS= read -r text; do
  number=$((number + 1))
  if [ $in_block = 0 ]; then
    [ "$text" = '```sh' ] && in_block=1
    continue
  fi
  if [ "$text" = '```' ]; then
    flush
    in_block=0
    continue
  fi
  trimmed=$(sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' <<< "$text")
  [ -z "$trimmed" ] && continue
  if [ "${trimmed#\#}" != "$trimmed" ]; then
    [ -n "$pending" ] || { fail "$number" "quoted output under no command"; continue; }
    text=${trimmed#\#}
    quoted+=("${text#"${text%%[![:space:]]*}"}")
    continue
  fi
  flush
  pending=$(sed -e 's/[[:space:]]#.*$//' -e 's/[[:space:]]*$//' <<< "$trimmed")
  pending_line=$number
done < "$readme"
[ $in_block = 0 ] || fail "$number" "a \`\`\`sh block is not closed"

if [ $commands = 0 ]; then
  echo "no command run: the README has no \`\`\`sh block with build/bin/ commands"
  exit 1
fi
if [ $failures != 0 ]; then
  echo "$failures of the README's commands or figures do not hold"
  exit 1
fi
echo "the README's $commands commands ran and printed the figures it quotes"
