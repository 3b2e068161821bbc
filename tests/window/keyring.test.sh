# The kept sign-in in a real Secret Service: gnome-keyring's daemon runs in
# this test's own D-Bus session with a login keyring unlocked by a test
# password; the token and the remembered password go to the keyring, and no
# file is written.
printf '%s' 'keyring-test-password' | gnome-keyring-daemon --foreground --unlock --components=secrets \
  >"$HOME/keyring.out" 2>&1 &
KEPT_PIDS=$!
trap 'kill $KEPT_PIDS 2>/dev/null; cleanup' EXIT
keyring_answers() { printf 'x' | secret-tool store --label=probe dayweaver-test probe 2>/dev/null && [ "$(secret-tool lookup dayweaver-test probe 2>/dev/null)" = x ]; }
check "the keyring answers" wait_until 20 keyring_answers
secret-tool clear dayweaver-test probe

KEPT_IN=keyring
token_kept() { [ -n "$(secret-tool lookup key session_token 2>/dev/null)" ]; }
password_remembered() { [ -n "$(secret-tool lookup key remembered_password:tester@example.com 2>/dev/null)" ]; }
kept_after_sign_in() {
  # Stored after the token, once the sign-in has answered.
  check "the remembered password is in the keyring" wait_until 20 password_remembered
  check "no token file is written beside a keyring" test ! -e "$token_file"
}
source "$DW_ROOT/tests/window/kept_sign_in.sh"
