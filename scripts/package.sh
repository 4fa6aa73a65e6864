#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the Debian package vyrntool_VERSION_ARCH.deb into build/ (the build runs the tests
# that need no window first) and checks it with lintian (no error, no warning that is not
# overridden with its reason). VERSION is the top entry's of debian/changelog.
#   --install-check  then also installs it with apt, removes it with apt purge and makes sure
#                    nothing it installed is left behind (needs root; changes this machine).
set -euo pipefail
cd "$(dirname "$0")/.."

install_check=false
case "${1:-}" in
    "") ;;
    --install-check) install_check=true ;;
    *) echo "usage: scripts/package.sh [--install-check]" >&2; exit 2 ;;
esac

bash scripts/setup.sh --test

version=$(dpkg-parsechangelog -S Version)
arch=$(dpkg --print-architecture)
deb=build/vyrntool_${version}_${arch}.deb

# Built from a copy of the sources so that debhelper's files stay out of the tree.
work=build/package
rm -rf "$work"
mkdir -p "$work/vyrntool-$version"
git ls-files -z --cached --others --exclude-standard \
    | while IFS= read -r -d '' f; do [[ -e "$f" ]] && printf '%s\0' "$f"; done \
    | xargs -0 cp --parents -t "$work/vyrntool-$version"
(cd "$work/vyrntool-$version" \
    && DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -b -us -uc)
mv "$work/vyrntool_${version}_${arch}.deb" "$deb"
echo "== built $deb"

echo "== lintian"
lintian --fail-on error,warning --display-info "$deb"
echo "lintian: no error, no warning"

$install_check || exit 0

echo "== install, then purge"
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq "./$deb"
listed=$(mktemp)
trap 'rm -f "$listed"' EXIT
dpkg-query -L vyrntool >"$listed"
installed=$(vyrnctl --version)
[[ "$installed" == "vyrnctl $version" ]] || { echo "installed vyrnctl says '$installed'" >&2; exit 1; }
for doc in README.md.gz main-window.png copyright changelog.gz; do
    [[ -f /usr/share/doc/vyrntool/$doc ]] || { echo "no /usr/share/doc/vyrntool/$doc" >&2; exit 1; }
done
if readelf -d /usr/bin/vyrntool /usr/bin/vyrnctl /usr/bin/vyrnsim | grep -E '\((RUNPATH|RPATH)\)'; then
    echo "an installed program carries a RUNPATH" >&2
    exit 1
fi
apt-get purge -y -qq vyrntool

left=0
while IFS= read -r path; do
    [[ "$path" == "/." || ! -e "$path" ]] && continue
    # A folder may stay when another package owns it too.
    if [[ -d "$path" ]] && dpkg-query -S "$path" >/dev/null 2>&1; then
        continue
    fi
    echo "left behind: $path" >&2
    left=1
done <"$listed"
[[ $left -eq 0 ]] || exit 1
echo "install and purge: nothing left behind"
