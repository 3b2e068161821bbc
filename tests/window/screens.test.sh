# What a user sees, screen by screen, in the application's own web view: every
# view and settings tab, and the dialogs and overlays above them (the terms,
# the timeline's full-screen dialog, the new-goal dialog, the focus rule
# picker, the achievement detail, the new-category dialog, the distraction
# intercept screen, an achievement toast and its celebration), at the default
# window size and at the smallest one, in both themes and both languages; a
# failed read in each view that reads its figures at once; the onboarding a
# new user meets first; and the first start on a screen whose work area is as
# small as the window's minimum.
# Each screen is photographed (artifacts/window/screens-<size>-<theme>-<lang>-<screen>.png,
# with one contact sheet of them all, screens-contact.png) and measured from
# inside the page by tests/window/probe.js. A screen fails on
#   - a view not at its top when opened (the view before it was left scrolled to its end),
#   - text clipped by its box (scroll against client widths),
#   - a figure beside a name (a goal's progress) broken over more than one line,
#   - a visible control without a handler,
#   - an on/off switch with its thumb out of place,
#   - a raised surface that lets the page through: text on a see-through
#     background, or panel pixels that are not the panel's own colour.
# time limit: 1200
# Four parts, each a session of its own beside the others (tests/window/run.sh):
# part: DW_SCREEN_SIZES=1280x800 DW_SCREEN_LOOKS="dark:en-US light:en-US"
# part: DW_SCREEN_SIZES=1280x800 DW_SCREEN_LOOKS="dark:zh-CN light:zh-CN"
# part: DW_SCREEN_SIZES=1024x600 DW_SCREEN_LOOKS="dark:en-US light:en-US"
# part: DW_SCREEN_SIZES=1024x600 DW_SCREEN_LOOKS="dark:zh-CN light:zh-CN"
SIZES=${DW_SCREEN_SIZES:-1280x800 1024x600}
LOOKS=${DW_SCREEN_LOOKS:-dark:en-US light:en-US dark:zh-CN light:zh-CN}

first_run
python3 "$DW_ROOT/tests/window/seed.py" "$db"
check "the activity is seeded" test "$(sqlite3 "$db" 'SELECT COUNT(*) FROM activity_events')" -gt 6
# -- onboarding: this window meets a new user, who goes through the onboarding first.
sqlite3 "$db" "DELETE FROM settings WHERE key = 'onboarding_completed'"
# --
start_service_with_account

export DAYWEAVER_TEST_PROBE=$DW_ROOT/tests/window/probe.js
open_window
rm -f "$DW_ARTIFACTS"/screens-*.png

grab() { import -window "$w" "$1" 2>/dev/null; }

coproc JUDGE { python3 -u "$DW_ROOT/tests/window/judge.py" --serve; }
# judged PHOTO FLAGS — the faults of the photographed screen in $answer.
judged() {
  local line
  printf '%s\t%s\t%s\n' "$1" "$answer" "$2" >&"${JUDGE[1]}"
  while read -r line <&"${JUDGE[0]}"; do
    [ "$line" = . ] && break
    echo "$line"
  done
}

tag=""
# screen NAME [--at-top] — once the page holds still, measures, photographs
# and judges what is on screen.
screen() {
  local name=$1 photo faults
  shift
  photo=$DW_ARTIFACTS/screens-$tag-$name.png
  if ! probe "check $name"; then
    fail "$tag $name" "$(unsettled)"
    return
  fi
  grab "$photo"
  faults=$(judged "$photo" "$*")
  # Something may arrive or leave between the measuring and the photograph
  # (a toast sliding in when an achievement unlocks, or going): a fault must
  # show twice, measured again right before the second photograph. The
  # background checks announce what the tracked time unlocks, one toast after
  # another over the view's top right corner (a dialog's too): a screen that
  # is not the toast's own is measured again once they are gone.
  if [ -n "$faults" ]; then
    sleep 1
    if [ "$name" != achievement-toast ]; then
      for _ in $(seq 60); do probe "find [data-testid=achievement-toast]" || break; sleep 1; done
    fi
    if probe "check $name"; then
      grab "$photo"
      faults=$(judged "$photo" "$*")
    fi
  fi
  if [ -z "$faults" ]; then pass "$tag $name"; else fail "$tag $name"; echo "$faults" | head -n 12 | sed 's/^/    /'; fi
}
# open NAME COMMAND — leaves the current view at its end, runs COMMAND and
# judges the screen it opens, which must be at its top.
open() {
  probe bottom >/dev/null
  if probe "$2"; then screen "$1" --at-top; else fail "$tag $1" "could not open ($2)"; fi
}
# -- popups
# popup_follows_theme NAME SELECTOR THEME — opens SELECTOR's popup (a drop-down
# list, a date picker: the toolkit draws them, not the page) with a real click,
# photographs it and checks that its rows, just under the field, are dark in the
# dark theme and light in the light one.
popup_follows_theme() {
  local photo=$DW_ARTIFACTS/screens-$tag-$1.png x y mean rows
  if ! probe "where $2"; then fail "$tag $1" "no $2: $(unsettled)"; return; fi
  x=$(jq -r .x "$answer") y=$(jq -r .y "$answer")
  eval "$(xdotool getwindowgeometry --shell "$w")"
  # The popup's first rows, just under the field, on the screen: they change
  # when it opens, and change again when it closes.
  rows="160x90+$((X + x - 80))+$((Y + y + 50))"
  import -window root -crop "$rows" +repage "$HOME/rows-then.miff" 2>/dev/null
  xdotool mousemove --window "$w" "$x" "$y" click 1
  if ! wait_until 10 rows_differ "$rows" 50; then
    fail "$tag $1 opens" "$rows_changed pixels under the field changed"
    xdotool key Escape
    return
  fi
  pass "$tag $1 opens"
  import -window root -crop "${WIDTH}x${HEIGHT}+$X+$Y" "$photo" 2>/dev/null
  import -window root -crop "$rows" +repage "$HOME/rows-then.miff" 2>/dev/null
  mean=$(convert "$photo" -crop "160x90+$((x - 80))+$((y + 50))" -colorspace Gray -format '%[fx:mean]' info: 2>/dev/null)
  if [ "$3" = dark ]; then
    check "$tag $1 is dark like the page ($mean)" awk -v m="${mean:-1}" 'BEGIN { exit !(m < 0.4) }'
  else
    check "$tag $1 is light like the page ($mean)" awk -v m="${mean:-0}" 'BEGIN { exit !(m > 0.6) }'
  fi
  xdotool key Escape
  check "$tag $1 closes" wait_until 10 rows_differ "$rows" 50
}
# rows_differ AREA PIXELS — the screen in AREA (WxH+X+Y) differs from
# $HOME/rows-then.miff in more than PIXELS pixels (the count in $rows_changed)
rows_differ() {
  import -window root -crop "$1" +repage "$HOME/rows-now.miff" 2>/dev/null
  rows_changed=$(compare -metric AE -fuzz 3% "$HOME/rows-then.miff" "$HOME/rows-now.miff" null: 2>&1 | cut -d' ' -f1 | cut -d. -f1)
  [ "$rows_changed" -gt "$2" ] 2>/dev/null
}
# --
# -- failed reads
# failed_read NAME OPEN COMMANDS ERROR — opens a view while COMMANDS fail and
# judges it; its ERROR element must be there, and its retry, once the commands
# answer again, must bring the view back.
failed_read() {
  probe "fail $3" >/dev/null || fail "$tag failed-$1" "commands cannot be made to fail"
  open "failed-$1" "$2"
  probe "fail" >/dev/null
  check "$tag failed-$1 shows its error and retries" probe "click [data-testid=$4-retry]"
  check "$tag failed-$1 reads again" wait_until 10 gone "[data-testid=$4]"
}
gone() { ! probe "text $1"; }
# --
# overlay NAME OPEN CLOSE LAYER — an overlay opened and closed by probe
# commands; LAYER (a selector) is on screen until it has closed.
overlay() {
  if probe "$2"; then screen "$1"; else fail "$tag $1" "could not open ($2)"; fi
  probe "$3" >/dev/null || xdotool key Escape
  # Toasts of the background checks may follow one another for a while.
  check "$tag $1 closes" wait_until 60 gone_from_screen "$4"
}
gone_from_screen() { ! probe "find $1"; }

# -- onboarding: welcome, profile and permission steps, then "Skip for now" leads on to the sign-in.
tag=onboarding
page_settled
display_faces() { probe "face 300 20px 'Cormorant Garamond'" && probe "face italic 600 20px 'Cormorant Garamond'"; }
check "the display face loads, upright and italic" display_faces
screen welcome
probe "click [data-testid=onboarding-step-1] button" >/dev/null
screen profile
probe "click [data-testid=role-developer]" >/dev/null
# The country list opens as the toolkit's popup, which must follow the page's dark theme.
popup_follows_theme country-list "[data-testid=country]" dark
check "onboarding: a country is chosen" probe "pick [data-testid=country] DE"
probe "click [data-testid=purpose-work]" >/dev/null
probe "click [data-testid=onboarding-step-2] > button:last-child" >/dev/null
screen permission
check "onboarding: skipping the permission leads on" probe "click [data-testid=onboarding-step-3] > button:last-child"
# --

# A newer release on the service, which this copy (the build's own) cannot
# install: its banner notice is photographed once after the sign-in.
mkdir -p "$HOME/service/releases"
echo '{"version":"9.9.9","url":"http://127.0.0.1:1/dayweaver-9.9.9.tar.gz","signature":"eA=="}' >"$HOME/service/releases/latest.json"

# The sign-in page and the terms dialog, at the default size, as a new user meets them.
tag=sign-in
page_settled
screen page
overlay terms "click [data-testid=open-terms]" "click [data-testid=legal-close]" "[data-testid=legal-dialog]"
probe "focus input[name=email]" && xdotool type --delay 15 "tester@example.com"
probe "focus input[name=password]" && xdotool type --delay 15 "tester-password"
probe "click [data-testid=agree-box]"
probe "click [data-testid=login-submit]"
for _ in $(seq 60); do probe "click [data-testid=nav-dashboard]" && break; sleep 0.5; done
check "the sign-in leads to the frame" probe "click [data-testid=nav-dashboard]"
tag=banner
shown=""
for _ in $(seq 40); do probe "click [data-testid=update-banner][data-phase=cannot-install]" && { shown=1; break; }; sleep 0.5; done
if [ -n "$shown" ]; then screen cannot-install; else fail "$tag cannot-install" "no notice that this copy cannot install"; fi
probe "click [data-testid=update-banner-dismiss]" >/dev/null
rm -f "$HOME/service/releases/latest.json"

# sized WxH — the main window has that size (WIDTH and HEIGHT set to it)
sized() { eval "$(xdotool getwindowgeometry --shell "$w")"; [ "${WIDTH}x${HEIGHT}" = "$1" ]; }
views=(dashboard focus timeline heatmap apps goals achievements reports profile)
tabs=(account general permissions privacy tracking categories rules focus data about)
for size in $SIZES; do
  xdotool windowsize --sync "$w" "${size%x*}" "${size#*x}" 2>/dev/null || xdotool windowsize "$w" "${size%x*}" "${size#*x}"
  check "the window is $size" wait_until 10 sized "$size"
  for look in $LOOKS; do
    theme=${look%:*} lang=${look#*:}
    tag=$size-$theme-${lang%-*}
    probe "look $theme $lang" >/dev/null
    # From another view, so that the first one is opened too.
    probe "go settings" >/dev/null
    for v in "${views[@]}"; do
      open "$v" "go $v"
      case $v in
        timeline) overlay timeline-dialog "click [data-testid=timeline-fullscreen]" "click [data-testid=timeline-dialog-close]" "[data-testid=timeline-dialog]" ;;
        goals) overlay new-goal "click [data-testid=new-goal]" "click [data-testid=modal-close]" "[role=dialog]" ;;
        achievements) overlay achievement-detail "click [data-testid^=ach-card-]" "click [data-testid=modal-close]" "[role=dialog]" ;;
      esac
    done
    open settings-account "go settings"
    for t in "${tabs[@]:1}"; do
      open "settings-$t" "tab $t"
      case $t in
        categories) overlay new-category "click [data-testid=add-category]" "click [data-testid=add-category-dialog] button:has(+ [data-testid=category-create])" "[data-testid=add-category-dialog]" ;;
        focus) overlay rule-picker "click [data-testid=focus-rules-add-block]" "click [data-testid=modal-close]" "[data-testid=focus-rule-picker]" ;;
      esac
    done
    # -- failed reads: each view shows its error where its figures would be, and its retry reads again.
    failed_read dashboard "go dashboard" get_daily_summary,get_domain_stats,get_page_stats category-load-error
    failed_read goals "go goals" get_goals_with_progress goals-load-error
    failed_read achievements "go achievements" get_achievements_with_status ach-load-error
    failed_read profile "go profile" get_gamification_stats profile-load-error
    probe "go settings" >/dev/null
    failed_read data "tab data" get_database_info database-info-error
    probe "pick [data-testid=export-range] custom" >/dev/null
    popup_follows_theme date-picker "[data-testid=custom-start]" "$theme"
    # -- every sidebar entry in sight or beyond a marked edge
    check "$tag every sidebar entry is reachable" probe reach
    # --
    overlay intercept "emit distraction_intercept Slack" "click [data-testid=intercept-return]" "[data-testid=intercept-overlay]"
    overlay achievement-toast "event achievement-unlocked rare ach_focus_2h" "click [data-testid=toast-close]" "[data-testid=achievement-toast]"
    overlay celebration "event achievement-celebration legendary ach_master" "click [data-testid=celebration-close]" "[data-testid=celebration-content]"
  done
done

# -- small screen: on a screen whose work area is as small as the window's
# minimum (openbox's margins shrink it to 1024x600), the first start's window
# fits inside it, title bar included, and every sidebar entry is reachable.
if [[ " $SIZES " == *" 1024x600 "* ]]; then
  # The tray speaks the language of the last look.
  tray_click "退出 Dayweaver" || tray_click "Quit Dayweaver"
  check "small screen: the run ends" wait_for_exit 30
fi
if [[ " $SIZES " == *" 1024x600 "* ]] && ! kill -0 "$DW_APP_PID" 2>/dev/null; then
  mkdir -p "$XDG_CONFIG_HOME/openbox"
  cat >"$XDG_CONFIG_HOME/openbox/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <margins><top>0</top><bottom>400</bottom><left>0</left><right>576</right></margins>
</openbox_config>
XML
  openbox --reconfigure
  work_area() { test "$(xprop -root _NET_WORKAREA | grep -oE '[0-9]+, [0-9]+, [0-9]+, [0-9]+' | head -n1)" = "0, 0, 1024, 600"; }
  check "small screen: the work area is 1024x600" wait_until 10 work_area
  open_window
  w=$(main_window)
  # The window manager has framed the window once it gives its frame's extents.
  framed() { [ "$(xprop -id "$w" _NET_FRAME_EXTENTS | grep -oE '[0-9]+' | wc -l)" -eq 4 ]; }
  check "small screen: the window is framed" wait_until 10 framed
  read -r fl fr ft fb < <(xprop -id "$w" _NET_FRAME_EXTENTS | grep -oE '[0-9]+' | tr '\n' ' ')
  x=$(xwininfo -id "$w" | awk '/Absolute upper-left X/ {print $NF}')
  y=$(xwininfo -id "$w" | awk '/Absolute upper-left Y/ {print $NF}')
  eval "$(xdotool getwindowgeometry --shell "$w")"
  echo "small screen: window ${WIDTH}x${HEIGHT} at $x,$y, frame extents $fl $fr $ft $fb"
  check "small screen: the window and its title bar fit the work area" \
    test $((x - fl)) -ge 0 -a $((y - ft)) -ge 0 -a $((x + WIDTH + fr)) -le 1024 -a $((y + HEIGHT + fb)) -le 600
  for size in $SIZES; do [ "$size" = 1024x600 ] || continue
    for look in $LOOKS; do
      theme=${look%:*} lang=${look#*:}
      tag=first-start-$theme-${lang%-*}
      page_settled
      probe "look $theme $lang" >/dev/null
      probe "go settings" >/dev/null
      open dashboard "go dashboard"
      check "$tag every sidebar entry is reachable" probe reach
    done
  done
fi
# --

exec {JUDGE[1]}>&-
wait "$JUDGE_PID" 2>/dev/null
# Each photograph shrunk as it is read, so that two hundred of them fit the
# memory ImageMagick allows itself.
montage "$DW_ARTIFACTS"/screens-*.png'[320x200]' -tile 8x -geometry 320x200+4+4 -pointsize 9 -label '%t' "$DW_ARTIFACTS/screens-contact.png" 2>/dev/null
check "the contact sheet is written" test -s "$DW_ARTIFACTS/screens-contact.png"
tray_click "退出 Dayweaver" || tray_click "Quit Dayweaver"
check "the run ends" wait_for_exit 30
