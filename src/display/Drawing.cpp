#include "display/Display.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

static Uint32 mapColour(SDL_Surface* surface, const Colour& colour)
{
    return SDL_MapRGB(surface->format, static_cast<Uint8>(colour.red), static_cast<Uint8>(colour.green),
        static_cast<Uint8>(colour.blue));
}

static SDL_Rect rect16(int x, int y, int w, int h)
{
    SDL_Rect rect;
    rect.x = static_cast<Sint16>(x);
    rect.y = static_cast<Sint16>(y);
    rect.w = static_cast<Uint16>(w);
    rect.h = static_cast<Uint16>(h);
    return rect;
}

void Display::clear()
{
    if (!canvas)
        return;
    SDL_FillRect(canvas, nullptr, mapColour(canvas, MainBG));
    if (background) {
        SDL_Rect at = rect16(0, 0, 0, 0);
        SDL_BlitSurface(background, nullptr, canvas, &at);
    }
}

void Display::fillRect(int x, int y, int w, int h, const Colour& colour)
{
    if (!canvas)
        return;
    SDL_Rect rect = rect16(x, y, w, h);
    if (rect.w == 0 || rect.h == 0)
        return;
    SDL_FillRect(canvas, &rect, mapColour(canvas, colour));
}

namespace {

// Writes horizontal runs of one colour straight into the locked canvas, dropping every pixel that
// lies outside it.
struct SpanWriter {
    Uint32* pixels;
    long stride;
    long width;
    long height;
    Uint32 value;

    void fill(long row, long from, long to) const
    {
        if (row < 0 || row >= height)
            return;
        from = std::max(from, 0L);
        to = std::min(to, width - 1);
        if (from > to)
            return;
        std::fill(pixels + row * stride + from, pixels + row * stride + to + 1, value);
    }
};

}

// A filled rectangle with corners rounded by the midpoint circle method.
void Display::fillRoundRect(int x, int y, int w, int h, int radius, const Colour& colour)
{
    if (!canvas)
        return;
    if (SDL_LockSurface(canvas) < 0)
        return;
    SpanWriter writer { static_cast<Uint32*>(canvas->pixels), canvas->pitch / canvas->format->BytesPerPixel,
        canvas->w, canvas->h, mapColour(canvas, colour) };

    long hw = w / 2;
    long hh = h / 2;
    long cx = static_cast<long>(x) + hw;
    long cy = static_cast<long>(y) + hh;
    long a = hh - radius;
    long b = hw - radius;
    long top = cy - a;
    long bottom = cy + a;
    long left = cx - b;
    long right = cx + b;

    if (top <= bottom)
        for (long row = top; row <= bottom; ++row)
            writer.fill(row, left - radius, right + radius);

    long n = static_cast<long>(radius / 1.4142135623730951);
    if (n >= 0) {
        long px = radius;
        long d = -radius;
        for (long i = 0; i <= n; ++i) {
            d = d + 2 * i + 1;
            if (d >= 0) {
                px = px - 1;
                d = d - 2 * px;
            }
            if (left - i <= right + i) {
                writer.fill(top - px, left - i, right + i);
                writer.fill(bottom + px, left - i, right + i);
            }
            if (left - px <= right + px) {
                writer.fill(top - i, left - px, right + px);
                writer.fill(bottom + i, left - px, right + px);
            }
        }
    }
    SDL_UnlockSurface(canvas);
}

// The font engine decodes a character whose lead byte announces more bytes than the text holds by
// reading past the text's end. A text cut inside a character (a long word broken mid-character)
// therefore gets zero bytes after it, so that measuring and drawing it never read outside the
// text or depend on whatever memory follows it.
const char* Display::fontEngineText(std::string_view text)
{
    m_fontEngineText.assign(text);
    m_fontEngineText.append(4, '\0');
    return m_fontEngineText.c_str();
}

// The width of a text the font engine may take as it is: from the remembered glyph metrics, which
// give exactly what the font engine's text-size function gives; the font engine is asked itself
// only for what they do not cover.
int Display::engineWidth(std::string_view text, TTF_Font* font)
{
    int w = 0;
    if (m_textMeasures.width(font, text, w))
        return w;
    if (TTF_SizeUTF8(font, fontEngineText(text), &w, nullptr) < 0)
        return 0;
    return w;
}

// A font whose measuring the remembered metrics do not repeat (never one of the program's own)
// is looked at character by character.
unsigned Display::textNeeds(std::string_view text, TTF_Font* font)
{
    if (!font || text.empty())
        return 0;
    int w = 0;
    unsigned needs = 0;
    if (m_textMeasures.width(font, text, w, needs))
        return needs;
    needs = 0;
    for (size_t i = 0; i < text.size();) {
        size_t length = 1;
        const uint32_t character = decodeCharacter(text, i, length);
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        i += length;
        if (asksForReordering(character))
            needs |= TextMeasures::Reordering;
        if ((lead >= 0x80 && length == 1) || character > 0xFFFF
            || TTF_GlyphIsProvided(font, static_cast<Uint16>(character)) == 0)
            needs |= TextMeasures::OtherFonts;
    }
    return needs;
}

void Display::displayOrder(std::string_view text, TextDirection base, std::string& shown)
{
    m_layout.displayOrder(text, base, shown);
}

int Display::runsWidth(std::string_view shown, TTF_Font* font)
{
    std::vector<TextMeasures::Run> runs;
    std::string runText;
    m_textMeasures.cutRuns(chainFor(font), shown, runs, runText);
    int width = 0;
    for (const TextMeasures::Run& run : runs)
        width += engineWidth(std::string_view(runText).substr(run.begin, run.end - run.begin), run.font);
    return width;
}

int Display::textWidth(std::string_view text, TTF_Font* font)
{
    if (!font || text.empty())
        return 0;
    const unsigned needs = textNeeds(text, font);
    if (needs == 0)
        return engineWidth(text, font);
    if (needs & TextMeasures::Reordering) {
        std::string shown;
        m_layout.displayOrder(text, firstStrongDirection(text), shown);
        return shownWidth(shown, font);
    }
    return runsWidth(text, font);
}

int Display::shownWidth(std::string_view shown, TTF_Font* font)
{
    if (!font || shown.empty())
        return 0;
    if (textNeeds(shown, font) & TextMeasures::OtherFonts)
        return runsWidth(shown, font);
    return engineWidth(shown, font);
}

// A text that needs more than the font engine (TextMeasures::TextNeeds) has its spaces measured
// from the widths of its beginnings where those are known, and one by one where they are not.
void Display::spaceWidths(std::string_view text, std::vector<SpaceWidth>& spaces, TTF_Font* font)
{
    unsigned needs = 0;
    if (font && m_textMeasures.spaceWidths(font, text, spaces, needs) && needs == 0)
        return;
    spaces.clear();
    if (!std::memchr(text.data(), ' ', text.size()))
        return;
    std::vector<int> widths;
    prefixWidths(text, widths, font);
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] != ' ')
            continue;
        const int known = widths[at];
        spaces.push_back(SpaceWidth { at, known != TextMeasures::UnknownWidth ? known : textWidth(text.substr(0, at), font) });
    }
}

// The beginnings measured by the walk in the font alone are those that need nothing more; those
// that need other fonts but no display order are measured run by run, all in one walk of each
// run. textWidth gives 0 for the empty text, and for any text without a font.
void Display::prefixWidths(std::string_view text, std::vector<int>& widths, TTF_Font* font, std::vector<int>* least,
    std::vector<int>* most)
{
    if (least && most) {
        least->clear();
        most->clear();
    }
    if (!font) {
        widths.assign(text.size() + 1, 0);
        return;
    }
    if (!m_textMeasures.prefixWidths(font, text, widths, m_prefixNeeds))
        return;
    // The needs of beginnings only grow with their length: the last beginning that asks for no
    // display order bounds the part measured run by run.
    size_t plain = text.size() + 1;  // the first place whose beginning needs other fonts
    size_t ordered = text.size() + 1;  // the first place whose beginning asks for display order
    for (size_t at = 0; at <= text.size(); ++at) {
        if (widths[at] == TextMeasures::UnknownWidth)
            continue;
        const unsigned needs = m_prefixNeeds[at];
        if ((needs & TextMeasures::OtherFonts) && plain > text.size())
            plain = at;
        if (needs & TextMeasures::Reordering) {
            ordered = at;
            break;
        }
    }
    for (size_t at = ordered; at <= text.size(); ++at)
        widths[at] = TextMeasures::UnknownWidth;
    // The beginnings put in display order are bounded, however their characters come to be
    // ordered, so that most of them need not be measured one by one.
    if (least && most && ordered <= text.size() && !m_textMeasures.prefixBounds(chainFor(font), text, *least, *most)) {
        least->clear();
        most->clear();
    }
    if (plain >= ordered)
        return;
    // The beginnings up to the last one before ordered, measured run by run.
    size_t last = ordered - 1;
    while (last > plain && widths[last] == TextMeasures::UnknownWidth)
        --last;
    if (!m_textMeasures.prefixWidths(chainFor(font), text.substr(0, last), m_runPrefixWidths)) {
        for (size_t at = plain; at <= last; ++at)
            widths[at] = TextMeasures::UnknownWidth;
        return;
    }
    for (size_t at = plain; at <= last; ++at)
        if (widths[at] != TextMeasures::UnknownWidth)
            widths[at] = m_runPrefixWidths[at];
}

static SDL_Surface* renderText(const char* text, TTF_Font* font, const Colour& colour)
{
    if (!font || !*text)
        return nullptr;
    SDL_Color fg;
    fg.r = static_cast<Uint8>(colour.red);
    fg.g = static_cast<Uint8>(colour.green);
    fg.b = static_cast<Uint8>(colour.blue);
    fg.unused = 0;
    return TTF_RenderUTF8_Blended(font, text, fg);
}

// The part of both rectangles; an empty one when they do not meet.
static SDL_Rect intersection(const SDL_Rect& a, const SDL_Rect& b)
{
    const int left = std::max<int>(a.x, b.x);
    const int top = std::max<int>(a.y, b.y);
    const int right = std::min<int>(a.x + a.w, b.x + b.w);
    const int bottom = std::min<int>(a.y + a.h, b.y + b.h);
    return rect16(left, top, std::max(right - left, 0), std::max(bottom - top, 0));
}

// Each run is drawn in its own font where the one before it ended, its baseline on the font's
// baseline, and cut to the font's row: a taller font lending a glyph never reaches into the rows
// above and below.
void Display::drawRuns(int x, int y, std::string_view shown, TTF_Font* font, const SDL_Rect* clip)
{
    std::vector<TextMeasures::Run> runs;
    std::string runText;
    m_textMeasures.cutRuns(chainFor(font), shown, runs, runText);
    const int ascent = TTF_FontAscent(font);
    SDL_Rect row = rect16(x, y, 0, TTF_FontHeight(font));
    row.x = -32768;
    row.w = 65535;
    if (clip)
        row = intersection(row, *clip);
    for (const TextMeasures::Run& run : runs) {
        const std::string_view text = std::string_view(runText).substr(run.begin, run.end - run.begin);
        const int width = engineWidth(text, run.font);
        SDL_Surface* rendered = renderText(fontEngineText(text), run.font, MainFG);
        if (rendered) {
            SDL_SetClipRect(canvas, &row);
            SDL_Rect at = rect16(x, y + ascent - TTF_FontAscent(run.font), 0, 0);
            SDL_BlitSurface(rendered, nullptr, canvas, &at);
            SDL_SetClipRect(canvas, nullptr);
            SDL_FreeSurface(rendered);
        }
        x += width;
    }
}

void Display::drawShown(int x, int y, std::string_view shown, TTF_Font* font)
{
    if (!canvas || !font || shown.empty())
        return;
    if (textNeeds(shown, font) & TextMeasures::OtherFonts) {
        drawRuns(x, y, shown, font, nullptr);
        return;
    }
    SDL_Surface* rendered = renderText(fontEngineText(shown), font, MainFG);
    if (!rendered)
        return;
    SDL_Rect at = rect16(x, y, 0, 0);
    SDL_BlitSurface(rendered, nullptr, canvas, &at);
    SDL_FreeSurface(rendered);
}

void Display::drawText(int x, int y, const std::string& text, TTF_Font* font)
{
    if (!canvas || !font || text.empty())
        return;
    if (textNeeds(text, font) & TextMeasures::Reordering) {
        std::string shown;
        m_layout.displayOrder(text, firstStrongDirection(text), shown);
        drawShown(x, y, shown, font);
        return;
    }
    drawShown(x, y, text, font);
}

void Display::drawTextClipped(int x, int y, int w, int h, const std::string& text, TTF_Font* font)
{
    if (!canvas || !font || text.empty())
        return;
    SDL_Rect clip = rect16(x, y, w, h);
    const unsigned needs = textNeeds(text, font);
    if (needs != 0) {
        std::string shown;
        if (needs & TextMeasures::Reordering)
            m_layout.displayOrder(text, firstStrongDirection(text), shown);
        else
            shown = text;
        drawRuns(x, y, shown, font, &clip);
        return;
    }
    SDL_Surface* rendered = renderText(fontEngineText(text), font, MainFG);
    if (!rendered)
        return;
    SDL_SetClipRect(canvas, &clip);
    SDL_Rect at = rect16(x, y, 0, 0);
    SDL_BlitSurface(rendered, nullptr, canvas, &at);
    SDL_SetClipRect(canvas, nullptr);
    SDL_FreeSurface(rendered);
}

// Copies the canvas to the screen, turned as Rotate asks, and flips it.
void Display::present()
{
    if (!canvas || !screen)
        return;
    const int W = canvas->w;
    const int H = canvas->h;
    if (Rotate == 0) {
        SDL_BlitSurface(canvas, nullptr, screen, nullptr);
    } else if (Rotate == 90 || Rotate == 180 || Rotate == 270) {
        const bool quarter = Rotate != 180;
        SDL_Surface* temp = SDL_CreateRGBSurface(SDL_SWSURFACE, quarter ? H : W, quarter ? W : H, 32, 0, 0, 0, 0);
        if (temp) {
            SDL_LockSurface(canvas);
            SDL_LockSurface(temp);
            const Uint32* source = static_cast<const Uint32*>(canvas->pixels);
            const long sourceStride = canvas->pitch / 4;
            Uint32* target = static_cast<Uint32*>(temp->pixels);
            const long targetStride = temp->pitch / 4;
            if (Rotate == 180) {
                for (int y = 0; y < H; ++y) {
                    const Uint32* from = source + (H - 1 - y) * sourceStride;
                    Uint32* to = target + y * targetStride;
                    for (int x = 0; x < W; ++x)
                        to[x] = from[W - 1 - x];
                }
            } else if (Rotate == 90) {
                // temp(x, y) = canvas(W - 1 - y, x): the canvas's top edge lands on the left.
                for (int y = 0; y < W; ++y) {
                    Uint32* to = target + y * targetStride;
                    const long column = W - 1 - y;
                    for (int x = 0; x < H; ++x)
                        to[x] = source[x * sourceStride + column];
                }
            } else {
                // temp(x, y) = canvas(y, H - 1 - x): the canvas's top edge lands on the right.
                for (int y = 0; y < W; ++y) {
                    Uint32* to = target + y * targetStride;
                    for (int x = 0; x < H; ++x)
                        to[x] = source[(H - 1 - x) * sourceStride + y];
                }
            }
            SDL_UnlockSurface(temp);
            SDL_UnlockSurface(canvas);
            SDL_BlitSurface(temp, nullptr, screen, nullptr);
            SDL_FreeSurface(temp);
        }
    }
    SDL_Flip(screen);
}

void Display::showPleaseWait()
{
    const int W = logicalWidth;
    const int H = logicalHeight;
    clear();
    fillRoundRect(W / 2 - 40, H / 2 - menuLineHeight, 80, 3 * menuLineHeight, 3, StatBarBG);
    drawText(W / 2 - 36, H / 2 - menuLineHeight / 2, labels[20] + "...", menuFont);
    present();
}
