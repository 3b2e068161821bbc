# Keys pressed as a user does (xdotool), where the web view's key events
# differ from a browser's.
# Part 1: Shift+Tab and Tab stay inside modal dialogs: the terms on the sign-in
# page and, signed in, the full-screen timeline, whose first control is a
# roving tab out of the tab order. (The web view names Shift+Tab
# "Unidentified".)
# Part 2: in Chinese with no input-method server and no GTK_IM_MODULE, the
# window goes on drawing after key presses on the sign-in page. The locale is
# compiled into the session's home when the system has none.
# part: DW_KEYS=dialogs
# part: DW_KEYS=chinese
# time limit: 360

# eventually SECONDS COMMAND... — true once COMMAND is, tried until SECONDS pass
eventually() {
  local until=$((SECONDS + $1)); shift
  until "$@"; do [ "$SECONDS" -lt "$until" ] || return 1; sleep 0.1; done
}
# in_dialog — true while the focus is inside the open dialog
in_dialog() { probe "find [role=dialog] :focus"; }
no_dialog() { ! probe "find [role=dialog]"; }
# tabs_seen N — true once the page has received N Tab presses
tabs_seen() { probe "tabs" && [ "$(jq -r .n "$answer")" -ge "$1" ]; }
# stays_in_dialog KEY TIMES — presses KEY TIMES times; once the page has
# received each press, the focus is still inside
stays_in_dialog() {
  local i n
  for i in $(seq "$2"); do
    probe "tabs" || { echo "the page does not answer"; return 1; }
    n=$(jq -r .n "$answer")
    xdotool key --clearmodifiers "$1"
    eventually 30 tabs_seen $((n + 1)) || { echo "the page never received press $i of $1"; return 1; }
    in_dialog || { echo "left the dialog after $i presses of $1"; return 1; }
  done
}

if [ "${DW_KEYS:-dialogs}" = chinese ]; then
  if [ "$(LC_ALL=zh_CN.UTF-8 locale charmap 2>/dev/null)" != UTF-8 ]; then
    mkdir -p "$HOME/locale"
    localedef -i zh_CN -f UTF-8 "$HOME/locale/zh_CN.UTF-8" >/dev/null 2>&1
    export LOCPATH=$HOME/locale
  fi
  export LANG=zh_CN.UTF-8 2>/dev/null
  unset LC_ALL LC_CTYPE GTK_IM_MODULE XMODIFIERS 2>/dev/null
  check "the Chinese locale is there" test "$(LC_ALL=zh_CN.UTF-8 locale charmap 2>/dev/null)" = UTF-8
fi

first_run
sqlite3 "$db" "INSERT INTO settings (key, value) VALUES ('onboarding_completed', '2026-01-01T00:00:00.000Z')"
export DAYWEAVER_TEST_PROBE=$DW_ROOT/tests/window/probe.js

if [ "${DW_KEYS:-dialogs}" = chinese ]; then
  open_window
  check "the sign-in form is on screen" wait_for_form
  check "the simple input context is used" wait_for_log "GTK 的简单输入上下文" 1
  grab() { import -window "$w" "$HOME/$1.png" 2>/dev/null; }
  changed_pixels() { compare -metric AE -fuzz 3% "$HOME/$1.png" "$HOME/$2.png" null: 2>&1 | cut -d' ' -f1 | cut -d. -f1; }
  # still NAME — grabs NAME once the window holds still (two grabs in a row
  # alike but for a blinking caret)
  still() {
    grab "$1"
    for _ in $(seq 100); do
      sleep 0.2
      grab "$1.next"
      [ "$(changed_pixels "$1" "$1.next")" -le 50 ] && return 0
      mv "$HOME/$1.next.png" "$HOME/$1.png"
    done
  }
  # shows NAME SINCE — grabs NAME until the window differs from the grab
  # SINCE, then once it holds still
  shows() {
    local until=$((SECONDS + 30))
    until grab "$1" && [ "$(changed_pixels "$2" "$1")" -gt 50 ]; do
      [ "$SECONDS" -lt "$until" ] || return 1
      sleep 0.2
    done
    still "$1"
  }
  probe "focus input[name=email]"
  still before
  # A Tab from the e-mail field to the password field, then typing there and
  # back in the e-mail field: each must show on screen once the page has it.
  xdotool key --clearmodifiers Tab
  xdotool type --delay 40 "secret1"
  check "the page took the first keys" eventually 30 probe "find input[name=password][value='secret1']"
  check "the window draws the first keys" shows typed before
  xdotool key --clearmodifiers shift+Tab
  xdotool type --delay 40 "ada@example.org"
  check "the page took the keys" eventually 30 probe "find input[name=email][value='ada@example.org']"
  check "the window goes on drawing" shows more typed
  screenshot keyboard-chinese
  check "the window is not black" test "$(convert "$HOME/more.png" -format '%[fx:int(mean*1000)]' info:)" -gt 20
else
  start_service_with_account
  open_window
  check "the sign-in form is on screen" wait_for_form
  probe "click [data-testid=open-terms]"
  check "the terms open with the focus inside" in_dialog
  check "Shift+Tab stays inside the terms" stays_in_dialog shift+Tab 4
  check "Tab stays inside the terms" stays_in_dialog Tab 4
  xdotool key --clearmodifiers Escape
  check "Escape closes the terms" eventually 30 no_dialog
  check "the sign-in leads to the frame" sign_in
  probe "go timeline"
  probe "click [data-testid=timeline-fullscreen]"
  check "the full-screen timeline opens with the focus inside" in_dialog
  check "Shift+Tab stays inside the full-screen timeline" stays_in_dialog shift+Tab 8
  check "Tab stays inside the full-screen timeline" stays_in_dialog Tab 8
  screenshot keyboard-dialogs
fi
tray_click "退出 Dayweaver"
check "quit ends the run" wait_for_exit 10
