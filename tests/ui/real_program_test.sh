#!/usr/bin/env bash
# The real keyvale under Xvfb, driven with xdotool, for what an offscreen test
# cannot reach: a termination signal (SIGTERM, SIGHUP) to a running program
# with a changed table saves it as a close does; the program runs without core
# dumps; the first run's file dialog leaves no QtProject.conf behind.
# Usage: real_program_test.sh KEYVALE KEYVALE_CLI
set -euo pipefail
# The program must draw real windows on the Xvfb display, whatever the test run chose.
export QT_QPA_PLATFORM=xcb
keyvale=$1
cli=$2
for tool in xvfb-run xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
if [ -z "${KEYVALE_UNDER_XVFB:-}" ]; then
  KEYVALE_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Waits up to 30 s for a condition, polling.
waitFor() {
  local end=$((SECONDS + 30))
  until "$@"; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.05
  done
}
visibleWindows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
moreWindowsThan() { [ "$(visibleWindows)" -gt "$1" ]; }
gone() { ! kill -0 "$pid" 2>/dev/null; }
window() { timeout 60 xdotool search --sync --onlyvisible --name "$1" | head -1; }
typeInto() { # WINDOW KEYS...: focus the window, then type
  local w=$1
  shift
  xdotool windowfocus --sync "$w"
  xdotool "$@"
}

# A program directory: the executable with its settings file naming the card file.
newProgramDir() {
  local dir=$1
  mkdir -p "$dir/home"
  cp "$keyvale" "$dir/keyvale"
  printf '1\nAlpha\n1:0\n1\nlogin\nbob\n0\n0\n0\n' |
    "$cli" --password-fd 3 write "$dir/my.kvn" 3<<<"pw"
  printf '%s\n640\n480\n160\n79\n79\n' "$dir/my.kvn" >"$dir/nastr.kvs"
}

noWindow() { [ -z "$(xdotool search --onlyvisible --name "$1" 2>/dev/null)" ]; }
# Types into the dialog titled $1 and presses Enter until it goes: keys that
# come before the dialog has placed its focus are lost.
answer() {
  local title=$1 text=$2 w
  w=$(window "$title")
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    typeInto "$w" key ctrl+a
    xdotool type --delay 20 "$text"
    xdotool key Return
    local end=$((SECONDS + 2))
    while [ $SECONDS -lt $end ]; do noWindow "$title" && return 0; sleep 0.05; done
  done
  fail "the dialog \"$title\" did not take the answer"
}

start() { # DIR: starts the program and opens its card file; sets pid and main
  HOME=$1/home "$1/keyvale" 2>"$1/stderr" &
  pid=$!
  answer 'Введите пароль' pw
  main=$(window '^Keyvale$')
}

for sig in TERM HUP; do
  dir=$work/$sig
  newProgramDir "$dir"
  start "$dir"

  limits=$(cat "/proc/$pid/limits")
  grep -Eq '^Max core file size +0 +0 ' <<<"$limits" || fail "core dumps allowed: $limits"

  # Rename the section in place: Down selects it, F2 opens the editor.
  typeInto "$main" key --delay 50 Down F2 ctrl+a
  xdotool type --delay 20 Renamed
  xdotool key Return
  # The Edit menu opened by the keyboard shows once every key above was handled;
  # the signal comes while it is open.
  shown=$(visibleWindows)
  xdotool key --delay 100 alt Down
  waitFor moreWindowsThan "$shown" || fail "the Edit menu did not open"

  kill -s "$sig" "$pid"
  waitFor gone || fail "SIG$sig did not end the program"
  wait "$pid" && status=0 || status=$?
  pid=
  [ "$status" -eq 0 ] || fail "SIG$sig: exit status $status: $(cat "$dir/stderr")"
  names=$("$cli" --password-fd 3 ls "$dir/my.kvn" 3<<<"pw")
  [ "$names" = "Renamed" ] || fail "SIG$sig: the change was not saved: $names"
  [ -f "$dir/lb1.zip" ] || fail "SIG$sig: no backup archive of the previous file"
  echo "SIG$sig: the changed table was saved"
done

# The first run's file dialog: the card file's folder must not land in
# ~/.config/QtProject.conf.
dir=$work/first
mkdir -p "$dir/home" "$dir/cards"
cp "$keyvale" "$dir/keyvale"
HOME=$dir/home XDG_CONFIG_HOME= "$dir/keyvale" 2>"$dir/stderr" &
pid=$!
answer 'Укажите файл' "$dir/cards/new.kvn"
answer 'Введите пароль' pw
window '^Keyvale$' >/dev/null
kill -TERM "$pid"
waitFor gone || fail "SIGTERM did not end the first run"
pid=
[ -f "$dir/cards/new.kvn" ] || fail "the new card file was not written"
if [ -e "$dir/home/.config/QtProject.conf" ]; then
  fail "QtProject.conf written: $(cat "$dir/home/.config/QtProject.conf")"
fi
echo "first run: no QtProject.conf"
