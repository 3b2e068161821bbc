# The collapsed sidebar's labels in the application's own web view, with the
# real pointer and keys (xdotool), behave as tooltips should: Escape puts one
# away and leaves the focus and the pointer where they are; the pointer can go
# from the icon onto its label and rest there; a label goes when its icon
# leaves sight (the pointer resting on Profile while the window is made
# smaller, which scrolls Profile out of the list); and only the latest act's
# label shows, the pointer's or the keyboard's.

first_run
sqlite3 "$db" "INSERT INTO settings (key, value) VALUES ('onboarding_completed', '2026-01-01T00:00:00.000Z')"
export DAYWEAVER_TEST_PROBE=$DW_ROOT/tests/window/probe.js
start_service_with_account
open_window
check "the sign-in leads to the frame" sign_in

# size W H — the window made W x H, and the page told
size() {
  xdotool windowsize --sync "$w" "$1" "$2" 2>/dev/null || xdotool windowsize "$w" "$1" "$2"
  wait_until 30 page_size_is "$1" "$2"
}
page_size_is() { probe tips && [ "$(jq -c '[.width, .height]' "$answer")" = "[$1,$2]" ]; }
# labels_are JSON — true once the labels on screen read JSON (a list of texts), within thirty seconds
labels_are() { wait_until 30 labels_now "$1"; }
labels_now() { probe tips && [ "$(jq -c '[.tips[].text]' "$answer")" = "$1" ]; }
# on_label TEXT — true once the pointer is on the label TEXT, which shows alone
on_label() { wait_until 30 on_label_now "$1"; }
on_label_now() { probe tips && [ "$(jq -c '[.tips[] | [.text, .hovered]]' "$answer")" = "[[\"$1\",true]]" ]; }
has_focus() { probe tips && [ "$(jq -r .focus "$answer")" = "$1" ]; }
# point_at SELECTOR — the pointer to the middle of SELECTOR (kept in PX, PY)
point_at() {
  probe "box $1" || return 1
  move_to "$(jq -r .x "$answer")" "$(jq -r .y "$answer")"
}
move_to() { PX=$1 PY=$2; xdotool mousemove --window "$w" "$1" "$2"; }
# glide_to X Y — the pointer from where it is to X,Y in small steps, as a hand moves
glide_to() {
  local fx=$PX fy=$PY i
  for i in $(seq 1 12); do
    move_to $((fx + ($1 - fx) * i / 12)) $((fy + ($2 - fy) * i / 12))
    sleep 0.02
  done
}
away() { move_to 700 400; }
no_label_of() { probe tips && ! jq -e --arg t "$1" '[.tips[].text] | index($t) != null' "$answer" >/dev/null; }
# fresh — neither the pointer nor the keyboard on an icon, no label
fresh() { probe blur && away && labels_are '[]'; }

check "the window is 1280x800" size 1280 800
# The labels read in English, as the checks below name them.
probe "look dark en-US"
check "the page reads in English" wait_until 30 probe "find [data-testid=nav-apps][aria-label=Apps]"
probe "click [data-testid=toggle-sidebar]"
check "the sidebar collapses" wait_until 30 probe "find [data-testid=sidebar][style*='width: 82px']"
page_settled
away

# -- Escape
probe "focus [data-testid=nav-heatmap]"
xdotool key --clearmodifiers Tab
check "Tab brings the keyboard to Apps" wait_until 30 has_focus nav-apps
check "the keyboard's label shows" labels_are '["Apps"]'
xdotool key --clearmodifiers Escape
check "Escape puts the keyboard's label away" labels_are '[]'
check "the focus stays on Apps" has_focus nav-apps
point_at "[data-testid=nav-timeline]"
check "the pointer's label shows" labels_are '["Timeline"]'
xdotool key --clearmodifiers Escape
check "Escape puts the pointer's label away" labels_are '[]'
check "the pointer stays on the icon" probe "find [data-testid=nav-timeline]:hover"

# -- the pointer onto the label
fresh
point_at "[data-testid=nav-heatmap]"
check "the pointer shows Heatmap's label" labels_are '["Heatmap"]'
probe tips
glide_to "$(jq -r '.tips[0].x' "$answer")" "$(jq -r '.tips[0].y' "$answer")"
check "the pointer rests on the label, which stays" on_label Heatmap
screenshot tips-on-label
away
check "the label goes once the pointer leaves it" labels_are '[]'

# -- one label at a time
fresh
probe "focus [data-testid=nav-dashboard]"
xdotool key --clearmodifiers Tab
check "Tab brings the keyboard to Focus" wait_until 30 has_focus nav-focus
check "the keyboard's label" labels_are '["Focus"]'
point_at "[data-testid=nav-reports]"
check "the pointer's label in place of the keyboard's" labels_are '["Reports"]'
xdotool key --clearmodifiers Tab
check "Tab goes on to Timeline" wait_until 30 has_focus nav-timeline
check "the keyboard's label in place of the pointer's" labels_are '["Timeline"]'

# -- out of sight: the pointer resting on Profile while the window is made smaller
fresh
point_at "[data-testid=nav-profile]"
check "the pointer shows Profile's label" labels_are '["Profile"]'
check "the window is made 1024x600" size 1024 600
# profile_out — Profile's middle lies below the end of the scrolled list
profile_out() {
  local y
  probe "box [data-testid=nav-profile]" || return 1
  y=$(jq -r .y "$answer")
  probe "box [data-testid=sidebar-nav]" && [ "$y" -gt "$(jq -r .bottom "$answer")" ]
}
check "Profile is out of the list" profile_out
check "Profile's label goes with it" wait_until 30 no_label_of Profile
screenshot tips-resized

tray_click "Quit Dayweaver" || tray_click "退出 Dayweaver"
check "quit ends the run" wait_for_exit 10
