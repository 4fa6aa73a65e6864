# SPDX-License-Identifier: Apache-2.0
# shellcheck shell=bash
# Sourced by the scripts that fetch Debian source packages: the mirror comes from the
# machine's own package configuration, so that a proxy, a local cache or an offline mirror
# serves them too, and the system's sources are not touched.
#
#   debian_sources_private ROOT DIR
#
# reads the package sources under ROOT (/ for the machine; a test points it at a sample
# folder): the first enabled deb entry of ROOT/etc/apt/sources.list.d/*.sources, else the
# first deb line of ROOT/etc/apt/sources.list, else of ROOT/etc/apt/sources.list.d/*.list.
# Writes its deb-src twin, in the style it was found in, to DIR/sources.list or
# DIR/sources.list.d/source.sources (the other stays empty), makes DIR/lists/partial for
# apt's indexes and prints the entry. Fails, naming what it read, when there is no deb entry.
# The private list in use:
#   apt-get -o Dir::Etc::SourceList=DIR/sources.list -o Dir::Etc::SourceParts=DIR/sources.list.d \
#           -o Dir::State::Lists=DIR/lists ...

debian_sources_private() {
    local root=${1%/} dir=$2
    local apt=$root/etc/apt
    mkdir -p "$dir/sources.list.d" "$dir/lists/partial"
    : >"$dir/sources.list"
    rm -f "$dir/sources.list.d/source.sources"

    local file stanza
    local -a files=()
    local had_nullglob=0
    shopt -q nullglob && had_nullglob=1
    shopt -s nullglob
    files=("$apt"/sources.list.d/*.sources)
    ((had_nullglob)) || shopt -u nullglob
    for file in "${files[@]}"; do
        [[ -f $file && -r $file ]] || continue
        # Paragraph by paragraph: comments dropped, continuation lines (a key block under
        # Signed-By) kept with their field, Types set to deb-src alone.
        stanza=$(awk '
            BEGIN { RS = ""; FS = "\n" }
            {
                out = ""; deb = 0; enabled = 1; uris = 0
                for (i = 1; i <= NF; i++) {
                    line = $i
                    if (line ~ /^[ \t]*#/) continue
                    sub(/\r$/, "", line)
                    if (tolower(line) ~ /^types:/) {
                        deb = (" " substr(line, 7) " ") ~ /[ \t]deb[ \t]/
                        line = "Types: deb-src"
                    } else if (tolower(line) ~ /^enabled:/) {
                        enabled = tolower(line) !~ /^enabled:[ \t]*no[ \t]*$/
                    } else if (tolower(line) ~ /^uris:[ \t]*[^ \t]/) {
                        uris = 1
                    }
                    out = out line "\n"
                }
                if (deb && enabled && uris) { printf "%s", out; exit }
            }' "$file")
        if [[ -n $stanza ]]; then
            printf '%s\n' "$stanza" >"$dir/sources.list.d/source.sources"
            echo "Debian sources (from $file):"
            printf '%s\n' "$stanza" | grep -iE '^(types|uris|suites|components):'
            return 0
        fi
    done

    local line
    files=("$apt/sources.list")
    shopt -s nullglob
    files+=("$apt"/sources.list.d/*.list)
    ((had_nullglob)) || shopt -u nullglob
    for file in "${files[@]}"; do
        [[ -f $file && -r $file ]] || continue
        line=$(sed -n 's/\r$//; s/^[[:space:]]*deb[[:space:]]\{1,\}\([^#]*[^#[:space:]]\).*$/deb-src \1/p' "$file" | head -n 1)
        if [[ -n $line ]]; then
            printf '%s\n' "$line" >"$dir/sources.list"
            echo "Debian sources (from $file): $line"
            return 0
        fi
    done

    echo "no Debian package source found: no enabled deb entry in $apt/sources.list.d/*.sources," \
         "$apt/sources.list or $apt/sources.list.d/*.list" >&2
    return 1
}
