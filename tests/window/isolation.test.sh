# The session keeps to itself: the services its D-Bus session starts on
# demand (the settings store, the notification server, the accessibility bus)
# run with the session's home and display, so what they write lands in the
# session's home and what they show appears on its display.
bus_pid() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.GetConnectionUnixProcessID "$1" 2>/dev/null | grep -oE '[0-9]+' | tail -n1
}
# env_is PID NAME VALUE — the process runs with NAME=VALUE in its environment
env_is() { [ -n "$1" ] && tr '\0' '\n' <"/proc/$1/environ" | grep -qxF "$2=$3"; }

gsettings set org.gnome.desktop.interface toolkit-accessibility true
check "the settings store writes into the session's home" wait_until 10 test -s "$XDG_CONFIG_HOME/dconf/user"
dconf_pid=$(bus_pid ca.desrt.dconf)
check "the settings store runs with the session's home" env_is "$dconf_pid" HOME "$HOME"
check "and with its configuration folder" env_is "$dconf_pid" XDG_CONFIG_HOME "$XDG_CONFIG_HOME"

check "a notification server answers" gdbus call --session --dest org.freedesktop.Notifications \
  --object-path /org/freedesktop/Notifications --method org.freedesktop.Notifications.GetServerInformation
check "it runs on the session's display" env_is "$(bus_pid org.freedesktop.Notifications)" DISPLAY "$DISPLAY"

check "the accessibility bus answers" gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
  --method org.a11y.Bus.GetAddress
a11y_pid=$(bus_pid org.a11y.Bus)
check "it runs with the session's home and display" \
  bash -c "$(declare -f env_is); env_is '$a11y_pid' HOME '$HOME' && env_is '$a11y_pid' DISPLAY '$DISPLAY'"
