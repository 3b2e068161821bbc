# The desktop behind the page's commands: a notification is shown by the
# session's notification server, the settings pages open in the desktop's
# settings program (here stand-ins that record what they were asked), and the
# idle time is the X server's.
mkdir -p "$HOME/bin" "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME/dunst"
# The notification server keeps what it shows on screen until told otherwise.
printf '[global]\n    font = DejaVu Sans 10\n[urgency_low]\n    timeout = 0\n[urgency_normal]\n    timeout = 0\n[urgency_critical]\n    timeout = 0\n' \
  >"$XDG_CONFIG_HOME/dunst/dunstrc"
dunst >"$HOME/dunst.out" 2>&1 &
NOTIFY_PID=$!
trap 'kill $NOTIFY_PID 2>/dev/null; cleanup' EXIT
server_up() {
  gdbus call --session --dest org.freedesktop.Notifications --object-path /org/freedesktop/Notifications \
    --method org.freedesktop.Notifications.GetServerInformation 2>/dev/null | grep -q dunst
}
check "the notification server runs on the session's display" wait_until 10 server_up

# The settings program, and a handler of settings: addresses that must never be used.
cat >"$HOME/bin/gnome-control-center" <<SCRIPT
#!/bin/sh
echo "\$*" >>"$HOME/settings-opened"
SCRIPT
cat >"$HOME/bin/settings-handler" <<SCRIPT
#!/bin/sh
echo "\$1" >>"$HOME/settings-opened"
SCRIPT
chmod +x "$HOME/bin/gnome-control-center" "$HOME/bin/settings-handler"
printf '[Desktop Entry]\nType=Application\nName=Settings handler\nExec=%s %%u\nMimeType=x-scheme-handler/settings;\n' \
  "$HOME/bin/settings-handler" >"$XDG_DATA_HOME/applications/settings-handler.desktop"
printf '[Default Applications]\nx-scheme-handler/settings=settings-handler.desktop\n' >"$XDG_CONFIG_HOME/mimeapps.list"
export PATH=$HOME/bin:$PATH

export DAYWEAVER_TEST_PROBE=$DW_ROOT/tests/window/probe.js
open_window

# A notification sent by the page.
check "the page's notification is sent" \
  probe 'invoke send_notification {"title":"Dayweaver window test","body":"Shown on the session display"}'
displayed() { [ "$(dunstctl count displayed 2>/dev/null)" -ge 1 ] 2>/dev/null; }
check "the notification is on screen" wait_until 30 displayed
check "in a window of the notification server" bash -c "xdotool search --onlyvisible --class Dunst | grep -q ."
screenshot desktop-notification
dunstctl close-all
history=$(dunstctl history 2>/dev/null)
check "with the page's title" grep -qF '"Dayweaver window test"' <<<"$history"
check "and its body" grep -qF '"Shown on the session display"' <<<"$history"

# The settings pages: the desktop's settings program opens the page; without
# one, nothing is opened (a settings: address is never handed on, where a
# browser could take it) and the command answers false.
opened() { wait_until 30 grep -sqxF "$1" "$HOME/settings-opened"; }
check "the permission settings are opened" probe "invoke open_permission_settings"
check "and answered true" test "$(jq -c .result "$answer")" = true
check "the settings program shows the accessibility page" opened universal-access
rm "$HOME/bin/gnome-control-center"
check "without a settings program, opening the notification settings" probe "invoke open_notification_settings"
check "answers false" test "$(jq -c .result "$answer")" = false
# An address handed on before the answer reaches the handler before one the
# test hands on the same way after it: once this one is recorded, any of the
# application's would be too.
timeout 30 gio open settings:after-the-answer >/dev/null 2>&1
handed_none() {
  opened settings:after-the-answer && ! grep -vxF settings:after-the-answer "$HOME/settings-opened" | grep -q '^settings:'
}
check "and hands no settings address on" handed_none

# The idle time: the seconds since the last input the X server saw. The
# probe's own keys are input, so the command is answered four seconds after
# them: once without input meanwhile, once with the pointer moved at 2.5 s
# (a dwell: where the input falls between the keys and the answer is what is
# measured).
idle_after_keys() {
  probe_send "after 4000 invoke get_idle_time"
  [ -z "${1:-}" ] || { sleep "$1"; xdotool mousemove_relative 5 5; }
  probe_answer 20 && jq -r .result "$answer"
}
still=$(idle_after_keys)
moved=$(idle_after_keys 2.5)
echo "  idle seconds 4 s after the keys: $still without input since, $moved with the pointer moved at 2.5 s"
check "the idle time counts the seconds without input" test "${still:-0}" -ge 3 -a "${still:-0}" -le 10
check "input sets it back" test "${moved:-99}" -le $((${still:-0} - 2))

tray_click "退出 Dayweaver"
check "the run ends" wait_for_exit 10
