#!/usr/bin/env bash
# Checks that the dependencies between the source files run one way, from the #include lines:
#   - no file under src/ outside src/shell/ includes a header of src/shell/ (the shell is the top:
#     it builds the global objects and joins the subsystems; they do not reach up to it);
#   - the headers of src/core/ include no header of the program (they are below everything);
#   - no two source files include each other's header (x.h counts as the header of x.cpp), which
#     would make them call each other.
# Prints every offending include and exits with 1 when there is one.
#
#   bash tools/check_layers.sh
set -euo pipefail
cd "$(dirname "$0")/../src"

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

while IFS= read -r file; do
    while IFS= read -r header; do
        if [[ $file != shell/* && $header == shell/* ]]; then
            fail "$file includes $header"
        fi
        if [[ $file == core/* && -e $header ]]; then
            fail "$file includes $header"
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
