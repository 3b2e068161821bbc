#!/usr/bin/env bash
# Makes a release of a built application: the installed tree (VERSION,
# bin/dayweaver) as dayweaver-<version>-<platform>.tar.gz, its minisign
# signature and latest.json, the manifest the application's update check reads.
#
#   scripts/release.sh --key KEYFILE [--notes TEXT | --notes-file FILE]
#                      [--exe PATH] [--version VERSION] [--base-url URL]
#                      [--out DIR] [--publish SERVICE_DATA_DIR]
#
# --key       the minisign secret key; its public half must be the one the
#             release was built with (DAYWEAVER_UPDATE_PUBKEY).
# --exe       the program to release (default: build/src/shell/dayweaver, or
#             $BUILD_DIR); --version defaults to the version it was built with.
# --base-url  where the archive will be downloaded from (default: the folder
#             of the build's manifest address, plus /releases).
# --out       where the three files are written (default: dist-release/).
# --publish   also copies them into the "releases" folder of a local service's
#             data folder, the manifest last, so the service offers the release.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}

die() { echo "release.sh: $*" >&2; exit 1; }
cache_value() { grep -E "^$1:[A-Z]+=" "$BUILD_DIR/CMakeCache.txt" 2>/dev/null | head -n1 | cut -d= -f2-; }
# A JSON string literal of $1.
json_string() {
  local s=$1
  s=${s//\\/\\\\}; s=${s//\"/\\\"}; s=${s//$'\n'/\\n}; s=${s//$'\r'/\\r}; s=${s//$'\t'/\\t}
  printf '"%s"' "$s"
}

key="" notes="" exe="$BUILD_DIR/src/shell/dayweaver" version="" base_url="" out="dist-release" publish=""
while [ $# -gt 0 ]; do
  case $1 in
    --key) key=${2:?}; shift 2 ;;
    --notes) notes=${2?}; shift 2 ;;
    --notes-file) notes=$(cat "${2:?}"); shift 2 ;;
    --exe) exe=${2:?}; shift 2 ;;
    --version) version=${2:?}; shift 2 ;;
    --base-url) base_url=${2:?}; shift 2 ;;
    --out) out=${2:?}; shift 2 ;;
    --publish) publish=${2:?}; shift 2 ;;
    -h|--help) sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) die "unknown argument $1" ;;
  esac
done

command -v minisign >/dev/null || die "minisign is not installed (scripts/install-deps.sh installs it)"
[ -n "$key" ] && [ -f "$key" ] || die "--key needs the minisign secret key file"
[ -x "$exe" ] || die "no program at $exe: build it first"
built=$(cache_value DAYWEAVER_APP_VERSION)
version=${version:-$built}
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+(-[0-9A-Za-z.-]+)?(\+[0-9A-Za-z.-]+)?$ ]] || die "\"$version\" is not a semantic version"
if [ -n "$built" ] && [ "$built" != "$version" ] && [ "$exe" = "$BUILD_DIR/src/shell/dayweaver" ]; then
  die "$exe was built as $built, not $version"
fi
if [ -z "$base_url" ]; then
  endpoint=$(cache_value DAYWEAVER_UPDATE_ENDPOINT)
  [ -n "$endpoint" ] || endpoint="$(cache_value DAYWEAVER_WEB_SERVICE_URL)/latest.json"
  base_url="${endpoint%/*}/releases"
fi
case $(uname -m) in
  x86_64) platform=linux-x86_64 ;;
  aarch64) platform=linux-aarch64 ;;
  *) die "no platform key for $(uname -m)" ;;
esac

name="dayweaver-$version-$platform.tar.gz"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/tree/bin" "$out"
# Debugging symbols stay with the build; the release carries the program alone.
install -m 0755 --strip "$exe" "$stage/tree/bin/dayweaver"
printf '%s\n' "$version" >"$stage/tree/VERSION"
tar --create --gzip --sort=name --owner=0 --group=0 --numeric-owner --file "$out/$name" -C "$stage/tree" .
rm -f "$out/$name.minisig"
minisign -S -s "$key" -m "$out/$name" -x "$out/$name.minisig" -t "dayweaver $version $platform" >/dev/null
signature=$(base64 -w0 "$out/$name.minisig")
{
  printf '{\n  "version": %s,\n  "notes": %s,\n  "pub_date": %s,\n' "$(json_string "$version")" \
    "$(json_string "$notes")" "$(json_string "$(date -u +%Y-%m-%dT%H:%M:%SZ)")"
  printf '  "platforms": {\n    %s: {\n      "url": %s,\n      "signature": %s\n    }\n  }\n}\n' \
    "$(json_string "$platform")" "$(json_string "$base_url/$name")" "$(json_string "$signature")"
} >"$out/latest.json"
echo "release $version: $out/$name, $out/$name.minisig, $out/latest.json"

if [ -n "$publish" ]; then
  mkdir -p "$publish/releases"
  cp "$out/$name" "$out/$name.minisig" "$publish/releases/"
  # The manifest goes last and in one rename: it never names a missing file.
  cp "$out/latest.json" "$publish/releases/.latest.json.new"
  mv -f "$publish/releases/.latest.json.new" "$publish/releases/latest.json"
  echo "published to $publish/releases"
fi
