# time limit: 360
# What a start may change on the desktop, and what the user's own choices do,
# in this session's own settings store, keyring and browser registry:
# - a plain start leaves the accessibility switch (org.gnome.desktop.interface
#   toolkit-accessibility, the session's org.a11y.Status.IsEnabled) as it was;
# - on a desktop without a settings program, the onboarding's "Open System
#   Settings" opens nothing (no browser either) and says so; its "Authorize"
#   turns the switch on;
# - signed in with the keyring's creation prompt cancelled, the token is in the
#   file and the account tab names the file;
# - the permissions tab's "Authorize" turns address reading on and the row
#   to authorized;
# - the tray switch takes the icon off the panel and back; the window-title
#   switch reaches the stored settings;
# - without a default browser, the about tab's links say that none opened.
a11y_setting() { gsettings get org.gnome.desktop.interface toolkit-accessibility; }
a11y_flag() {
  gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method org.freedesktop.DBus.Properties.Get \
    org.a11y.Status IsEnabled 2>/dev/null | grep -oE 'true|false'
}
# until SECONDS COMMAND... — true once COMMAND succeeds
until_true() {
  local until=$((SECONDS + $1)); shift
  while [ "$SECONDS" -lt "$until" ]; do "$@" && return 0; sleep 0.1; done
  return 1
}
setting_is() { [ "$(a11y_setting)" = "$1" ]; }
flag_is() { [ "$(a11y_flag)" = "$1" ]; }
# Browsers started in this session (sessions side by side may share a display number, never a home).
browsers() {
  local pid n=0
  for pid in $(pgrep -f '(firefox|chromium)'); do
    { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "HOME=$HOME" && n=$((n + 1))
  done
  echo "$n"
}

gsettings set org.gnome.desktop.interface toolkit-accessibility false

# No program takes web addresses in this session.
mkdir -p "$XDG_CONFIG_HOME"
{
  echo '[Removed Associations]'
  for scheme in http https; do
    echo "x-scheme-handler/$scheme=$(grep -l "x-scheme-handler/$scheme" /usr/share/applications/*.desktop 2>/dev/null \
      | xargs -rn1 basename | tr '\n' ';')"
  done
} >"$XDG_CONFIG_HOME/mimeapps.list"

# A keyring service without a keyring: storing asks to create one.
gnome-keyring-daemon --foreground --components=secrets >"$HOME/keyring.out" 2>&1 &
KEYRING_PID=$!
start_service_with_account
trap 'kill $KEYRING_PID $SVC_PID ${CANCEL_PID:-} 2>/dev/null; cleanup' EXIT

# ask COMMAND — runs COMMAND in the page (tests/window/probe.js) with the
# window in front; false when the page does not answer or found nothing.
ask() {
  xdotool windowactivate --sync "$(main_window)" >/dev/null 2>&1
  probe "$1"
}
# page_says SELECTOR TEXT... [-- SECONDS] — the element's text contains one of
# the TEXTs (the page may speak either language: the session names none)
page_says() {
  local sel=$1 i t; shift
  for i in $(seq 10); do
    if ask "text $sel"; then
      for t in "$@"; do grep -qF -- "$t" "$answer" && return 0; done
    fi
    sleep 0.5
  done
  echo "  $sel: $(cat "$answer")"
  return 1
}
row_authorized() {
  ! ask "text [data-testid=address-reading-authorize]" && page_says "[data-testid=address-reading]" 已授权 Authorized
}

export DAYWEAVER_TEST_PROBE=$DW_ROOT/tests/window/probe.js
open_window
# What a start does to the desktop it has done once tracking has started
# (two seconds after start-up, after its look at the desktop's permissions)
# and the page shows its first step.
check "tracking starts" wait_for_log "追踪器已启动" 60
check "the page shows its first step" wait_until 60 ask "find [data-testid=onboarding-step-1]"
check "a plain start leaves the accessibility setting off" setting_is false
check "and the session's accessibility flag" flag_is false
check "the start-up log tells the desktop's state" \
  grep -q "权限状态: accessibility=true address_reading=false reason=accessibility_off" "$DW_LOG"

check "onboarding: welcome" ask "click [data-testid=onboarding-step-1] button"
ask "click [data-testid=role-developer]" && ask "click [data-testid=purpose-work]" && ask "pick [data-testid=country] DE"
check "onboarding: profile" ask "clicklast [data-testid=onboarding-step-2] button"
check "onboarding: the permission step" ask "text [data-testid=onboarding-step-3]"

check "Open System Settings is pressed" ask "click [data-testid=onboarding-open-settings]"
check "with no settings program it says there is nothing to open" \
  page_says "[data-testid=onboarding-permission-note]" 没有可打开的设置程序 "no settings program to open"
# Nothing marks the moment a browser would have started: none may show up
# over the next three seconds.
no_browser() { [ "$(browsers)" -eq 0 ]; }
check "and no browser started" holds 3 no_browser
check "the setting is still off" setting_is false

check "Authorize is pressed" ask "click [data-testid=onboarding-authorize]"
check "Authorize turns the accessibility setting on" until_true 5 setting_is true
# The accessibility bus follows the setting in its own time.
check "and the session's flag" until_true 5 flag_is true
check "the onboarding ends at the sign-in" until_true 10 ask "text [data-testid=login-page]"

# Sign in with "remember me"; the keyring's prompts to create a keyring are cancelled.
( for _ in $(seq 150); do
    for pw in $(xdotool search --onlyvisible --class gcr-prompter 2>/dev/null); do
      xdotool windowactivate --sync "$pw" key Escape >/dev/null 2>&1
      echo cancelled >>"$HOME/prompts"
    done
    sleep 0.2
  done ) &
CANCEL_PID=$!
ask "focus input[name=email]" && xdotool type --delay 15 "tester@example.com"
ask "focus input[name=password]" && xdotool type --delay 15 "tester-password"
ask "click [data-testid=remember-box]"
ask "click [data-testid=agree-box]"
check "the sign-in is sent" ask "click [data-testid=login-submit]"
check "the frame is shown after sign-in" until_true 60 ask "click [data-testid=nav-dashboard]"
check "a keyring prompt came and was cancelled" until_true 10 test -s "$HOME/prompts"
token_file=$XDG_CONFIG_HOME/dayweaver/session-token
check "the token went to the file" until_true 10 test -s "$token_file"
check "not to the keyring" bash -c "[ -z \"\$(secret-tool lookup key session_token 2>/dev/null)\" ]"
ask "go settings"
ask "tab account"
check "the account tab names the token file" page_says "[data-testid=account-credential-store]" "$token_file"

gsettings set org.gnome.desktop.interface toolkit-accessibility false
check "the flag is off again" until_true 5 flag_is false
# The settings page reads the permissions when it opens.
ask "go dashboard"
ask "go settings"
ask "tab permissions"
check "the address row offers Authorize" until_true 5 ask "text [data-testid=address-reading-authorize]"
check "the permissions tab's Authorize is pressed" ask "click [data-testid=address-reading-authorize] button"
check "it turns the accessibility setting on" until_true 5 setting_is true
check "and the row to authorized" until_true 6 row_authorized

tray_status() {
  gdbus call --session --dest "$(tray_bus_name)" --object-path /org/ayatana/NotificationItem/dayweaver_main \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem Status 2>/dev/null | grep -oE "'[A-Za-z]+'" | tr -d "'"
}
tray_is() { [ "$(tray_status)" = "$1" ]; }
db=$(find "$HOME" -name dayweaver.db | head -n1)
stored() { sqlite3 "$db" "SELECT value FROM settings WHERE key = 'main'" | grep -qF "$1"; }
ask "tab tracking"
check "the tray icon is on the panel" until_true 5 tray_is Active
check "the tray switch is turned off" ask "click [data-testid=switch-tray-icon]"
check "the icon leaves the panel" until_true 5 tray_is Passive
check "the switch is stored" until_true 5 stored '"showTrayIcon":false'
ask "click [data-testid=switch-tray-icon]"
check "turned on again, the icon is back" until_true 5 tray_is Active
ask "tab privacy"
check "the window-title switch is turned off" ask "click [data-testid=switch-record-window-title]"
check "and stored for the tracker" until_true 5 stored '"recordWindowTitle":false'

ask "tab about"
check "User Manual is pressed" ask "click [data-testid=about-manual]"
check "the about tab says no browser opened" page_says "[data-testid=about-link-failed]" 没有打开浏览器 "No browser opened"
check "and none started" test "$(browsers)" -eq 0
screenshot desktop-access-about

tray_click "退出 Dayweaver"
check "the run ends" wait_for_exit 10
check "the accessibility setting stays as the user chose it" setting_is true
