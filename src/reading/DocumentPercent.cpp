/*
 * Turns a text position into a whole percentage of the document's bytes and a percentage back into
 * the start of a wrapped row. The way back finds the line and byte first, then lets rowHolding
 * move that byte to its row's start through the shared break cache. The line index one past the
 * last stands for the document's end.
 */
#include "reading/DocumentPercent.h"

#include "reading/LineBreaks.h"

#include <algorithm>

int percentOfBytes(const DocumentLines& lines, const TextPos& position)
{
    const uint64_t total = lines.textBytes();
    if (lines.empty() || total == 0 || position.line < 0)
        return 0;
    if (static_cast<size_t>(position.line) >= lines.size())
        return 100;
    const size_t index = static_cast<size_t>(position.line);
    const uint64_t length = lines[index].size();
    // An offset past the line counts as its end. The 64-bit type also keeps the multiplication by
    // 100 from wrapping where size_t has 32 bits.
    const uint64_t offset = position.offset < 0 ? 0 : std::min<uint64_t>(static_cast<uint64_t>(position.offset), length);
    return static_cast<int>((lines.startOf(index) + offset) * 100 / total);
}

TextPos rowAtPercent(const DocumentLines& lines, LineBreakCache& breaks, TextMeasurer& measurer, int textWidth,
    int percent)
{
    TextPos top;
    const uint64_t total = lines.textBytes();
    if (percent <= 0 || lines.empty() || total == 0)
        return top;
    if (percent >= 100) {
        top.line = static_cast<int32_t>(lines.size());
        return top;
    }

    // Rounded down, and below total since percent is 1 to 99 here: 33 per cent of 250 bytes is
    // byte 82, which percentOfBytes reports as 32.
    const uint64_t byte = total * static_cast<uint64_t>(percent) / 100;
    const size_t index = lines.lineAtByte(static_cast<size_t>(byte));
    top.line = static_cast<int32_t>(index);
    top.offset = static_cast<int32_t>(byte - lines.startOf(index));
    return rowHolding(lines, breaks, measurer, textWidth, top);
}

TextPos rowHolding(const DocumentLines& lines, LineBreakCache& breaks, TextMeasurer& measurer, int textWidth,
    const TextPos& position)
{
    TextPos top;
    if (position.line < 0)
        return top;
    if (static_cast<size_t>(position.line) >= lines.size()) {
        top.line = static_cast<int32_t>(lines.size());
        return top;
    }
    const std::string_view line = lines[static_cast<size_t>(position.line)];
    const uint64_t offset = position.offset < 0 ? 0 : static_cast<uint64_t>(position.offset);
    top.line = position.line;

    // The row that holds the byte is the first whose end, with the space its break consumed,
    // lies past it.
    breaks.validate(lines, measurer, textWidth);
    // Needs the validate call above, which sets the measurer and measures used here. An offset
    // past the line's last piece gives that piece's start.
    top.offset = static_cast<int32_t>(breaks.pieceStartHolding(top.line, line, static_cast<size_t>(offset)));
    return top;
}
