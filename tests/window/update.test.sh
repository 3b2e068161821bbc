# Self-update in the real window. 0.1.73 is published on the local service,
# signed with the throwaway key pair of the build's update test programs.
# - Started from its build folder, 0.1.72 cannot install it: the banner says
#   so once, in the interface's language, with nothing but its close button,
#   and the top bar's date stepper under it still takes a click; the next
#   start does not say it again.
# - Installed (a versioned folder and the "current" link), 0.1.72 finds
#   0.1.73 five seconds after the frame is shown and offers it; a tampered
#   package ends in the banner's error, in the interface's language;
# - in the about tab, a package signed for another platform and one whose
#   program answers 0.1.72 though its VERSION says 0.1.73 are refused: 0.1.72
#   stays current, in place and running, and nothing of them is left;
# - the whole package then installs and relaunches into 0.1.73, which reports
#   itself as up to date, removes 0.1.72 and finds its predecessor's run
#   ended normally.
# The test clicks with real X input at the places the page reports
# (tests/window/update_probe.js). Screenshots: artifacts/window/update-*.png.
# time limit: 480
shell_dir=$DW_ROOT/${BUILD_DIR:-build}/src/shell
old_app=$shell_dir/dayweaver-update-test-0.1.72
new_app=$shell_dir/dayweaver-update-test-0.1.73
key=$shell_dir/update-test/test.key
if [ ! -x "$old_app" ] || [ ! -x "$new_app" ] || [ ! -f "$key" ]; then
  fail "the update test programs are built" "no $old_app, $new_app or $key"
  return 0
fi
export DAYWEAVER_TEST_PROBE=$DW_ROOT/tests/window/update_probe.js

root=$HOME/opt/dayweaver
mkdir -p "$root/versions/0.1.72/bin"
install -m 0755 "$old_app" "$root/versions/0.1.72/bin/dayweaver"
echo 0.1.72 >"$root/versions/0.1.72/VERSION"
ln -s versions/0.1.72 "$root/current"
DW_APP=$root/current/bin/dayweaver
running_exe() { readlink "/proc/$DW_APP_PID/exe"; }
# The running release is as it was: current, its folder alone, running.
untouched() {
  [ "$(readlink "$root/current")" = versions/0.1.72 ] &&
    [ "$(ls -A "$root/versions")" = 0.1.72 ] &&
    [ -z "$(ls -A "$root" | grep -v -x -e versions -e current)" ] &&
    cmp -s "$old_app" "$root/versions/0.1.72/bin/dayweaver" &&
    kill -0 "$DW_APP_PID" && [ "$(running_exe)" = "$root/versions/0.1.72/bin/dayweaver" ]
}

# A first run makes the database; the onboarding is then marked done.
first_run
sqlite3 "$db" "INSERT INTO settings (key, value) VALUES ('onboarding_completed', '2026-01-01T00:00:00.000Z')"

start_service_with_account
release=$HOME/release
check "the release is made and published" env BUILD_DIR="${BUILD_DIR:-build}" "$DW_ROOT/scripts/release.sh" \
  --key "$key" --exe "$new_app" --version 0.1.73 --notes "Faster timeline" --out "$release" --publish "$HOME/service" \
  >"$HOME/release.out" 2>&1
package=$(basename "$(ls "$release"/dayweaver-0.1.73-*.tar.gz)")
platform=${package#dayweaver-0.1.73-}; platform=${platform%.tar.gz}
published=$HOME/service/releases
manifest=$published/latest.json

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
# page — the page's latest report; page_has JQ [SECONDS] — waits until it satisfies JQ
page() { grep -a '\[dwupdate\] ' "$DW_LOG" 2>/dev/null | tail -n1 | sed 's/.*\[dwupdate\] //'; }
page_has() {
  local i
  for i in $(seq $((${2:-20} * 10))); do page | jq -e "$1" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}
# press NAME — clicks the control the page reports under NAME;
# press_banner N — the banner's Nth button (0 first)
press() {
  local at; at=$(page | jq -r ".at.$1 // empty | \"\(.[0]) \(.[1])\"")
  [ -n "$at" ] && click $at
}
press_banner() {
  local at; at=$(page | jq -r ".banner.buttons[$1].at // empty | \"\(.[0]) \(.[1])\"")
  [ -n "$at" ] && click $at
}
# sign_in [agree] — through the window's fields (those of the views test),
# once the page is drawn and holds still; the agreement box keeps its state,
# so only the first sign-in ticks it. After the click into the e-mail field
# only keys follow (Tab to the password, Enter to submit), which the page
# takes in the order they were typed.
sign_in() {
  window_settled
  [ -z "${1:-}" ] || click 448 486
  check "the e-mail field takes the click" focused 640 329
  xdotool type --delay 20 "tester@example.com"
  xdotool key Tab
  xdotool type --delay 20 "tester-password"
  xdotool key Return
}
# The texts of the interface's language.
said() { # said KEY — the text of updater KEY in the page's current language
  local lang; lang=$(page | jq -r .lang)
  case $lang:$1 in
    zh-CN:cannot) echo '0.1.73 已发布，但此副本无法安装' ;;
    en-US:cannot) echo '0.1.73 is out, but this copy cannot install it.' ;;
    zh-CN:not_installed) echo '此副本从构建目录运行' ;;
    en-US:not_installed) echo 'This copy runs from its build folder' ;;
    zh-CN:dismiss) echo '关闭' ;;
    en-US:dismiss) echo 'Dismiss' ;;
    zh-CN:signature) echo '更新包未通过校验：签名无效。' ;;
    en-US:signature) echo 'The update package failed its check: its signature does not verify.' ;;
    zh-CN:platform) echo '更新包是为其他类型的电脑制作的。' ;;
    en-US:platform) echo 'The update package is made for another kind of computer.' ;;
    zh-CN:version) echo '更新包中的版本与提供的版本不符。' ;;
    en-US:version) echo 'The update package does not hold the version on offer.' ;;
    zh-CN:package_failed) echo '更新包未通过校验，未安装' ;;
    en-US:package_failed) echo 'The update package failed its check and was not installed.' ;;
  esac
}
banner_says() { # banner_says KEY... — the banner shows the texts of KEYs
  local k
  for k in "$@"; do page | jq -e --arg a "$(said "$k")" '.banner.text | contains($a)' >/dev/null || return 1; done
}
# The banner's only button is its close button.
only_dismiss() { [ "$(page | jq -c '[.banner.buttons[].label]')" = "[\"$(said dismiss)\"]" ]; }
no_banner() { page | jq -e '.at.settings != null and .banner == null' >/dev/null; }

# ---- a copy that cannot install: started from its build folder -------------------
DW_APP=$old_app
open_window
sign_in agree
check "the sign-in reaches the service" wait_for_service 'POST /api/desktop/auth/login 200' 1
check "the build-folder copy checks for releases" wait_for_service 'GET /latest.json 200' 1 15
check "it says that it cannot install 0.1.73" page_has '.banner.phase == "cannot-install"' 10
window_settled
shot cannot-install
lang=$(page | jq -r .lang)
check "the notice is in the interface's language ($lang)" banner_says cannot not_installed
check "it offers neither Update nor Retry, only its close button" only_dismiss
check "it leaves the top bar uncovered" page_has '.banner.bottom <= .topbar'
date_before=$(page | jq -r .date)
press previousDay
check "the top bar's previous day takes the click" page_has ".date != \"$date_before\" and .date != null" 5
# The other language: the notice follows it.
press language
check "the notice follows the interface's language" page_has ".lang != \"$lang\"" 5
# The banner's text follows with the page's next report.
check "the notice reads in the other language ($(page | jq -r .lang))" wait_until 5 banner_says cannot not_installed
check "it still offers only its close button" only_dismiss
press language
check "the interface is back in $lang" page_has ".lang == \"$lang\"" 5
tray_click "退出 Dayweaver"
check "the build-folder copy ends" wait_for_exit 10
checks=$(service_count 'GET /latest.json 200')
me=$(service_count 'GET /api/desktop/auth/me 200')
open_window
if ! wait_for_service 'GET /api/desktop/auth/me 200' $((me + 1)) 10; then sign_in; fi
check "the next start checks again" wait_for_service 'GET /latest.json 200' $((checks + 1)) 25
# Nothing marks the moment the page has taken the answer: no banner may show
# over the next three seconds.
check "and says nothing more about 0.1.73" holds 3 no_banner
tray_click "退出 Dayweaver"
check "the build-folder copy ends again" wait_for_exit 10

# ---- the installed copy ---------------------------------------------------------------
DW_APP=$root/current/bin/dayweaver
printf 'x' >>"$published/$package"   # tampered: the signature no longer matches
checks=$(service_count 'GET /latest.json 200')
me=$(service_count 'GET /api/desktop/auth/me 200')
open_window
if ! wait_for_service 'GET /api/desktop/auth/me 200' $((me + 1)) 10; then sign_in; fi
signed_in=$(date +%s.%N)

# The banner asks five seconds after the frame is shown.
check "the banner checks for the release" wait_for_service 'GET /latest.json 200' $((checks + 1)) 15
asked=$(date +%s.%N)
delay=$(awk "BEGIN { printf \"%.1f\", $asked - $signed_in }")
echo "  the banner checked ${delay}s after the frame"
check "the banner checks about five seconds after the frame is shown" \
  awk "BEGIN { exit !($delay >= 3 && $delay <= 12) }"
check "the installed copy is offered 0.1.73" page_has '.banner.phase == "visible"' 10
window_settled
shot banner

# Update now, against the tampered package.
press_banner 0
check "the tampered package is refused" wait_for_log "update 0.1.73 refused: the signature" 30
check "the banner says so in the interface's language" page_has '.banner.phase == "error"' 10
check "the banner's error is the translated refusal" banner_says signature
window_settled
shot banner-error
check "after the tampered package, 0.1.72 is untouched" untouched
press dismiss
check "the banner's close button closes it" page_has '.banner == null' 5

# The about tab: a package signed for another platform, then one whose
# program is 0.1.72 though its VERSION says 0.1.73.
cp "$release/$package" "$published/$package"
# open_about — the settings page, then its about tab, each clicked where the
# page reports it once the page holds still
open_about() {
  page_has '.at.settings != null' 30 && window_settled && press settings &&
    page_has '.at.about != null' 30 && window_settled && press about &&
    page_has '.at.check != null' 30 && window_settled
}
check "the about tab opens" open_about
shot about-before
publish_variant() { # publish_variant FILE COMMENT — FILE signed with COMMENT, offered as 0.1.73
  local sig
  minisign -S -s "$key" -m "$1" -x "$1.minisig" -t "$2" >/dev/null 2>&1 || return 1
  sig=$(base64 -w0 "$1.minisig")
  cp "$1" "$published/"
  jq --arg p "$platform" --arg s "$sig" --arg u "${svc_url}/releases/$(basename "$1")" \
    '.platforms[$p].signature = $s | .platforms[$p].url = $u' "$release/latest.json" >"$manifest.new"
  mv -f "$manifest.new" "$manifest"
}
offer_and_take() { # offer_and_take NAME — checks in the about tab, then downloads what it offers
  local before; before=$(service_count 'GET /latest.json 200')
  press check
  check "$1: the about tab checks" wait_for_service 'GET /latest.json 200' $((before + 1)) 15
  check "$1: the about tab offers it" page_has '.at.download != null' 10
  press download
}
cp "$release/$package" "$HOME/other-platform.tar.gz"
publish_variant "$HOME/other-platform.tar.gz" "dayweaver 0.1.73 linux-$( [ "$platform" = linux-aarch64 ] && echo x86_64 || echo aarch64)"
offer_and_take "another platform"
check "another platform: refused" wait_for_log "update 0.1.73 refused: the update package is signed as .* another platform" 30
check "another platform: the about tab says the package failed its check" \
  page_has "(.aboutError // \"\") | contains(\"$(said package_failed)\") and contains(\"$(said platform)\")" 10
shot about-other-platform
check "another platform: 0.1.72 is untouched" untouched

mkdir -p "$HOME/wrong/bin"
install -m 0755 "$old_app" "$HOME/wrong/bin/dayweaver"
echo 0.1.73 >"$HOME/wrong/VERSION"
tar -czf "$HOME/wrong-version.tar.gz" -C "$HOME/wrong" .
publish_variant "$HOME/wrong-version.tar.gz" "dayweaver 0.1.73 $platform"
offer_and_take "a 0.1.72 program as 0.1.73"
check "a 0.1.72 program as 0.1.73: refused" \
  wait_for_log "update 0.1.73 refused: .*answers --version with \"0.1.72\", not 0.1.73" 30
check "a 0.1.72 program as 0.1.73: the about tab says the package failed its check" \
  page_has "(.aboutError // \"\") | contains(\"$(said package_failed)\") and contains(\"$(said version)\")" 10
shot about-wrong-version
check "a 0.1.72 program as 0.1.73: 0.1.72 is untouched" untouched

# The release as it was made: it installs.
cp "$release/latest.json" "$manifest.new" && mv -f "$manifest.new" "$manifest"
before=$(service_count 'GET /latest.json 200')
press check
check "the about tab checks" wait_for_service 'GET /latest.json 200' $((before + 1)) 15
check "the about tab finds 0.1.73" wait_for_out '[updater] check() result:' 10
check "the about tab offers 0.1.73" page_has '.at.download != null' 10
window_settled
shot about-available
me_before=$(service_count 'GET /api/desktop/auth/me 200')
downloads=$(service_count "GET /releases/$package 200")
press download
check "the package is downloaded whole" wait_for_service "GET /releases/$package 200" $((downloads + 1)) 30
# The relaunch follows at once, and its run moves this run's log aside as
# it starts: the line may be in the previous file by the time it is read.
install_logged() {
  local i
  for i in $(seq 600); do
    grep -q "update 0.1.73 installed" "$DW_LOG" "$DW_LOG_DIR/dayweaver.log.1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
check "the update is installed" install_logged

# The relaunch replaces the program in the same process.
relaunched() { [ "$(running_exe)" = "$root/versions/0.1.73/bin/dayweaver" ]; }
for _ in $(seq 300); do relaunched && break; sleep 0.1; done
check "the application relaunches as 0.1.73" relaunched
check "0.1.73 is current" test "$(readlink "$root/current")" = versions/0.1.73
# The new run starts its log afresh: only then does its start-up line tell
# the new run from the old one.
log_afresh() { ! grep -q "update 0.1.73 installed" "$DW_LOG" 2>/dev/null; }
check "the relaunched application starts a log of its own" wait_until 10 log_afresh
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
before=$(service_count 'GET /latest.json 200')
check "the relaunched banner checks" wait_for_service 'GET /latest.json 200' $((before + 1)) 15
lines_before=$(wc -l <"$HOME/app.out")
check "0.1.73's about tab opens" open_about
press check
up_to_date() { tail -n +$((lines_before + 1)) "$HOME/app.out" | grep -qF '[updater] check() result: null'; }
check "0.1.73 finds itself up to date" wait_until 60 up_to_date
window_settled
shot about-after
tray_click "退出 Dayweaver"
check "the run ends" wait_for_exit 10
