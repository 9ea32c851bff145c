/*
 * Turns UTF-8 text in written order into UTF-8 in display order, and answers smaller questions
 * about direction and single characters from the same FriBidi tables. displayOrder decodes the
 * text, finds embedding levels, joins and shapes the letters, then reorders them and encodes the
 * result. The steps share parallel buffers with one element per character, so they must run in
 * that order on buffers of equal length.
 */
#include "display/TextLayout.h"

#include "platform/Utf8.h"

#include <fribidi.h>

#include <type_traits>

// The header declares the buffers with standard types, and their data pointers go to FriBidi
// without a cast.
static_assert(std::is_same_v<FriBidiChar, uint32_t> && std::is_same_v<FriBidiCharType, uint32_t>
        && std::is_same_v<FriBidiBracketType, uint32_t> && std::is_same_v<FriBidiLevel, int8_t>
        && std::is_same_v<FriBidiArabicProp, uint8_t> && std::is_same_v<FriBidiStrIndex, int>,
    "the working buffers are handed to FriBidi as they are");

namespace {

// Explicit embeddings and overrides, their end, and the isolates: they steer the order and are
// not shown.
bool steersOnly(FriBidiCharType type) { return FRIBIDI_IS_EXPLICIT(type) || FRIBIDI_IS_ISOLATE(type); }

constexpr uint32_t ByteOrderMark = 0xFEFF;
constexpr uint32_t SwappedByteOrderMark = 0xFFFE;

}

bool asksForReordering(uint32_t character)
{
    // ASCII holds no right-to-left letter and no steering mark, so it needs no table lookup.
    if (character < 0x80)
        return false;
    if (character == ByteOrderMark || character == SwappedByteOrderMark)
        return true;
    const FriBidiCharType type = fribidi_get_bidi_type(character);
    return FRIBIDI_IS_RTL(type) || type == FRIBIDI_TYPE_AN || steersOnly(type);
}

CharacterInOrder characterInOrder(uint32_t character)
{
    CharacterInOrder result { character, false, false };
    // Of the ASCII characters only these brackets have a mirror image, so the others keep the
    // defaults.
    if (character < 0x80 && character != '(' && character != ')' && character != '<' && character != '>'
        && character != '[' && character != ']' && character != '{' && character != '}')
        return result;
    FriBidiChar mirrored = 0;
    if (fribidi_get_mirror_char(character, &mirrored))
        result.mirrored = mirrored;
    // The swapped mark is not counted as removed, because displayOrder shows it as a replacement
    // character.
    result.removed = character == ByteOrderMark || steersOnly(fribidi_get_bidi_type(character));
    const FriBidiJoiningType joining = fribidi_get_joining_type(character);
    // Non-joining letters (U) and transparent marks (T) have no joined form of their own.
    result.joins = !FRIBIDI_IS_JOINING_TYPE_U(joining) && !FRIBIDI_IS_JOINING_TYPE_T(joining);
    return result;
}

TextDirection firstStrongDirection(std::string_view text)
{
    int isolates = 0;
    for (size_t i = 0; i < text.size();) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            // Setting bit 0x20 folds capitals onto small letters: 'A' gives 0 and 'Z' 25, while
            // '[' gives 26 and fails. Anything below 'a' wraps round to a huge unsigned number and
            // fails too.
            if (isolates == 0 && ((byte | 0x20u) - 'a') < 26u)
                return TextDirection::LeftToRight;
            ++i;
            continue;
        }
        size_t length = 1;
        const uint32_t character = decodeCharacter(text, i, length);
        i += length;
        const FriBidiCharType type = fribidi_get_bidi_type(character);
        if (FRIBIDI_IS_ISOLATE(type)) {
            if (type == FRIBIDI_TYPE_PDI) {
                // A closing mark without an opener is ignored, so the depth never goes negative.
                if (isolates > 0)
                    --isolates;
            } else {
                ++isolates;
            }
        } else if (isolates == 0 && FRIBIDI_IS_LETTER(type) && FRIBIDI_IS_STRONG(type)) {
            return FRIBIDI_IS_RTL(type) ? TextDirection::RightToLeft : TextDirection::LeftToRight;
        }
    }
    return TextDirection::LeftToRight;
}

// The text must not be a view into shown, which is cleared before the text is read.
void TextLayout::displayOrder(std::string_view text, TextDirection base, std::string& shown)
{
    shown.clear();
    m_characters.clear();
    for (size_t i = 0; i < text.size();) {
        size_t length = 1;
        m_characters.push_back(decodeCharacter(text, i, length));
        i += length;
    }
    const int count = static_cast<int>(m_characters.size());
    if (count == 0)
        return;
    m_types.resize(m_characters.size());
    m_brackets.resize(m_characters.size());
    m_levels.resize(m_characters.size());
    m_joining.resize(m_characters.size());
    m_map.resize(m_characters.size());

    FriBidiChar* characters = m_characters.data();
    FriBidiCharType* types = m_types.data();
    fribidi_get_bidi_types(characters, count, types);
    fribidi_get_bracket_types(characters, count, types, m_brackets.data());
    FriBidiParType direction = base == TextDirection::RightToLeft ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    // The result is the highest level plus one: 1 for purely left-to-right text, 0 on failure.
    const FriBidiLevel deepest = fribidi_get_par_embedding_levels_ex(types, m_brackets.data(), count, &direction,
        m_levels.data());
    if (deepest > 0) {
        // Joining and shaping work on the text in its written order, with the levels found.
        fribidi_get_joining_types(characters, count, m_joining.data());
        // This turns the joining types into letter forms in place, which the shaping call then
        // reads, so the two cannot change places.
        fribidi_join_arabic(types, count, m_levels.data(), m_joining.data());
        fribidi_shape(FRIBIDI_FLAG_SHAPE_MIRRORING | FRIBIDI_FLAG_SHAPE_ARAB_PRES | FRIBIDI_FLAG_SHAPE_ARAB_LIGA,
            m_levels.data(), count, m_joining.data(), characters);
        // The map starts as the identity and is reordered along with the characters, so that
        // afterwards it gives the written position of each shown one.
        for (int i = 0; i < count; ++i)
            m_map[static_cast<size_t>(i)] = i;
        // Marks that sit on a letter stay after it, so that they are drawn over it.
        if (fribidi_reorder_line(FRIBIDI_FLAG_REORDER_NSM, types, count, 0, direction, m_levels.data(), characters,
                m_map.data())
            == 0) {
            for (int i = 0; i < count; ++i)
                m_map[static_cast<size_t>(i)] = i;
        }
    } else {
        // FriBidi could not take the text (it runs out of memory): it is shown as written.
        for (int i = 0; i < count; ++i)
            m_map[static_cast<size_t>(i)] = i;
    }
    // This is a first guess, not a limit: an Arabic letter of two bytes can become a presentation
    // form of three.
    shown.reserve(text.size());
    for (int visual = 0; visual < count; ++visual) {
        // The characters now stand in display order but the types still in written order, hence
        // the lookup through the map. For two Hebrew letters the map is 1, 0, so the first one
        // shown takes its type from position 1.
        const uint32_t character = characters[visual];
        // A lam-alef ligature leaves a byte-order mark where its alef was.
        if (character == ByteOrderMark || steersOnly(types[m_map[static_cast<size_t>(visual)]]))
            continue;
        appendUtf8(shown, character == SwappedByteOrderMark ? ReplacementCharacter : character);
    }
}
