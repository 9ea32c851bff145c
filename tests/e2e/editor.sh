# The settings editor in a real window: from the reading view open the main menu, choose
# "Configure", set Rotate to 90 and JustifyText to yes, leave the editor, and the page is shown
# turned and justified at once, exactly as a fresh start on the rewritten lumora.cfg shows it;
# lumora.cfg holds the new values and every other line byte for byte. Then choose the shipped
# German language file through the language picker, and the main menu is drawn in German.

source "$(dirname "$0")/lib.sh"
e2e_init "$@"

# A book of long paragraphs, so that justified rows look different from ragged ones.
mkdir -p "$E2E_WORK/library"
for i in $(seq 1 40); do
    printf 'Paragraph %d: the quick brown fox jumps over the lazy dog while a patient reader turns the pages of a long and winding story, one row after another, until the end.\n' "$i"
done >"$E2E_WORK/library/book.txt"

e2e_start_xvfb
e2e_make_workdir CurrentFile=library/book.txt
cp -r "$E2E_SOURCE/runtime/languages" "$E2E_WORK/languages"
# The settings this test changes go first (the order of the lines is free), so that reaching them
# in the editor's list takes few presses.
CHANGED='^(Rotate|JustifyText|Language)='
{ grep -E "$CHANGED" "$E2E_WORK/lumora.cfg"; grep -vE "$CHANGED" "$E2E_WORK/lumora.cfg"; } >"$E2E_WORK/reordered.cfg"
mv "$E2E_WORK/reordered.cfg" "$E2E_WORK/lumora.cfg"
# Lines the editor does not list must come back exactly as they were, carriage return included.
printf '# notes kept by hand\r\n' >>"$E2E_WORK/lumora.cfg"
cp "$E2E_WORK/lumora.cfg" "$E2E_WORK/original.cfg"

# Keys with the shipped bindings: LineDown = Right, Select = Alt_L, Exit = Return, Menu = Escape.
DOWN=Right
SELECT=$E2E_KEY_B
EXIT=$E2E_KEY_START
MENU=$E2E_KEY_SELECT

# The row of a setting in the editor's list: its place among the listed lines of the file.
setting_row()
{
    grep -v -e '^#' -e '^CurrentFile' "$E2E_WORK/original.cfg" | grep '=' | grep -n "^$1=" | cut -d: -f1 | awk '{ print $1 - 1 }'
}

# Taps DOWN n times.
down_times()
{
    local n=$1
    while [ "$n" -gt 0 ]; do
        e2e_step "$DOWN"
        n=$((n - 1))
    done
}

# From the reading view: the main menu, then "Configure"; waits for the editor's list.
open_editor()
{
    e2e_screenshot "$E2E_WORK/before-menu.png"
    e2e_tap "$MENU"
    e2e_wait_change "$E2E_WORK/before-menu.png" "$E2E_WORK/menu-open.png" || e2e_fail "the main menu did not open"
    e2e_step "$DOWN" "$SELECT"
    e2e_wait_change "$E2E_WORK/menu-open.png" "$E2E_WORK/editor-open.png" || e2e_fail "the editor did not open"
    e2e_wait_still "$E2E_WORK/editor-open.png" || e2e_fail "the editor did not settle"
}

# Leaves the editor and waits for the reading view to come back and settle in $1.
leave_editor()
{
    e2e_screenshot "$E2E_WORK/editor-last.png"
    e2e_tap "$EXIT"
    e2e_wait_change "$E2E_WORK/editor-last.png" "$1" || e2e_fail "leaving the editor changed nothing"
    e2e_wait_still "$1" || e2e_fail "the page after the editor did not settle"
}

ROTATE_ROW=$(setting_row Rotate)
JUSTIFY_ROW=$(setting_row JustifyText)
LANGUAGE_ROW=$(setting_row Language)
[ -n "$ROTATE_ROW" ] && [ -n "$JUSTIFY_ROW" ] && [ -n "$LANGUAGE_ROW" ] || e2e_fail "the shipped lumora.cfg lacks a setting"

e2e_start_lumora
e2e_wait_window
e2e_wait_frame "$E2E_WORK/plain.png"
e2e_wait_still "$E2E_WORK/plain.png" || e2e_fail "the first page did not settle"

open_editor
down_times "$ROTATE_ROW"
e2e_step "$SELECT" "$DOWN" "$SELECT"                          # rotation page: +90, accept
down_times $((JUSTIFY_ROW - ROTATE_ROW))
e2e_step "$SELECT" Right "$SELECT"                            # two-option page: "Yes", accept
leave_editor "$E2E_WORK/edited.png"

# The file: the two new values, every other line byte for byte.
sed -e 's/^Rotate=0$/Rotate=90/' -e 's/^JustifyText=0$/JustifyText=1/' "$E2E_WORK/original.cfg" >"$E2E_WORK/expected.cfg"
cmp -s "$E2E_WORK/expected.cfg" "$E2E_WORK/lumora.cfg" || {
    diff "$E2E_WORK/expected.cfg" "$E2E_WORK/lumora.cfg" >&2
    e2e_fail "lumora.cfg is not the original with Rotate=90 and JustifyText=1"
}
e2e_same_region "$E2E_WORK/plain.png" "$E2E_WORK/edited.png" && e2e_fail "the page looks as before the edit"

# A fresh start on the rewritten file shows the very same picture: the edit took effect at once.
e2e_kill
e2e_start_lumora
e2e_wait_window
e2e_wait_frame "$E2E_WORK/restarted.png"
e2e_wait_still "$E2E_WORK/restarted.png" || e2e_fail "the restarted page did not settle"
e2e_same_region "$E2E_WORK/edited.png" "$E2E_WORK/restarted.png" || e2e_fail "the edited page differs from a fresh start on the new lumora.cfg"
e2e_kill

# Rotation and justification both show: the same page turned but not justified looks different.
cp "$E2E_WORK/lumora.cfg" "$E2E_WORK/edited.cfg"
e2e_config_set "$E2E_WORK/lumora.cfg" JustifyText 0
e2e_start_lumora
e2e_wait_window
e2e_wait_frame "$E2E_WORK/ragged.png"
e2e_wait_still "$E2E_WORK/ragged.png" || e2e_fail "the ragged page did not settle"
e2e_same_region "$E2E_WORK/edited.png" "$E2E_WORK/ragged.png" && e2e_fail "justification made no difference"
e2e_kill
cp "$E2E_WORK/edited.cfg" "$E2E_WORK/lumora.cfg"

# The language picker: "Language", then the "languages" folder and "de.lng" in it.
e2e_start_lumora
e2e_wait_window
e2e_wait_frame "$E2E_WORK/page.png"
e2e_wait_still "$E2E_WORK/page.png" || e2e_fail "the page did not settle"
e2e_tap "$MENU"
e2e_wait_change "$E2E_WORK/page.png" "$E2E_WORK/menu-english.png" || e2e_fail "the main menu did not open"
e2e_wait_still "$E2E_WORK/menu-english.png" || e2e_fail "the menu did not settle"
e2e_tap "$EXIT"
e2e_wait_change "$E2E_WORK/menu-english.png" "$E2E_WORK/page-again.png" || e2e_fail "the menu did not close"
e2e_wait_still "$E2E_WORK/page-again.png" || e2e_fail "the page did not settle"

open_editor
down_times "$LANGUAGE_ROW"
e2e_tap "$SELECT"
e2e_wait_change "$E2E_WORK/editor-open.png" "$E2E_WORK/picker.png" || e2e_fail "the language picker did not open"
e2e_wait_still "$E2E_WORK/picker.png" || e2e_fail "the language picker did not settle"
# Listed: "..", "[languages]", "[library]", "<None>"; in languages: "..", "de.lng", "fr.lng", ...
e2e_step "$DOWN" "$SELECT"
e2e_wait_change "$E2E_WORK/picker.png" "$E2E_WORK/languages.png" || e2e_fail "the languages folder did not open"
e2e_wait_still "$E2E_WORK/languages.png" || e2e_fail "the languages folder did not settle"
e2e_step "$DOWN" "$SELECT"
e2e_wait_change "$E2E_WORK/languages.png" "$E2E_WORK/editor-language.png" || e2e_fail "no language was chosen"
leave_editor "$E2E_WORK/page-german.png"
grep -qx 'Language="./languages/de.lng"' "$E2E_WORK/lumora.cfg" || e2e_fail "lumora.cfg does not name the German file"

e2e_tap "$MENU"
e2e_wait_change "$E2E_WORK/page-german.png" "$E2E_WORK/menu-german.png" || e2e_fail "the main menu did not open"
e2e_wait_still "$E2E_WORK/menu-german.png" || e2e_fail "the German menu did not settle"
e2e_same_region "$E2E_WORK/menu-english.png" "$E2E_WORK/menu-german.png" && e2e_fail "the menu was not translated"
e2e_kill

# The German menu of a fresh start on the new file looks the same.
e2e_start_lumora
e2e_wait_window
e2e_wait_frame "$E2E_WORK/page-fresh.png"
e2e_wait_still "$E2E_WORK/page-fresh.png" || e2e_fail "the page did not settle"
e2e_tap "$MENU"
e2e_wait_change "$E2E_WORK/page-fresh.png" "$E2E_WORK/menu-fresh.png" || e2e_fail "the main menu did not open"
e2e_wait_still "$E2E_WORK/menu-fresh.png" || e2e_fail "the menu did not settle"
e2e_same_region "$E2E_WORK/menu-german.png" "$E2E_WORK/menu-fresh.png" || e2e_fail "the translated menu differs from a fresh start in German"
e2e_kill

e2e_pass "the editor's changes take effect at once and lumora.cfg keeps every other line"
