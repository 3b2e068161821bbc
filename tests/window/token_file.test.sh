# The kept sign-in where no Secret Service answers (a session's bus starts
# none, tests/window/session.sh): the token goes to an owner-only file in the
# configuration folder, which the account tab names, and which signing out
# removes.
check "no Secret Service answers" bash -c '! gdbus call --session --dest org.freedesktop.secrets \
  --object-path /org/freedesktop/secrets --method org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1'
KEPT_IN=file
token_kept() { [ -s "$token_file" ]; }
kept_after_sign_in() {
  check "the token file is the owner's alone" test "$(stat -c %a "$token_file")" = 600
  check "its folder too" test "$(stat -c %a "$(dirname "$token_file")")" = 700
}
source "$DW_ROOT/tests/window/kept_sign_in.sh"
check "no keyring was made" test ! -e "$XDG_DATA_HOME/keyrings"
