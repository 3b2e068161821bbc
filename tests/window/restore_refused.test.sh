# time limit: 420
# A restore page that the application refuses (here one that is not JSON and
# holds a character of more than one byte where reading stops, as a
# gateway's error text in place of the service's page would) ends the
# restore in the real window: the page is answered, the restore is logged as
# failed, the achievement checks go on and the first upload is sent.
first_run
sqlite3 "$db" "INSERT INTO settings (key, value) VALUES ('onboarding_completed', '2026-01-01T00:00:00.000Z')"
start_service_with_account
service_log=$HOME/service/dayweaver-service.log
seeded=$(python3 "$DW_ROOT/tests/window/year.py" "$svc_url" tester@example.com tester-password 1)
check "the first machine's history is on the service ($seeded)" test -n "$seeded"
count_in_service_log() { grep -c "$1" "$service_log" 2>/dev/null || true; }
# eventually SECONDS COMMAND... — true once COMMAND is, tried until SECONDS pass
eventually() {
  local until=$((SECONDS + $1)); shift
  until "$@"; do [ "$SECONDS" -lt "$until" ] || return 1; sleep 0.2; done
}

export DAYWEAVER_TEST_PROBE=$DW_ROOT/tests/window/probe.js
open_window
check "the sign-in form is on screen" wait_for_form
check "every restore page is replaced" probe 'arg import_restore_page page "[1,2,\u00e9]"'
uploads_before=$(count_in_service_log 'POST /api/sync 200')
check "the sign-in leads to the frame" sign_in
page_downloaded() { [ "$(count_in_service_log 'GET /api/sync/download 200')" -gt 0 ]; }
check "the restore downloads its page" eventually 60 page_downloaded
restore_failed() { grep -q 'Initial restore failed' "$HOME/app.out"; }
check "the restore is logged as failed" eventually 60 restore_failed
grep -a 'Initial restore failed' "$HOME/app.out" | head -n2 | cut -c1-300
check "the page was told why" grep -aq "invalid args \`page\` for command \`import_restore_page\`" "$HOME/app.out"
uploaded() { [ "$(count_in_service_log 'POST /api/sync 200')" -gt "$uploads_before" ]; }
check "the first upload follows the restore" eventually 120 uploaded
checks_sent() { probe "seen" && jq -r '.sent.check_and_notify_achievements // 0' "$answer"; }
at_failure=$(checks_sent)
checks_resumed() { [ "$(checks_sent)" -gt "${at_failure:-0}" ]; }
check "the achievement checks go on" eventually 120 checks_resumed
check "nothing of the refused page was imported" test \
  "$(sqlite3 "$db" "SELECT COUNT(*) FROM activity_events WHERE id LIKE 'ev%'")" = 0
screenshot restore-refused
tray_click "退出 Dayweaver"
check "the run ends" wait_for_exit 20
