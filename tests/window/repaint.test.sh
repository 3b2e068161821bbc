# Left alone, the window repaints only what moves on it: the tracking dots of
# the sidebar and the top bar, a step every half second. What the X server
# reports repainted inside the window (tests/window/damage_watch.cpp) must come
# to at most 50,000 pixels in each of three two-second cycles in a row, a
# whole cycle of the dots' levels each, within forty seconds of the view's
# opening (the scrollbar's fade after a view opens ends long before). The dots
# take about 3,000; one repaint of the area beside the sidebar takes 720,000.
# Measured in the views that are shorter than their area (Settings' account,
# privacy and about tabs) and in the ones that are not.

first_run
sqlite3 "$db" "INSERT INTO settings (key, value) VALUES ('onboarding_completed', '2026-01-01T00:00:00.000Z')"
export DAYWEAVER_TEST_PROBE=$DW_ROOT/tests/window/probe.js
start_service_with_account
open_window
check "signed in" sign_in
watch=$DW_ROOT/${BUILD_DIR:-build}/tests/window/dayweaver_damage_watch
check "the repaint watch is built" test -x "$watch"
check "the sidebar and the top bar have their dots" wait_until 30 probe "find aside span[style*=opacity]"
xdotool mousemove --window "$w" $((WIDTH - 20)) $((HEIGHT - 20))

# at_rest NAME — the window repaints at most 50,000 pixels a cycle, three cycles in a row
at_rest() {
  "$watch" --window "$w" --cycle 2000 --cycles 3 --most 50000 --within 40 >"$HOME/repaint.out" 2>&1
  local ok=$?
  sed 's/^/      /' "$HOME/repaint.out"
  return $ok
}

for view in dashboard focus; do
  probe "go $view"
  check "the $view view is open" wait_until 30 probe "find [data-testid=view-$view]"
  check "left alone, the $view view repaints only the dots" at_rest
done
probe "go settings"
for tab in account privacy about general; do
  probe "tab $tab"
  check "Settings › $tab is open" wait_until 30 probe "find [data-testid=settings-tab-$tab]"
  check "left alone, Settings › $tab repaints only the dots" at_rest
done
tray_click "退出 Dayweaver"
