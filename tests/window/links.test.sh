# The main view never leaves the application: a followed outside link opens in
# the default browser (here a stand-in that records the address).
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

start_app
wait_for_log '^INFO \[dayweaver_lib::commands\] ' 30
if grep -q '\[placeholder\]' "$DW_LOG"; then
  w=$(main_window)
  xdotool windowactivate --sync "$w" >/dev/null 2>&1
  sleep 0.5
  # The page's first focusable element is the outside link.
  xdotool key --clearmodifiers Tab Return
  check "the link opens in the default browser" \
    bash -c "for i in \$(seq 50); do grep -qx 'https://dayweaver.app/privacy' '$HOME/opened-urls' 2>/dev/null && exit 0; sleep 0.1; done; exit 1"
  # Still the application's page: it still hears native events.
  xdotool key --clearmodifiers shift+super+f
  check "the view stayed on the application" wait_for_log 'navigate /focus' 5
fi
tray_click "退出 Dayweaver"
check "quit ends the run" wait_for_exit 10
