# The kept sign-in, sourced by keyring.test.sh and token_file.test.sh: a
# sign-in with "remember me" keeps the session token (token_kept, defined by
# the caller, with kept_after_sign_in for further checks); after a restart
# the session is restored without another sign-in; signing out removes the
# token. Screenshots: $KEPT_IN-restored.png, $KEPT_IN-signed-out.png.
token_file=$XDG_CONFIG_HOME/dayweaver/session-token

first_run
sqlite3 "$db" "INSERT INTO settings (key, value) VALUES ('onboarding_completed', '2026-01-01T00:00:00.000Z')"

start_service_with_account
trap 'kill $SVC_PID ${KEPT_PIDS:-} 2>/dev/null; cleanup' EXIT
service_log=$HOME/service/dayweaver-service.log
wait_for_service() {
  local i
  for i in $(seq 200); do grep -q "$1" "$service_log" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}
count_in_service_log() { grep -c "$1" "$service_log" 2>/dev/null || true; }

export DAYWEAVER_TEST_PROBE=$DW_ROOT/tests/window/probe.js
start_app
check "the second start completes" wait_for_log "Dayweaver 启动成功" 30
check "the window is shown" wait_visible 10
check "the page is up" wait_for_log "frontend.lifecycle_installed" 30
w=$(main_window)
xdotool windowactivate --sync "$w" >/dev/null 2>&1
check "the sign-in form is on screen" wait_for_form
page_settled
click() { xdotool mousemove --window "$w" "$1" "$2" click 1; }
# The sign-in page: e-mail, password, "remember me", the agreement, submit
# (each field focused through the probe, so that no typed key goes astray
# on a busy machine).
probe "focus input[name=email]" && xdotool type --delay 20 "tester@example.com"
probe "focus input[name=password]" && xdotool type --delay 20 "tester-password"
probe "click [data-testid=remember-box]"
probe "click [data-testid=agree-box]"
probe "click [data-testid=login-submit]"
check "the sign-in reaches the service" wait_for_service 'POST /api/desktop/auth/login 200'
# The page stores what it keeps once the service has answered.
check "the session token is kept ($KEPT_IN)" wait_until 20 token_kept
kept_after_sign_in
tray_click "退出 Dayweaver"
check "the signed-in run ends" wait_for_exit 10

logins=$(count_in_service_log 'POST /api/desktop/auth/login 200')
checks=$(count_in_service_log 'GET /api/desktop/auth/me 200')
start_app
check "the third start completes" wait_for_log "Dayweaver 启动成功" 30
check "the window is shown once more" wait_visible 10
restored() {
  local i
  for i in $(seq 200); do
    [ "$(count_in_service_log 'GET /api/desktop/auth/me 200')" -gt "$checks" ] && return 0
    sleep 0.1
  done
  return 1
}
check "the session is restored ($KEPT_IN)" restored
check "without another sign-in" test "$(count_in_service_log 'POST /api/desktop/auth/login 200')" -eq "$logins"
w=$(main_window)
xdotool windowactivate --sync "$w" >/dev/null 2>&1
# The photograph once the restored frame is drawn and holds still.
check "the restored frame is on screen" wait_until 60 probe "find [data-testid=nav-dashboard]"
page_settled
screenshot "$KEPT_IN-restored"
eval "$(xdotool getwindowgeometry --shell "$w")"
# The settings page opens on the account tab; its sign-out button sits at the
# right end of the card's lower row. The card names where the session is kept
# once the native side has answered, which moves that row down: the button is
# clicked after that, where two measures in a row place it.
click 100 $((HEIGHT - 48))
check "the account card names where the session is kept" wait_until 30 probe "find [data-testid=account-credential-store]"
if where_still "[data-testid=account-logout]"; then
  click "$(jq -r .x "$answer")" "$(jq -r .y "$answer")"
else
  fail "the sign-out button is placed" "$(unsettled)"
fi
check "the sign-out reaches the service" wait_for_service 'POST /auth/logout 200'
token_gone() { ! token_kept; }
check "signing out removes the kept token ($KEPT_IN)" wait_until 20 token_gone
screenshot "$KEPT_IN-signed-out"
tray_click "退出 Dayweaver"
check "the last run ends" wait_for_exit 10
