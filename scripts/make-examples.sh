#!/usr/bin/env bash
# Assembles the Notekeeper sample application in its two shapes, ready for Hoist1:
#   <out>/notekeeper       loose files beside setup.ini
#   <out>/notekeeper-cab   the files in one MSZIP cabinet beside setup.ini
# Usage: scripts/make-examples.sh [out-folder]   (default: build/examples)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$here/build/examples}"
src="$here/examples/notekeeper"
font=""
for f in /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf $(fc-list --format '%{file}\n' 2>/dev/null | grep -i '\.ttf$' | head -1); do
    if [ -f "$f" ]; then font="$f"; break; fi
done
if [ -z "$font" ]; then
    echo "make-examples: no TrueType font found (install fonts-dejavu-core)" >&2
    exit 1
fi

stage() { # folder
    rm -rf "$1"
    mkdir -p "$1"
    cp "$src/files/bin/notekeeper" "$src/files/notekeeper.conf" "$src/files/readme.txt" \
       "$src/files/license.txt" "$src/files/welcome.nkp" "$1/"
    cp "$font" "$1/NotekeeperSans.ttf"
}

make_script() { # template-substitutions... > setup.ini
    sed -e "s|@CABINET@|$1|" -e "s|@ENCRYPT@|$2|" -e "s|@SOURCE@|$3|" -e "s|@SOURCE_BIN@|$3|" \
        -e 's|@NL@|\n|g' -e '/^$/d' "$src/setup.ini.in" | sed 's/$/\r/'
}

loose="$out/notekeeper"
stage "$loose"
make_script "Cabinet=no" "no" 'source=$installdir$' > "$loose/setup.ini"

cab="$out/notekeeper-cab"
stage "$cab"
(cd "$cab" && gcab -c -z notekeeper.cab notekeeper notekeeper.conf readme.txt license.txt \
     welcome.nkp NotekeeperSans.ttf >/dev/null)
(cd "$cab" && rm -f notekeeper notekeeper.conf welcome.nkp NotekeeperSans.ttf)
make_script "Cabinet=yes@NL@CabFile=notekeeper.cab" "no" "" > "$cab/setup.ini"

echo "Notekeeper samples: $loose and $cab"
