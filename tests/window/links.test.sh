# The main view never leaves the application: an outside link the user follows
# opens in the default browser (here a stand-in that records the address),
# and the page stays the application's.
mkdir -p "$HOME/bin" "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"
cat >"$HOME/bin/fake-browser" <<SCRIPT
#!/bin/sh
echo "\$1" >>"$HOME/opened-urls"
SCRIPT
chmod +x "$HOME/bin/fake-browser"
cat >"$XDG_DATA_HOME/applications/fake-browser.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Fake Browser
Exec=$HOME/bin/fake-browser %u
MimeType=x-scheme-handler/http;x-scheme-handler/https;
ENTRY
printf '[Default Applications]\nx-scheme-handler/https=fake-browser.desktop\nx-scheme-handler/http=fake-browser.desktop\n' \
  >"$XDG_CONFIG_HOME/mimeapps.list"
opened() {
  local i
  for i in $(seq 100); do grep -qxF "$1" "$HOME/opened-urls" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}

first_run
sqlite3 "$db" "INSERT INTO settings (key, value) VALUES ('onboarding_completed', '2026-01-01T00:00:00.000Z')"
start_service_with_account
export DAYWEAVER_TEST_PROBE=$DW_ROOT/tests/window/probe.js
open_window
check "the sign-in leads to the frame" sign_in
probe "go settings" && probe "tab about"
# The about tab's user manual and feedback links, beside its update check.
check "the manual link is clicked" probe "click [data-testid=check-updates] + button"
check "the manual opens in the default browser" opened "$svc_url/docs"
check "the feedback link is clicked" probe "click [data-testid=check-updates] + button + button"
check "the feedback page opens in the default browser" opened "$svc_url/dashboard/feedback"
check "the view stayed on the application" probe "find [data-testid=settings-tab-about]"
tray_click "退出 Dayweaver"
check "quit ends the run" wait_for_exit 10
