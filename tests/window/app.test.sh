# The application starts, its page talks to the native side, closing hides it
# to the tray, the shortcut brings it back and the tray's quit ends the run.
# The probe listens for the native events, as the page's own listeners do.
export DAYWEAVER_TEST_PROBE=$DW_ROOT/tests/window/probe.js
start_app
check "start-up completes" wait_for_log "Dayweaver 启动成功"
check "the window is shown" wait_visible 10
# The page writes to the log through a command only after awaiting earlier
# answers, so a front-end line proves the round trip in both directions.
check "the page's invoke round-trips" wait_for_log '^INFO \[dayweaver_lib::commands\] ' 30
# The photograph once the page is drawn and holds still.
window_settled
screenshot app-started
rss=$(app_rss_kb)
for pid in $DW_APP_PID $(pgrep -P "$DW_APP_PID"); do
  echo "  $(tr '\0' ' ' </proc/$pid/cmdline | cut -c1-60): rss $(awk '/^VmRSS/ {print $2}' /proc/$pid/status) kB," \
    "anonymous $(awk '/^RssAnon/ {print $2}' /proc/$pid/status) kB, proportional $(awk '/^Pss:/ {print $2}' /proc/$pid/smaps_rollup) kB"
done
echo "resident memory with the window open: ${rss} kB (application and web-view processes)"
echo "$rss" >"$DW_ARTIFACTS/rss-kb.txt"

check "the tray menu carries the default texts" tray_has_label "退出 Dayweaver"
check "the page is up" wait_for_log "frontend.lifecycle_installed" 30
xdotool windowactivate --sync "$(main_window)" >/dev/null 2>&1
check "the page listens for the close request" probe "listen window_close_requested"
check "and for navigation" probe "listen navigate"

close_main_window
check "close is logged and hides to the tray" wait_for_log "hidden_to_tray label=main" 10
check "the window is hidden after close" wait_hidden 5
check "the page hears the close request" wait_for_event window_close_requested null 5
check "closing does not end the process" kill -0 "$DW_APP_PID"

xdotool key --clearmodifiers shift+super+f
check "the shortcut shows the window again" wait_visible 5
check "the shortcut sends navigate /focus to the page" wait_for_event navigate '"/focus"' 5

check "the tray's quit item is clicked" tray_click "退出 Dayweaver"
check "the process ends" wait_for_exit 10
check "the exit code is 0" test "${DW_EXIT_CODE:-1}" -eq 0
check "a normal exit is recorded" grep -q '"detail": "exit_requested"' "$DW_LOG_DIR/last-exit.json"
check "only the first end record is written" test "$(grep -c '"normal_exit"' "$DW_LOG_DIR/exit-history.jsonl")" -eq 1
check "the exit line says Some(0)" grep -q "应用生命周期: exit_requested code=Some(0)" "$DW_LOG"
