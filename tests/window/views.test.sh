# Every view of the front end in the application's own web view: after a
# sign-in through the window, each sidebar entry and then each settings tab is
# opened with a click and photographed once the screen has settled
# (artifacts/window/views-<view>.png, views-settings-<tab>.png). A view fails
# when the frame is gone (the error boundary replaced it), when the click
# changed nothing, or when the page reported an error or warning meanwhile:
# through the native log (log_frontend: render failures, uncaught errors and
# rejections) or on the web view's console.
first_run
check "the database is in the data directory" test -n "$db"

# A little activity for today and the six days before, a finished focus
# session and a goal, so that charts and lists have something to draw.
python3 "$DW_ROOT/tests/window/seed.py" "$db"
check "the activity is seeded" test "$(sqlite3 "$db" 'SELECT COUNT(*) FROM activity_events')" -gt 6

start_service_with_account

open_window

# Frames of the page alone, uncompressed while waiting; artifacts are PNG.
shot_a=$HOME/shot-a.miff
shot_b=$HOME/shot-b.miff
grab() { import -window "$w" "$1" 2>/dev/null; }
keep() { convert "$shot_b" "$DW_ARTIFACTS/$1.png"; }
changed_pixels() { compare -metric AE -fuzz 3% "$1" "$2" null: 2>&1 | cut -d' ' -f1 | cut -d. -f1; }
# Distinct colours in a part of the page (X Y W H): a flat or blank area has a
# handful, text, icons and charts thousands.
colours() { convert "$1" -crop "$4x$5+$2+$3" +repage -format %k info:; }
# settle — waits until the page holds still (charts animate, data arrives)
# over two checks in a row; leaves the last frame in $shot_b. False when it
# does not within about 30 s, with the last count of changed pixels in
# $settle_changed.
settle() {
  local still=0 i
  settle_changed=""
  grab "$shot_a"
  for i in $(seq 120); do
    sleep 0.25
    grab "$shot_b"
    settle_changed=$(changed_pixels "$shot_a" "$shot_b")
    if [ "${settle_changed:-x}" -lt 1500 ] 2>/dev/null; then still=$((still + 1)); else still=0; fi
    [ "$still" -ge 2 ] && return 0
    mv "$shot_b" "$shot_a"
  done
  return 1
}
click() { xdotool mousemove --window "$w" "$1" "$2" click 1; }

# The sign-in page, once painted (a fresh home builds its font cache first).
painted() { grab "$shot_b" && [ "$(colours "$shot_b" 0 0 "$WIDTH" "$HEIGHT")" -gt 500 ]; }
check "the sign-in page is drawn" wait_until 60 painted
settle || fail "the sign-in page holds still" "$settle_changed pixels changed at the last look"
keep views-sign-in
cp "$shot_b" "$HOME/previous.miff"
# Window coordinates of the agreement and the e-mail field. The web view
# takes clicks and keys in queues of their own: after the click into the
# e-mail field, drawn focused, only keys follow (Tab to the password, Enter
# to submit), which the page takes in the order they were typed.
click 448 486
check "the e-mail field takes the click" focused 640 329
xdotool type --delay 20 "tester@example.com"
xdotool key Tab
xdotool type --delay 20 "tester-password"
xdotool key Return
wait_for_service() {
  local i
  for i in $(seq 200); do grep -q "$1" "$HOME/service/dayweaver-service.log" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}
frame_lost=""
if wait_for_service 'POST /api/desktop/auth/login 200'; then
  pass "the sign-in reaches the service"
else
  fail "the sign-in reaches the service"
  frame_lost=sign-in
fi

log_mark=0
out_mark=0
mark() { log_mark=$(wc -l <"$DW_LOG"); out_mark=$(wc -l <"$HOME/app.out"); }
# Page reports since the last mark.
new_reports() {
  tail -n +$((log_mark + 1)) "$DW_LOG" | grep -E '^(ERROR|WARN) \[dayweaver_lib::commands\] \['
  tail -n +$((out_mark + 1)) "$HOME/app.out" | grep -E 'CONSOLE (JS )?(ERROR|WARN)'
}
# view_renders NAME — judges the settled frame in $shot_b and keeps it.
view_renders() {
  local ok=0 side content changed reports
  keep "views-$1"
  side=$(colours "$shot_b" 0 0 280 "$HEIGHT")
  content=$(colours "$shot_b" 400 60 $((WIDTH - 400)) $((HEIGHT - 60)))
  changed=$(changed_pixels "$HOME/previous.miff" "$shot_b")
  echo "  $1: $side colours in the sidebar, $content in the content, $changed pixels changed"
  # The sidebar (logo, entries, today's figures) is gone when the error boundary shows.
  [ "$side" -gt 500 ] || { echo "  $1: the frame is not on screen"; frame_lost=$1; ok=1; }
  [ "$content" -gt 800 ] || { echo "  $1: the content area looks blank"; ok=1; }
  [ "${changed:-0}" -gt 8000 ] 2>/dev/null || { echo "  $1: the click changed almost nothing"; ok=1; }
  reports=$(new_reports)
  [ -z "$reports" ] || { echo "$reports" | cut -c1-400 | sed "s/^/  $1: /"; ok=1; }
  cp "$shot_b" "$HOME/previous.miff"
  return "$ok"
}
# moved_on — the window's picture (left in $shot_b) differs from the last view's
moved_on() { grab "$shot_b" && [ "$(changed_pixels "$HOME/previous.miff" "$shot_b")" -gt 8000 ] 2>/dev/null; }
# visit NAME X Y — one click at window coordinates; once the view it opens
# has come and holds still, the judgement.
visit() {
  [ -z "$frame_lost" ] || return 0
  mark
  click "$2" "$3"
  if ! wait_until 30 moved_on; then
    keep "views-$1"
    fail "the $1 view renders" "the click changed almost nothing"
  elif ! settle; then
    keep "views-$1"
    fail "the $1 view renders" "it does not hold still: $settle_changed pixels changed at the last look"
  else
    check "the $1 view renders" view_renders "$1"
  fi
}

# The sidebar's entries: a fixed column of 40-pixel rows below today's figures.
views=(dashboard focus timeline heatmap apps goals achievements reports profile)
for i in "${!views[@]}"; do visit "${views[$i]}" 100 $((230 + 40 * i)); done
# The settings entry at the bottom of the sidebar opens the account tab; the
# tabs are a column of 40-pixel rows beside it.
visit settings-account 100 $((HEIGHT - 48))
tabs=(account general permissions privacy tracking categories rules focus data about)
for i in $(seq 1 $((${#tabs[@]} - 1))); do visit "settings-${tabs[$i]}" 380 $((93 + 40 * i)); done
# Without the frame there is nothing left to click.
[ -z "$frame_lost" ] || fail "every view is visited" "no frame after $frame_lost"

tray_click "退出 Dayweaver"
check "the run ends" wait_for_exit 10
log_mark=0 out_mark=0
check "no render failure was logged over the whole run" bash -c "! grep -q FRONTEND_RENDER_ERROR '$DW_LOG'"
check "the page reported no error or warning over the whole run" test -z "$(new_reports)"
