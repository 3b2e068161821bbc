# The front end in the real window: a first start shows the onboarding; once
# onboarding is done, signing in with an account of the local web service leads
# to the frame and its settings page; the page follows the shortcut to the
# focus view, and closing the window uploads once more. Screenshots under
# artifacts/window/: frontend-onboarding.png, frontend-frame.png,
# frontend-settings.png. The clicks are a user's; the probe only reads what is
# on screen.
start_app
check "start-up completes" wait_for_log "Dayweaver 启动成功"
check "the window is shown" wait_visible 10
check "the front end starts and logs through the native log" wait_for_log "frontend.lifecycle_installed" 30
# A fresh home builds its font cache first: the photograph once the page is
# drawn and holds still.
window_settled 120
screenshot frontend-onboarding
tray_click "退出 Dayweaver"
check "the first run ends" wait_for_exit 10

db=$(find "$HOME" -name dayweaver.db 2>/dev/null | head -n1)
check "the database is in the data directory" test -n "$db"
check "the first start did not mark the onboarding done" \
  test -z "$(sqlite3 "$db" "SELECT value FROM settings WHERE key = 'onboarding_completed'")"
sqlite3 "$db" "INSERT INTO settings (key, value) VALUES ('onboarding_completed', '2026-01-01T00:00:00.000Z')"

# The local web service on the address the application was built with, and an
# account registered with the code it prints.
start_service_with_account

export DAYWEAVER_TEST_PROBE=$DW_ROOT/tests/window/probe.js
start_app
check "the second start completes" wait_for_log "Dayweaver 启动成功"
check "the window is shown again" wait_visible 10
w=$(main_window)
xdotool windowactivate --sync "$w" >/dev/null 2>&1
check "the sign-in form is on screen" wait_for_form
# Clicks at window coordinates land once the page holds still.
page_settled
click() { xdotool mousemove --window "$w" "$1" "$2" click 1; }
# The sign-in page (each field focused through the probe, so that no typed
# key goes astray on a busy machine; the agreement and submit clicked at
# their window coordinates). The web view takes keys and clicks in queues of
# their own: a click waits until the page holds what was typed, and the
# submit until the agreement is ticked.
probe "focus input[name=email]" && xdotool type --delay 20 "tester@example.com"
probe "focus input[name=password]" && xdotool type --delay 20 "tester-password"
check "the e-mail field holds what was typed" wait_until 30 probe 'find input[name=email][value="tester@example.com"]'
check "the password field holds what was typed" wait_until 30 probe 'find input[name=password][value="tester-password"]'
click 448 486
check "the agreement takes the click" wait_until 30 probe "find [data-testid=agree-box]:checked"
click 640 528
shows() { local i; for i in $(seq "${2:-20}"); do probe "find $1" && return 0; sleep 0.5; done; return 1; }
check "the sign-in leads to the frame" shows "[data-testid=nav-dashboard]" 30
screenshot frontend-frame
eval "$(xdotool getwindowgeometry --shell "$w")"
# The settings entry sits at the bottom of the sidebar, the general tab second in the settings menu.
click 100 $((HEIGHT - 48))
check "the settings entry opens the settings page" shows "[data-testid=view-settings]"
# The tab's centre as the page places it once it holds still (the first
# window's size and place follow the screen's work area), clicked as a user
# does. A notice that comes or goes above the view (the network's, say) can
# move the tab between the measure and the click: a miss with the tab no
# longer where it was measured is measured and clicked again, at most three
# times; a miss with the tab where it was fails, saying where the click went
# and what the page answered.
general_tab() {
  local x y
  for _ in 1 2 3; do
    if ! where_still "[data-testid=settings-menu-general]"; then
      fail "the second tab is the general one" "the page did not place it: $(unsettled)"
      return
    fi
    x=$(jq -r .x "$answer") y=$(jq -r .y "$answer")
    click "$x" "$y"
    if shows "[data-testid=settings-tab-general]"; then
      pass "the second tab is the general one"
      return
    fi
    probe "box [data-testid=settings-menu-general]" && [ "$(jq -c '[.x, .y]' "$answer")" != "[$x,$y]" ] || break
    echo "      the tab moved from $x,$y to $(jq -c '[.x, .y]' "$answer") after it was measured; measured again"
  done
  screenshot frontend-settings-missed
  fail "the second tab is the general one" "clicked at $x,$y; the page shows $(probe "find [data-testid=settings-tab-account]" && echo the account tab || echo neither tab)"
}
general_tab
page_settled
screenshot frontend-settings

xdotool key --clearmodifiers shift+super+f
check "the shortcut opens the focus view" shows "[data-testid=view-focus]" 10
uploads() { grep -c 'POST /api/sync 200' "$HOME/service/dayweaver-service.log" 2>/dev/null || true; }
# The upload at sign-in first, then the one the close asks for.
uploaded() { local i; for i in $(seq 300); do [ "$(uploads)" -gt "$1" ] && return 0; sleep 0.1; done; return 1; }
check "the sign-in uploads" uploaded 0
# The sign-in's upload ends with its cursor kept in the database; the close's
# upload is another one only after that (one upload runs at a time).
check "the sign-in's upload keeps its cursor" wait_until 60 upload_kept "$db"
before=$(uploads)
close_main_window
check "closing the window uploads once more" uploaded "$before"
tray_click "退出 Dayweaver"
check "the second run ends" wait_for_exit 10
