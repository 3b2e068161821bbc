# The save dialog of a backup, as the user meets it: titled with what is
# saved, in the interface's language, and opened in the home folder (then in
# the folder the last save went to), never in the folder the program was
# started from.
first_run
sqlite3 "$db" "INSERT INTO settings (key, value) VALUES ('onboarding_completed', '2026-01-01T00:00:00.000Z')"
start_service_with_account
export DAYWEAVER_TEST_PROBE=$DW_ROOT/tests/window/probe.js
# eventually SECONDS COMMAND... — true once COMMAND is, tried until SECONDS pass
eventually() {
  local until=$((SECONDS + $1)); shift
  until "$@"; do [ "$SECONDS" -lt "$until" ] || return 1; sleep 0.2; done
}
started_in=$HOME/started-here
mkdir -p "$started_in" "$HOME/kept"
cd "$started_in" || exit 1
open_window
check "the sign-in leads to the frame" sign_in
probe "go settings"
check "the data tab opens" probe "tab data"
dialog() { xdotool search --onlyvisible --name '^保存数据库备份$' 2>/dev/null | head -n1; }
dialog_open() { [ -n "$(dialog)" ]; }
dialog_gone() { [ -z "$(dialog)" ]; }
dialog_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$(dialog)" ]; }
# backup_with KEYS... — asks for a backup, and answers its dialog with KEYS
backup_with() {
  probe "click [data-testid=backup-database]" || return 1
  eventually 30 dialog_open || { echo "no dialog titled 保存数据库备份: $(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | tr '\n' '|')"; return 1; }
  xdotool windowactivate --sync "$(dialog)" >/dev/null 2>&1
  eventually 10 dialog_active || return 1
  screenshot save-dialog
  "$@"
  eventually 30 dialog_gone
}
backup_file() { ls "$1"/dayweaver-backup-*.db 2>/dev/null | head -n1; }
saved_in() { [ -n "$(backup_file "$1")" ]; }
check "the first backup's dialog is titled for it" backup_with xdotool key --clearmodifiers Return
check "it saved in the home folder" eventually 30 saved_in "$HOME"
check "not where the program was started" test -z "$(backup_file "$started_in")"
# Saved elsewhere once, by a path typed in the dialog; the next opens there.
check "a backup saved by a typed path" backup_with bash -c "xdotool key --clearmodifiers ctrl+a && xdotool type --delay 20 '$HOME/kept/first.db' && xdotool key --clearmodifiers Return"
check "it is there" eventually 30 test -s "$HOME/kept/first.db"
rm -f "$(backup_file "$HOME")"
check "the next backup's dialog" backup_with xdotool key --clearmodifiers Return
check "opens in the folder the last save went to" eventually 30 saved_in "$HOME/kept"
check "nothing in the home folder" test -z "$(backup_file "$HOME")"
tray_click "退出 Dayweaver"
check "the run ends" wait_for_exit 20
