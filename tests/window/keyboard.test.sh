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

# in_dialog — true while the focus is inside the open dialog
in_dialog() { probe "find [role=dialog] :focus"; }
# stays_in_dialog KEY TIMES — presses KEY TIMES times; after each the focus is still inside
stays_in_dialog() {
  local i
  for i in $(seq "$2"); do
    xdotool key --clearmodifiers "$1"
    sleep 0.3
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
  probe "focus input[name=email]"
  sleep 1
  grab before
  # A Tab from the e-mail field to the password field, then typing there and
  # back in the e-mail field: each must show on screen.
  xdotool key --clearmodifiers Tab
  xdotool type --delay 40 "secret1"
  sleep 1.5
  grab typed
  xdotool key --clearmodifiers shift+Tab
  xdotool type --delay 40 "ada@example.org"
  sleep 1.5
  grab more
  screenshot keyboard-chinese
  check "the window draws the first keys" test "$(changed_pixels before typed)" -gt 50
  check "the window goes on drawing" test "$(changed_pixels typed more)" -gt 50
  check "the window is not black" test "$(convert "$HOME/more.png" -format '%[fx:int(mean*1000)]' info:)" -gt 20
  check "the page took the keys" probe "find input[name=email][value='ada@example.org']"
else
  start_service_with_account
  open_window
  check "the sign-in form is on screen" wait_for_form
  probe "click [data-testid=open-terms]"
  check "the terms open with the focus inside" in_dialog
  check "Shift+Tab stays inside the terms" stays_in_dialog shift+Tab 4
  check "Tab stays inside the terms" stays_in_dialog Tab 4
  xdotool key --clearmodifiers Escape
  sleep 0.5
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
