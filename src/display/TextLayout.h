#pragma once

// The order in which the characters of a text are shown, by the Unicode bidirectional algorithm
// (FriBidi): right-to-left letters right to left, numbers and left-to-right words inside them in
// their own order, brackets mirrored; Arabic letters in their joined presentation forms.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class TextDirection : uint8_t { LeftToRight, RightToLeft };

// The direction of a paragraph from its first strong letter (a Hebrew or Arabic letter makes it
// right to left, any other letter left to right), not counting what lies between an isolate
// initiator and its closing mark; left to right when it has no strong letter.
TextDirection firstStrongDirection(std::string_view text);

// Whether a character changes anything when the text is put in display order with a
// left-to-right base: a right-to-left letter, an Arabic number, an explicit direction mark or
// isolate, or a byte-order mark (which is not shown).
bool asksForReordering(uint32_t character);

// What display order may make of one character, for bounds of a text's width that hold however
// its characters come to be ordered.
struct CharacterInOrder {
    uint32_t mirrored;  // the character it becomes where it runs right to left (itself if none)
    bool removed;       // only steers the order and is not shown (an embedding, an isolate)
    bool joins;         // may take another form beside its neighbours (Arabic joining)
};
CharacterInOrder characterInOrder(uint32_t character);

// Puts texts in display order. Keeps its working buffers between calls.
class TextLayout {
public:
    // The text as it is shown from left to right, in UTF-8, in a paragraph of the given base
    // direction: reordered, brackets mirrored where they run right to left, Arabic letters in
    // their joined forms (lam-alef as one ligature), and without the marks that only steer the
    // order (explicit embeddings and isolates, byte-order marks).
    void displayOrder(std::string_view text, TextDirection base, std::string& shown);

private:
    std::vector<uint32_t> m_characters;
    std::vector<uint32_t> m_types;
    std::vector<uint32_t> m_brackets;
    std::vector<int8_t> m_levels;
    std::vector<uint8_t> m_joining;
    std::vector<int> m_map;
};
