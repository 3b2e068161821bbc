# The front end in the real window: a first start shows the onboarding; once
# onboarding is done the sign-in page leads to the frame and its settings page.
# Screenshots: artifacts/window/frontend-onboarding.png, frontend-settings.png.
start_app
check "start-up completes" wait_for_log "Dayweaver 启动成功"
check "the window is shown" wait_visible 10
check "the front end starts and logs through the native log" wait_for_log "frontend.lifecycle_installed" 30
# A fresh home builds its font cache first; give the first paint time.
sleep 8
screenshot frontend-onboarding
tray_click "退出 Dayweaver"
check "the first run ends" wait_for_exit 10

db=$(find "$HOME" -name dayweaver.db 2>/dev/null | head -n1)
check "the database is in the data directory" test -n "$db"
check "the first start did not mark the onboarding done" \
  test -z "$(sqlite3 "$db" "SELECT value FROM settings WHERE key = 'onboarding_completed'")"
sqlite3 "$db" "INSERT INTO settings (key, value) VALUES ('onboarding_completed', '2026-01-01T00:00:00.000Z')"

start_app
check "the second start completes" wait_for_log "Dayweaver 启动成功"
check "the window is shown again" wait_visible 10
sleep 4
w=$(main_window)
xdotool windowactivate --sync "$w" >/dev/null 2>&1
# The sign-in page focuses its e-mail field.
xdotool type --delay 20 "tester@example.com"
xdotool key Return
sleep 2
eval "$(xdotool getwindowgeometry --shell "$w")"
# The settings entry sits at the bottom of the sidebar, the general tab second in the settings menu.
xdotool mousemove --window "$w" 100 $((HEIGHT - 48)) click 1
sleep 1
xdotool mousemove --window "$w" 380 133 click 1
sleep 2
screenshot frontend-settings
tray_click "退出 Dayweaver"
check "the second run ends" wait_for_exit 10
