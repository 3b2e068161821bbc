# Self-update in the real window. An installed 0.1.72 (a versioned folder and
# the "current" link) finds 0.1.73 published on the local service, signed with
# the throwaway key pair of the build's update test programs:
# - the banner checks five seconds after the frame is shown and offers it;
# - with the package tampered, "Update now" ends in the banner's error and
#   0.1.72 stays in place and running;
# - with the package whole again, the about tab shows the release notes,
#   downloads, installs and relaunches into 0.1.73, which reports itself as
#   up to date, removes 0.1.72 and finds its predecessor's run ended normally.
# Screenshots: artifacts/window/update-*.png.
shell_dir=$DW_ROOT/${BUILD_DIR:-build}/src/shell
old_app=$shell_dir/dayweaver-update-test-0.1.72
new_app=$shell_dir/dayweaver-update-test-0.1.73
key=$shell_dir/update-test/test.key
if [ ! -x "$old_app" ] || [ ! -x "$new_app" ] || [ ! -f "$key" ]; then
  fail "the update test programs are built" "no $old_app, $new_app or $key"
  return 0
fi

root=$HOME/opt/dayweaver
mkdir -p "$root/versions/0.1.72/bin"
install -m 0755 "$old_app" "$root/versions/0.1.72/bin/dayweaver"
echo 0.1.72 >"$root/versions/0.1.72/VERSION"
ln -s versions/0.1.72 "$root/current"
DW_APP=$root/current/bin/dayweaver
running_exe() { readlink "/proc/$DW_APP_PID/exe"; }

# A first run makes the database; the onboarding is then marked done.
first_run
sqlite3 "$db" "INSERT INTO settings (key, value) VALUES ('onboarding_completed', '2026-01-01T00:00:00.000Z')"

start_service_with_account
release=$HOME/release
check "the release is made and published" env BUILD_DIR="${BUILD_DIR:-build}" "$DW_ROOT/scripts/release.sh" \
  --key "$key" --exe "$new_app" --version 0.1.73 --notes "Faster timeline" --out "$release" --publish "$HOME/service" \
  >"$HOME/release.out" 2>&1
package=$(basename "$(ls "$release"/dayweaver-0.1.73-*.tar.gz)")
published=$HOME/service/releases/$package
printf 'x' >>"$published"   # tampered: the signature no longer matches

open_window
shot() { import -window "$w" "$DW_ARTIFACTS/update-$1.png" 2>/dev/null; }
click() { xdotool mousemove --window "$w" "$1" "$2" click 1; }
service_count() { grep -c "$1" "$HOME/service/dayweaver-service.log" 2>/dev/null || true; }
# wait_for_service PATTERN COUNT [SECONDS] — the service log has COUNT lines matching PATTERN
wait_for_service() {
  local i
  for i in $(seq $((${3:-20} * 10))); do [ "$(service_count "$1")" -ge "$2" ] && return 0; sleep 0.1; done
  return 1
}
wait_for_out() {
  local i
  for i in $(seq $((${2:-20} * 10))); do grep -qF -- "$1" "$HOME/app.out" && return 0; sleep 0.1; done
  return 1
}

# sign_in [agree] — through the window's fields (those of the views test);
# the agreement box keeps its state, so only the first sign-in ticks it.
sign_in() {
  sleep 3
  click 640 329; sleep 0.5
  xdotool type --delay 20 "tester@example.com"; sleep 1
  click 640 407; sleep 0.5
  xdotool type --delay 20 "tester-password"; sleep 1
  [ -z "${1:-}" ] || { click 448 486; sleep 0.5; }
  click 640 528
}
sign_in agree
check "the sign-in reaches the service" wait_for_service 'POST /api/desktop/auth/login 200' 1
signed_in=$(date +%s.%N)

# The banner asks five seconds after the frame is shown.
check "the banner checks for the release" wait_for_service 'GET /latest.json 200' 1 15
asked=$(date +%s.%N)
delay=$(awk "BEGIN { printf \"%.1f\", $asked - $signed_in }")
echo "  the banner checked ${delay}s after the sign-in"
check "the banner checks about five seconds after the frame is shown" \
  awk "BEGIN { exit !($delay >= 4 && $delay <= 12) }"
sleep 1.5
shot banner

# Update now, against the tampered package.
click 790 40
check "the tampered package is refused" wait_for_log "update 0.1.73 refused: the signature" 30
sleep 1
shot banner-error
check "the refused package is deleted" test -z "$(ls -A "$root" | grep -v -x -e versions -e current)"
check "0.1.72 stays current" test "$(readlink "$root/current")" = versions/0.1.72
check "0.1.73 is not unpacked" test ! -e "$root/versions/0.1.73"
check "0.1.72 keeps running" bash -c "kill -0 $DW_APP_PID && [ '$(running_exe)' = '$root/versions/0.1.72/bin/dayweaver' ]"

# The whole package again; the about tab offers it with its notes.
cp "$release/$package" "$published"
click 100 $((HEIGHT - 48)); sleep 1.5
click 380 453; sleep 1.5
shot about-before
click 606 312
check "the about tab checks" wait_for_service 'GET /latest.json 200' 2 15
check "the about tab finds 0.1.73" wait_for_out '[updater] check() result:' 10
sleep 1
shot about-available
me_before=$(service_count 'GET /api/desktop/auth/me 200')
click 637 441
check "the package is downloaded whole" wait_for_service "GET /releases/$package 200" 2 30
check "the update is installed" wait_for_log "update 0.1.73 installed" 60

# The relaunch replaces the program in the same process.
relaunched() { [ "$(running_exe)" = "$root/versions/0.1.73/bin/dayweaver" ]; }
for _ in $(seq 300); do relaunched && break; sleep 0.1; done
check "the application relaunches as 0.1.73" relaunched
check "0.1.73 is current" test "$(readlink "$root/current")" = versions/0.1.73
# The new run starts its log afresh.
for _ in $(seq 100); do grep -q "update 0.1.73 installed" "$DW_LOG" || break; sleep 0.1; done
check "the relaunched application starts" wait_for_log "Dayweaver 启动成功" 30
check "0.1.72 is removed once 0.1.73 has started" test ! -e "$root/versions/0.1.72"
check "the run before the relaunch ended normally" bash -c "! grep -q PREVIOUS_RUN_INTERRUPTED '$DW_LOG_DIR'/*.json*"
check "the page is up again" wait_for_log "frontend.lifecycle_installed" 30
w=$(main_window)
# The kept session comes back with the new run; where none was kept, sign in.
if wait_for_service 'GET /api/desktop/auth/me 200' $((me_before + 1)) 10; then
  pass "the relaunched application is signed in (session kept)"
else
  sign_in
  check "the relaunched application is signed in (new sign-in)" wait_for_service 'POST /api/desktop/auth/login 200' 2
fi
# The banner asks again and finds nothing newer than itself.
check "the relaunched banner checks" wait_for_service 'GET /latest.json 200' 3 15
sleep 1.5
lines_before=$(wc -l <"$HOME/app.out")
click 100 $((HEIGHT - 48)); sleep 1.5
click 380 453; sleep 1.5
click 606 312
up_to_date() { tail -n +$((lines_before + 1)) "$HOME/app.out" | grep -qF '[updater] check() result: null'; }
for _ in $(seq 100); do up_to_date && break; sleep 0.1; done
check "0.1.73 finds itself up to date" up_to_date
sleep 1
shot about-after
tray_click "退出 Dayweaver"
check "the run ends" wait_for_exit 10
