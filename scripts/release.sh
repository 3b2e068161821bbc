#!/usr/bin/env bash
# Makes a release of a built application: the installed tree (VERSION,
# bin/dayweaver) as dayweaver-<version>-<platform>.tar.gz, its minisign
# signature and latest.json, the manifest the application's update check reads.
#
#   scripts/release.sh --key KEYFILE [--notes TEXT | --notes-file FILE]
#                      [--exe PATH] [--version VERSION] [--base-url URL]
#                      [--out DIR] [--publish SERVICE_DATA_DIR]
#                      [--new-pubkey PUBFILE]
#
# --key       the minisign secret key. The program must trust its public half
#             (it was built with DAYWEAVER_UPDATE_PUBKEY_FILE naming that .pub
#             file): the release is verified with the key the program answers
#             to --update-key, and a program that trusts another key, or none
#             (the placeholder key of a development build), is refused.
#             minisign asks for the key's password on the terminal (or reads
#             it from standard input).
# --new-pubkey  a deliberate key change: the program must trust this public
#             key instead, while the release is still signed with --key, the
#             key the installed copies trust (the new key's secret half as
#             --key is refused).
# --exe       the program to release (default: $BUILD_DIR/src/shell/dayweaver,
#             BUILD_DIR defaulting to build-release).
# --version   the version the release must be; the program's own --version
#             answer (with exit status 0) is what is released, and a program
#             answering anything else (or, without --version, another version
#             than its build folder was configured with) is refused.
# --base-url  where the archive will be downloaded from (default: the folder
#             of the build's manifest address, plus /releases).
# --out       where the three files are written (default: dist-release/ in
#             the repository). Paths are taken from where it is run.
# --publish   also copies them into the "releases" folder of a local service's
#             data folder, the manifest last, so the service offers the release.
#
# Nothing is left in --out or the publish folder when any step fails.
set -euo pipefail
caller=$(pwd)
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-release}

die() { echo "release.sh: $*" >&2; exit 1; }
cache_value() { { grep -E "^$1:[A-Z]+=" "$BUILD_DIR/CMakeCache.txt" 2>/dev/null || true; } | head -n1 | cut -d= -f2-; }
# Paths given on the command line are the caller's, not the repository's.
absolute() { case $1 in /*) printf '%s' "$1" ;; *) printf '%s' "$caller/$1" ;; esac; }
# A JSON string literal of $1.
# The key line of a minisign public-key file ("Ed", key id and key in base64),
# or nothing when the file is not one.
key_line() {
  local line
  line=$(grep -v '^untrusted comment: ' "$1" 2>/dev/null | head -n2)
  [[ $line =~ ^RW[A-Za-z0-9+/]{54}$ ]] && printf '%s' "$line"
}
# The key id (as minisign writes it) in the base64 line of a public key or a
# signature on standard input: its bytes 2 to 9, in reverse order.
line_key_id() { od -An -tx1 -j2 -N8 < <(base64 -d 2>/dev/null) | tr -d ' \n' | tr a-f A-F | rev | sed 's/\(.\)\(.\)/\2\1/g'; }
# The key id of a minisign public-key file.
key_id() { key_line "$1" | line_key_id; }
json_string() {
  local s=$1
  s=${s//\\/\\\\}; s=${s//\"/\\\"}; s=${s//$'\n'/\\n}; s=${s//$'\r'/\\r}; s=${s//$'\t'/\\t}
  printf '"%s"' "$s"
}

key="" notes="" exe="$BUILD_DIR/src/shell/dayweaver" version="" base_url="" out="dist-release" publish="" new_pubkey=""
while [ $# -gt 0 ]; do
  case $1 in
    --key) key=$(absolute "${2:?}"); shift 2 ;;
    --notes) notes=${2?}; shift 2 ;;
    --notes-file) notes=$(cat "$(absolute "${2:?}")"); shift 2 ;;
    --exe) exe=$(absolute "${2:?}"); shift 2 ;;
    --version) version=${2:?}; shift 2 ;;
    --base-url) base_url=${2:?}; shift 2 ;;
    --out) out=$(absolute "${2:?}"); shift 2 ;;
    --publish) publish=$(absolute "${2:?}"); shift 2 ;;
    --new-pubkey) new_pubkey=$(absolute "${2:?}"); shift 2 ;;
    -h|--help) sed -n '2,35p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) die "unknown argument $1" ;;
  esac
done

command -v minisign >/dev/null || die "minisign is not installed (scripts/install-deps.sh installs it)"
[ -n "$key" ] && [ -f "$key" ] || die "--key needs the minisign secret key file"
[ -z "$new_pubkey" ] || [ -n "$(key_line "$new_pubkey")" ] ||
  die "--new-pubkey $new_pubkey is not a minisign public-key file (the .pub file of minisign -G)"
if [ ! -x "$exe" ]; then
  [ "$exe" = "$BUILD_DIR/src/shell/dayweaver" ] &&
    die "no program at $exe: build the release first (BUILD_DIR=$BUILD_DIR scripts/build.sh, see README)"
  die "no program at $exe"
fi

# Everything is made in a staging folder and moved to its place only once the
# whole release is signed; on any failure the trap removes what this run put
# in place, so no unsigned or half-published release is left behind.
stage=$(mktemp -d)
placed=()
finished=""
cleanup() {
  if [ -z "$finished" ] && [ ${#placed[@]} -gt 0 ]; then rm -f -- "${placed[@]}"; fi
  rm -rf "$stage"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
place() {  # place FILE DIR — copies FILE into DIR, appearing there in one rename
  local to=$2/$(basename "$1") part=$2/.$(basename "$1").new
  placed+=("$part")
  cp -- "$1" "$part"
  mv -f -- "$part" "$to"
  placed+=("$to")
}

mkdir -p "$stage/tree/bin" "$stage/home" "$stage/out" "$out"
[ -z "$publish" ] || mkdir -p "$publish/releases"
# Debugging symbols stay with the build; the release carries the program alone.
install -m 0755 --strip "$exe" "$stage/tree/bin/dayweaver"
program="$stage/tree/bin/dayweaver"

# ask FLAG FILE — the program's answer to FLAG in FILE, its exit status as
# the function's. It is asked without a display, a session bus or the user's
# home, so a program that does not know the flag fails instead of starting;
# its answer may not pass 512 KiB.
ask() {
  (cd "$stage" && ulimit -f 1024 && exec env -i PATH=/usr/bin:/bin HOME="$stage/home" \
    XDG_DATA_HOME="$stage/home/data" XDG_CONFIG_HOME="$stage/home/config" XDG_CACHE_HOME="$stage/home/cache" \
    timeout 30 "$program" "$1" </dev/null >"$2" 2>/dev/null)
}

# The program itself says which release it is, and the answer counts only
# with exit status 0: the updater of every installed copy asks the same and
# refuses a program whose --version fails.
status=0
ask --version "$stage/version.out" || status=$?
answer=$(head -n1 "$stage/version.out")
[[ $answer =~ ^[0-9]+\.[0-9]+\.[0-9]+(-[0-9A-Za-z.-]+)?(\+[0-9A-Za-z.-]+)?$ ]] ||
  die "$exe does not answer --version with a version (it answered \"${answer:0:100}\"): it is not a release build of this program, or it does not run here"
[ "$status" -eq 0 ] ||
  die "$exe answers --version with $answer but ends with exit status $status: every installed copy would refuse the release"
if [ -n "$version" ]; then
  [ "$version" = "$answer" ] || die "$exe is version $answer, not $version"
elif [ "$exe" = "$BUILD_DIR/src/shell/dayweaver" ]; then
  configured=$(cache_value DAYWEAVER_APP_VERSION)
  [ -z "$configured" ] || [ "$configured" = "$answer" ] ||
    die "$exe is version $answer, but $BUILD_DIR is configured for $configured: build it again"
fi
version=$answer

# The key the program trusts, so that no release leaves its users unable to
# install the next one.
status=0
ask --update-key "$stage/update-key.out" || status=$?
trusted=$stage/trusted.pub
if [ "$status" -ne 0 ] || ! base64 -d <"$stage/update-key.out" >"$trusted" 2>/dev/null || [ -z "$(key_line "$trusted")" ]; then
  die "$exe trusts no release key (its --update-key names none): it was built without DAYWEAVER_UPDATE_PUBKEY_FILE, so it carries the placeholder key of a development build, and a copy that installed it could install no later release. Build it with the release key (see README)."
fi
if [ -n "$new_pubkey" ] && [ "$(key_line "$trusted")" != "$(key_line "$new_pubkey")" ]; then
  die "$exe trusts the key $(key_id "$trusted"), not the new key $(key_id "$new_pubkey") of --new-pubkey $new_pubkey"
fi

# The platform is the program's own (its ELF machine), not this machine's.
machine=$(od -An -tu2 -j18 -N2 "$program" | tr -d ' ')
[ "$(od -An -c -N4 "$program" | tr -d ' ')" = '177ELF' ] || die "$exe is not an ELF program"
case $machine in
  62) platform=linux-x86_64 ;;
  183) platform=linux-aarch64 ;;
  *) die "no platform key for ELF machine $machine" ;;
esac

if [ -z "$base_url" ]; then
  endpoint=$(cache_value DAYWEAVER_UPDATE_ENDPOINT)
  [ -n "$endpoint" ] || endpoint="$(cache_value DAYWEAVER_WEB_SERVICE_URL)/latest.json"
  [ "$endpoint" != /latest.json ] || die "no --base-url and no build configuration in $BUILD_DIR to take it from"
  base_url="${endpoint%/*}/releases"
fi

name="dayweaver-$version-$platform.tar.gz"
printf '%s\n' "$version" >"$stage/tree/VERSION"
tar --create --gzip --sort=name --owner=0 --group=0 --numeric-owner --file "$stage/out/$name" -C "$stage/tree" .
if ! minisign -S -s "$key" -m "$stage/out/$name" -x "$stage/out/$name.minisig" -t "dayweaver $version $platform" >/dev/null; then
  die "signing failed: minisign could not use $key (it asks for the key's password on the terminal; without one, give the password on standard input). Nothing was written."
fi
# A key change is signed with the old key: the installed copies know no other.
# (The secret key file keeps its key id encrypted; the signature names it.)
if [ -n "$new_pubkey" ] && [ "$(sed -n 2p "$stage/out/$name.minisig" | line_key_id)" = "$(key_id "$new_pubkey")" ]; then
  die "$key is the secret half of the new key $(key_id "$new_pubkey") of --new-pubkey: during a key change the release is signed with the key the installed copies trust, and every one of them would refuse a release signed with the new key (\"signature invalid\"). Give the current release key as --key. Nothing was written."
fi
# Unless the key changes on purpose (--new-pubkey), what the release is signed
# with is what the program trusts, so the copies it updates can go on updating.
if [ -z "$new_pubkey" ] && ! minisign -V -q -p "$trusted" -m "$stage/out/$name" -x "$stage/out/$name.minisig" >/dev/null 2>&1; then
  die "$exe trusts the key $(key_id "$trusted"), not the key $key signs with: a copy that installed it would refuse every later release. Build it with the public half of $key (DAYWEAVER_UPDATE_PUBKEY_FILE), or, to change the release key on purpose, name the new public key with --new-pubkey. Nothing was written."
fi
signature=$(base64 -w0 "$stage/out/$name.minisig")
{
  printf '{\n  "version": %s,\n  "notes": %s,\n  "pub_date": %s,\n' "$(json_string "$version")" \
    "$(json_string "$notes")" "$(json_string "$(date -u +%Y-%m-%dT%H:%M:%SZ)")"
  printf '  "platforms": {\n    %s: {\n      "url": %s,\n      "signature": %s\n    }\n  }\n}\n' \
    "$(json_string "$platform")" "$(json_string "$base_url/$name")" "$(json_string "$signature")"
} >"$stage/out/latest.json"

# The manifest goes last: it never names a file that is not there yet.
place "$stage/out/$name" "$out"
place "$stage/out/$name.minisig" "$out"
place "$stage/out/latest.json" "$out"
if [ -n "$publish" ]; then
  place "$stage/out/$name" "$publish/releases"
  place "$stage/out/$name.minisig" "$publish/releases"
  place "$stage/out/latest.json" "$publish/releases"
fi
finished=1
echo "release $version: $out/$name, $out/$name.minisig, $out/latest.json"
[ -z "$publish" ] || echo "published to $publish/releases"
