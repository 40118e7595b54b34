# SPDX-License-Identifier: GPL-2.0-or-later
# Sourced by the shell tests and benchmarks that need an X server.
#
# start_xvfb WxH FOLDER: starts a private Xvfb server on a display number it picks itself
# (-displayfd), so no other test can take or share it, and returns once the server accepts
# connections (it writes the number only then). Sets xvfb_pid and xvfb_display (":N"); on
# failure returns 1 with the server's log in FOLDER/xvfb.log.
start_xvfb() {
  local size=$1 folder=$2 number=
  local fifo=$folder/xvfb-display
  xvfb_pid= xvfb_display=
  rm -f "$fifo"
  mkfifo -m 600 "$fifo" || return 1
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>"$folder/xvfb.log" &
  xvfb_pid=$!
  # The write end closes without a line if the server cannot start.
  read -r -t 20 number <"$fifo"
  rm -f "$fifo"
  if ! [[ $number =~ ^[0-9]+$ ]]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
    return 1
  fi
  xvfb_display=":$number"
}
