#!/usr/bin/env bash
# Checks that the dependencies between the source files run one way, from the #include lines.
# The folders of src/ stand in levels, from the top:
#
#   shell                               main, the main loop, the main menu
#   reading  browser  editor  audio     the screens
#   display  input  settings            the services
#   platform                            what every level needs and nothing of the program
#   core                                the declarations of the five objects
#
# and it checks that
#   - no file includes a header of a folder on a higher level;
#   - a file includes a header of another folder on its own level only where the pair is one of
#     those listed in SameLevel below (the reading view starts the music player, the player lists
#     its music and the editor's file pickers list files through the browser, the settings fill
#     the display and the input, the scrolling list that the browser, the editor and the player
#     share asks the input for its movement keys);
#   - the headers of src/core/ include no header of the program, and src/platform/ includes only
#     its own;
#   - every folder of src/ has its level here, so that a new one is placed before it is used;
#   - no two source files include each other's header (x.h counts as the header of x.cpp), which
#     would make them call each other.
# Prints every offending include and exits with 1 when there is one.
#
#   bash tools/check_layers.sh
set -euo pipefail
cd "$(dirname "$0")/../src"

declare -A Level=(
    [shell]=4
    [reading]=3 [browser]=3 [editor]=3 [audio]=3
    [display]=2 [input]=2 [settings]=2
    [platform]=1
    [core]=0
)

# "folder>folder" for every include allowed between two folders of one level.
SameLevel=" reading>audio audio>browser editor>browser settings>display settings>input display>input "

status=0
fail()
{
    echo "check_layers: $*" >&2
    status=1
}

# The program's own includes of one file, one path below src/ a line.
includes()
{
    sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$1"
}

for folder in */; do
    folder=${folder%/}
    [[ -n ${Level[$folder]:-} ]] || fail "src/$folder has no level in tools/check_layers.sh"
done

while IFS= read -r file; do
    from=${file%%/*}
    while IFS= read -r header; do
        # Includes of the tests' or the system's headers, which lie outside src/, are no concern.
        [[ -e $header ]] || continue
        to=${header%%/*}
        if [[ $from == core || ($from == platform && $to != platform) ]]; then
            fail "$file includes $header"
        elif [[ $from != "$to" && -n ${Level[$from]:-} && -n ${Level[$to]:-} ]]; then
            if ((Level[$to] > Level[$from])); then
                fail "$file includes $header, a level above it"
            elif ((Level[$to] == Level[$from])) && [[ $SameLevel != *" $from>$to "* ]]; then
                fail "$file includes $header, of its own level, which $from may not include"
            fi
        fi
        # The other file of the pair: x.cpp includes y.h and y.cpp includes x.h.
        if [[ $file == *.cpp && $header == *.h && ${header%.h} != "${file%.cpp}" ]]; then
            other=${header%.h}.cpp
            if [[ $file < $other && -e $other ]] && includes "$other" | grep -qxF "${file%.cpp}.h"; then
                fail "$file and $other include each other's header"
            fi
        fi
    done < <(includes "$file")
done < <(find . -name '*.cpp' -o -name '*.h' | sed 's|^\./||' | sort)

exit $status
