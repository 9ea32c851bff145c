// The reading benchmark: how long page turns, loading and the flush of the reading place take with
// the real reading code, against the floors that no reader can beat (drawing the same rows alone;
// reading the file and counting its line feeds), and how much memory a document takes.
//
//   reading_bench [--generate DIR] [--doc PATH]... [--font FILE] [--size POINTS]
//                 [--rotate 0,90,180,270] [--justify 0,1] [--repeats N] [--budget SECONDS]
//                 [--operations N] [--pause MS] [--no-load] [--load-only] [--cpu-clock]
//                 [--hard-lines] [--hard-line-limit SECONDS]
//
// Without --doc it generates a 10 MB e-text, a 2 MB single-paragraph e-text, a 3 MB Chinese
// novel and a 50 MB line of numbers without a letter (only its page turns, in one layout)
// (in DIR, or in a temporary folder) and measures them, the novel with the CJK font
// (wqy-microhei.ttc at 12 points, also offered to --font). --operations keeps only the first N steps of the script
// (for the slow plain code), --budget stops repeating the script at a position after that long.
// Every page turn is made the way the reading view makes it: the view's move, anchorPos = drawPos,
// drawPageForward or drawPageBackward, present. Between two presses the view makes row breaks
// ahead while it waits, as the reading view does while no button asks for anything, for at most
// --pause milliseconds (default 300, the shipped KeyRepeat: a held button presses no faster);
// --pause 0 turns the pages back to back with no time to work ahead. --cpu-clock times everything
// by the processor time of the benchmark's thread instead of the wall clock, for a busy machine
// where the wall clock also counts the waits for a free core.
//
// Without --doc it ends with a table of one-line documents of 6 MB made to be hard to cut into
// rows (Chinese without spaces, characters beyond U+FFFF, nested embeddings, Hebrew between digits
// and commas, long words, and English words to compare with): the jump to the end right after
// opening, then a page up, a row up and a page down, each within 100 ms; and the first jump to the
// end after opening an 8 MB one-paragraph English book and a 3 MB hard-wrapped Chinese novel, both
// joined into one line by FixGutenburg. --hard-lines makes that table alone; a turn that takes
// longer than --hard-line-limit seconds (default 60) is stopped and reported as not measured.

#include "BenchSupport.h"
#include "DocumentGenerator.h"
#include "IconvConversion.h"

#include "input/Input.h"
#include "reading/ChapterFinder.h"
#include "reading/ContentsView.h"
#include "reading/DocumentLoading.h"
#include "reading/PageComposition.h"
#include "reading/ReadingPlace.h"
#include "reading/TextLineDrawing.h"
#include "reading/TextEncoding.h"
#include "platform/Utf8.h"
#include "shell/Globals.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace bench;

// The page drawing's calls of drawTextLine arrive here first (see bench/CMakeLists.txt): the
// row is noted and then drawn by the real function.
struct DrawnRow {
    std::string piece;
    int x;
    int y;
    Justify justify;
    TextDirection paragraph;
};
static std::vector<DrawnRow> drawnRows;

void realDrawTextLine(const std::string& piece, int x, int y, Justify justify, TextDirection paragraph) __asm__(
    "__real__Z12drawTextLineRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEii7Justify13TextDirection");
void recordingDrawTextLine(const std::string& piece, int x, int y, Justify justify, TextDirection paragraph) __asm__(
    "__wrap__Z12drawTextLineRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEii7Justify13TextDirection");

void recordingDrawTextLine(const std::string& piece, int x, int y, Justify justify, TextDirection paragraph)
{
    drawnRows.push_back(DrawnRow { piece, x, y, justify, paragraph });
    realDrawTextLine(piece, x, y, justify, paragraph);
}

namespace {

struct Options {
    std::vector<std::string> documents;
    std::string generateDir;
    std::string font = "Vera.ttf";
    int size = 10;
    std::vector<int> rotations { 0, 90, 180, 270 };
    std::vector<int> justifications { 0, 1 };
    int repeats = 100;
    double budgetMs = 1e12;
    size_t operations = 10;
    double pauseMs = 300;
    bool measureLoad = true;
    // Only the loads against their floors: no memory, no page turns (--load-only).
    bool loadOnly = false;
    // Only the table of one-line documents made to be hard to cut into rows (--hard-lines), each
    // turn stopped after hardLineLimit seconds (--hard-line-limit).
    bool hardLinesOnly = false;
    unsigned hardLineLimit = 60;
};

std::vector<int> numberList(const char* text)
{
    std::vector<int> numbers;
    for (const char* at = text; *at;) {
        char* end = nullptr;
        numbers.push_back(static_cast<int>(std::strtol(at, &end, 10)));
        at = *end == ',' ? end + 1 : end;
        if (end == at && *end != ',')
            break;
    }
    return numbers;
}

bool parseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        bool hasValue = i + 1 < argc;
        if (name == "--doc" && hasValue)
            options.documents.push_back(argv[++i]);
        else if (name == "--generate" && hasValue)
            options.generateDir = argv[++i];
        else if (name == "--font" && hasValue)
            options.font = argv[++i];
        else if (name == "--size" && hasValue)
            options.size = std::atoi(argv[++i]);
        else if (name == "--rotate" && hasValue)
            options.rotations = numberList(argv[++i]);
        else if (name == "--justify" && hasValue)
            options.justifications = numberList(argv[++i]);
        else if (name == "--repeats" && hasValue)
            options.repeats = std::max(1, std::atoi(argv[++i]));
        else if (name == "--budget" && hasValue)
            options.budgetMs = std::atof(argv[++i]) * 1000.0;
        else if (name == "--operations" && hasValue)
            options.operations = static_cast<size_t>(std::max(1, std::atoi(argv[++i])));
        else if (name == "--pause" && hasValue)
            options.pauseMs = std::max(0.0, std::atof(argv[++i]));
        else if (name == "--cpu-clock")
            useThreadCpuClock = true;
        else if (name == "--hard-lines")
            options.hardLinesOnly = true;
        else if (name == "--hard-line-limit" && hasValue)
            options.hardLineLimit = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
        else if (name == "--no-load")
            options.measureLoad = false;
        else if (name == "--load-only")
            options.loadOnly = true;
        else {
            std::fprintf(stderr, "unknown or incomplete option %s\n", name.c_str());
            return false;
        }
    }
    return true;
}

std::string absolute(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    char* cwd = getcwd(nullptr, 0);
    std::string full = std::string(cwd ? cwd : ".") + "/" + path;
    std::free(cwd);
    return full;
}

// ---- Page turns -----------------------------------------------------------------------------

enum class Operation { PageDown, PageUp, LineDown, LineUp, GoStart, GoEnd };
const char* const OperationNames[] = { "PageDown", "PageUp", "LineDown", "LineUp", "GoStart", "GoEnd" };

// The reading view's state between drawings, and its moves.
struct View {
    bool forward = true;
    Shift shift = Shift::No;
    bool topIsAnchor = true;

    TextPos top() const { return topIsAnchor ? document.anchorPos : document.drawPos; }
    TextPos end() const { return topIsAnchor ? document.drawPos : document.anchorPos; }

    void move(Operation operation)
    {
        switch (operation) {
        case Operation::LineDown: set(top(), true, Shift::Yes); break;
        case Operation::PageDown: set(end(), true, Shift::No); break;
        case Operation::LineUp: set(end(), false, Shift::Yes); break;
        case Operation::PageUp: set(top(), false, Shift::No); break;
        case Operation::GoStart: set(TextPos(), false, Shift::No); break;
        case Operation::GoEnd: set(TextPos { static_cast<int32_t>(document.lines.size()), 0 }, true, Shift::No); break;
        }
    }
    void set(const TextPos& from, bool drawForward, Shift drawShift)
    {
        document.drawPos = from;
        forward = drawForward;
        shift = drawShift;
    }
    void draw()
    {
        document.anchorPos = document.drawPos;
        topIsAnchor = forward ? drawPageForward(shift) : drawPageBackward(shift);
        display.present();
    }
};

// The height of the progress bar's highlight on the page just drawn, read from the canvas.
int drawnBarHeight(int barX)
{
    SDL_Surface* canvas = display.canvas;
    const Colour& c = display.MenuHiBG;
    const Uint32 highlight = SDL_MapRGB(canvas->format, static_cast<Uint8>(c.red), static_cast<Uint8>(c.green),
        static_cast<Uint8>(c.blue));
    const int bytes = canvas->format->BytesPerPixel;
    int height = 0;
    SDL_LockSurface(canvas);
    for (; height < canvas->h && barX < canvas->w; ++height) {
        const Uint8* at = static_cast<const Uint8*>(canvas->pixels) + height * canvas->pitch + barX * bytes;
        Uint32 value = bytes == 4 ? *reinterpret_cast<const Uint32*>(at) : *reinterpret_cast<const Uint16*>(at);
        if (value != highlight)
            break;
    }
    SDL_UnlockSurface(canvas);
    return height;
}

// The page the last drawing made, drawn again with nothing but the drawing operations: the clear
// page, the progress bar (as high as the page drew it) and the same rows.
double renderFloor()
{
    std::vector<DrawnRow> rows = drawnRows;
    int barX = display.ScrollBarPos == 0 ? 0 : display.logicalWidth - 2;
    const int barHeight = drawnBarHeight(barX);
    double start = nowMs();
    display.clear();
    display.fillRect(barX, 0, 2, display.logicalHeight, display.StatBarBG);
    display.fillRect(barX, 0, 2, barHeight, display.MenuHiBG);
    for (const DrawnRow& row : rows)
        realDrawTextLine(row.piece, row.x, row.y, row.justify, row.paragraph);
    display.present();
    return nowMs() - start;
}

struct Cell {
    std::vector<double> turn;
    std::vector<double> floor;
    std::vector<double> ratio;
};

struct Position {
    const char* name;
    TextPos pos;
};

// A word start near the given byte of the line, so that a page can begin there.
int32_t wordStartNear(const std::string& line, size_t at)
{
    if (at == 0 || line.size() < 2)
        return 0;
    size_t space = line.find(' ', std::min(at, line.size() - 1));
    return space == std::string::npos ? 0 : static_cast<int32_t>(space + 1);
}

// The start, the middle (by bytes) and the last page of the document.
std::vector<Position> positions()
{
    size_t total = 0;
    for (std::string_view line : document.lines)
        total += line.size() + 1;
    auto at = [&](size_t target) {
        size_t seen = 0;
        for (size_t i = 0; i < document.lines.size(); ++i) {
            const std::string line(document.lines[i]);
            if (seen + line.size() + 1 > target)
                return TextPos { static_cast<int32_t>(i), wordStartNear(line, target - seen) };
            seen += line.size() + 1;
        }
        return TextPos { static_cast<int32_t>(document.lines.size() - 1), 0 };
    };
    return { { "start", TextPos() }, { "middle", at(total / 2) }, { "end", at(total > 600 ? total - 600 : 0) } };
}

// The wait for the next press: the view makes row breaks ahead until all are made or the pause
// is over. Returns how long it worked.
double pause(const View& view, double pauseMs)
{
    double start = nowMs();
    while (nowMs() - start < pauseMs && prepareRowBreaks(view.top().line)) {
    }
    return nowMs() - start;
}

void turnPages(const std::string& path, const Options& options, const char* label)
{
    ReadingPlace place;
    TextPos ignored;
    place.open(path, ignored);
    const Operation script[] = {
        Operation::PageDown, Operation::PageDown, Operation::PageUp, Operation::PageUp,
        Operation::LineDown, Operation::LineDown, Operation::LineUp, Operation::LineUp,
        Operation::GoEnd, Operation::GoStart,
    };
    std::vector<double> flushes;
    // The way the place was flushed before: the same 8 bytes, then sync() of every file system.
    std::vector<double> syncFlushes;
    const int syncFd = ::open(placeFileName(path).c_str(), O_RDWR | O_CLOEXEC);
    double worstRatio = 0;
    double worstMedianRatio = 0;
    double longestPause = 0;
    double slowestTurn = 0;
    double slowestRatio = 0;
    double slowestCpuTurn = 0;
    double highestCpuRatio = 0;
    size_t cpuRatios = 0;
    size_t ratios = 0;
    for (const Position& position : positions()) {
        std::map<int, Cell> cells;
        double spent = 0;
        for (int repeat = 0; repeat < options.repeats && spent < options.budgetMs; ++repeat) {
            // A reader opens the document at the position's page and reads around it; before the
            // jump to the start the page is opened again.
            View view;
            for (size_t step = 0; step < options.operations && step < sizeof script / sizeof script[0]; ++step) {
                const Operation operation = script[step];
                if (operation == Operation::GoStart || step == 0) {
                    view = View();
                    view.set(position.pos, true, Shift::No);
                    view.draw();
                    longestPause = std::max(longestPause, pause(view, options.pauseMs));
                }
                view.move(operation);
                drawnRows.clear();
                double start = nowMs();
                double cpuStart = threadCpuMs();
                view.draw();
                double turn = nowMs() - start;
                double cpuTurn = threadCpuMs() - cpuStart;
                spent += turn;
                double flushStart = nowMs();
                place.store(view.top());
                flushes.push_back(nowMs() - flushStart);
                if (syncFd >= 0) {
                    // The bytes just stored, written again: as much to flush as the store had.
                    unsigned char bytes[8];
                    const ssize_t got = ::pread(syncFd, bytes, sizeof bytes, 0);
                    double syncStart = nowMs();
                    if (got > 0 && ::pwrite(syncFd, bytes, static_cast<size_t>(got), 0) == got)
                        ::sync();
                    syncFlushes.push_back(nowMs() - syncStart);
                }
                double cpuFloorStart = threadCpuMs();
                double floor = renderFloor();
                double cpuFloor = threadCpuMs() - cpuFloorStart;
                slowestCpuTurn = std::max(slowestCpuTurn, cpuTurn);
                if (cpuFloor > 0) {
                    highestCpuRatio = std::max(highestCpuRatio, cpuTurn / cpuFloor);
                    ++cpuRatios;
                }
                longestPause = std::max(longestPause, pause(view, options.pauseMs));
                Cell& cell = cells[static_cast<int>(operation)];
                cell.turn.push_back(turn);
                cell.floor.push_back(floor);
                cell.ratio.push_back(turn / floor);
            }
        }
        for (auto& [operation, cell] : cells) {
            Summary turn = summarise(cell.turn);
            Summary floor = summarise(cell.floor);
            Summary ratio = summarise(cell.ratio);
            double p99Ratio = turn.p99 / floor.p99;
            if (floor.p99 > 0 && floor.median > 0)
                ++ratios;
            worstRatio = std::max(worstRatio, p99Ratio);
            slowestTurn = std::max(slowestTurn, turn.max);
            slowestRatio = std::max(slowestRatio, ratio.max);
            worstMedianRatio = std::max(worstMedianRatio, turn.median / floor.median);
            std::printf("  %-6s %-8s %4zu %9.3f %9.3f %9.3f %9.3f %7.2f %7.2f %8.2f\n", position.name,
                OperationNames[operation], turn.count, turn.median, turn.p99, floor.median, floor.p99,
                turn.median / floor.median, p99Ratio, ratio.max);
        }
    }
    Summary flush = summarise(flushes);
    std::printf("  flush of the place (8 bytes + fsync of the place file): median %.3f ms, p99 %.3f ms, max %.3f ms "
                "(%zu)\n",
        flush.median, flush.p99, flush.max, flush.count);
    if (syncFd >= 0) {
        ::close(syncFd);
        Summary before = summarise(syncFlushes);
        std::printf("  as flushed before (the same bytes + sync() of every file system): median %.3f ms, p99 %.3f ms, "
                    "max %.3f ms (%zu)\n",
            before.median, before.p99, before.max, before.count);
    } else {
        std::printf("  as flushed before (the same bytes + sync()): NOT MEASURED, the place file could not be opened\n");
    }
    std::printf("  work ahead between presses: at most %.1f ms after a page (pause %.0f ms)\n", longestPause,
        options.pauseMs);
    std::printf("  slowest single turn: %.3f ms; highest single ratio %.2f\n", slowestTurn, slowestRatio);
    const std::string byCpu = "by the thread's processor time (no waits for a busy core): slowest single turn";
    if (cpuRatios > 0)
        std::printf("  %s %.3f ms; highest single ratio %.2f (goal 10.00) %s\n", byCpu.c_str(), slowestCpuTurn,
            highestCpuRatio, verdict(highestCpuRatio <= 10.0));
    else
        printNotMeasured(byCpu, "no render floor took measurable processor time");
    const std::string turns = std::string("=> ") + label + ": worst median ratio, worst p99 ratio";
    if (ratios > 0)
        std::printf("  => %s: worst median ratio %.2f, worst p99 ratio %.2f (goal 2.00) %s\n", label, worstMedianRatio,
            worstRatio, verdict(worstRatio <= 2.0));
    else
        printNotMeasured(turns, "no page turn was measured against a render floor");
    place.close();
}

// The first visits after opening the document (or after a change of the layout, which makes every
// row break anew as well): the jump to the end at once, with no pause to work ahead, and all the
// working ahead that the reading view does in the pauses after opening, by the wall clock and by
// the thread's processor time.
void firstVisits(const std::string& path)
{
    auto open = [&] {
        display.CurrentFile = path;
        document.drawPos = TextPos();
        loadDocument();
        View view;
        view.draw();
        return view;
    };
    View view = open();
    view.move(Operation::GoEnd);
    drawnRows.clear();
    double wall = nowMs();
    double cpu = threadCpuMs();
    view.draw();
    const double goEndWall = nowMs() - wall;
    const double goEndCpu = threadCpuMs() - cpu;
    const double floor = renderFloor();

    view = open();
    double longestMoment = 0;
    wall = nowMs();
    cpu = threadCpuMs();
    for (bool more = true; more;) {
        double moment = nowMs();
        more = prepareRowBreaks(view.top().line);
        longestMoment = std::max(longestMoment, nowMs() - moment);
    }
    const double aheadWall = nowMs() - wall;
    const double aheadCpu = threadCpuMs() - cpu;
    std::printf("  first visits: GoEnd at once after opening %.2f ms (processor %.2f ms; %.1fx the render floor); "
                "all working ahead after opening %.2f ms (processor %.2f ms), in moments of at most %.2f ms "
                "(goals 20 and 30 ms) %s\n",
        goEndWall, goEndCpu, goEndWall / floor, aheadWall, aheadCpu, longestMoment,
        verdict(goEndWall <= 20 && aheadWall <= 30));
}

// ---- Contents ----------------------------------------------------------------------------------

// The chapters of the document: finding them in its lines, by the median of five finds, with
// FixGutenburg off and on; and then, with the chapters kept, opening the contents from a page at
// the start, the middle and the end (the page drawn again, the list drawn and presented) and
// going to the next chapter (one step down the list, Select, the chapter's page drawn and
// presented), each against the render floor of the chapter's page. The buttons come from a
// script: a poll that finds one held never waits.
void measureContents(const std::string& path, int repeats)
{
    for (int fixGutenburg : { 0, 1 }) {
        display.FixGutenburg = fixGutenburg;
        display.CurrentFile = path;
        document.drawPos = TextPos();
        loadDocument();
        std::vector<double> finds;
        std::vector<double> cpuFinds;
        size_t found = 0;
        for (int i = 0; i < 5; ++i) {
            const double start = nowMs();
            const double cpuStart = threadCpuMs();
            found = findChapters(document.lines).size();
            finds.push_back(nowMs() - start);
            cpuFinds.push_back(threadCpuMs() - cpuStart);
        }
        const Summary find = summarise(finds);
        const Summary cpuFind = summarise(cpuFinds);
        std::printf("  contents, FixGutenburg %d: %zu chapters found in %zu lines in %.2f ms (slowest %.2f ms; processor "
                    "time %.2f ms; goal 50 ms) %s\n",
            fixGutenburg, found, document.lines.size(), find.median, find.max, cpuFind.median,
            verdict(find.median <= 50.0));
    }

    static Uint8 keys[SDLK_LAST];
    const SDLKey down = keyForButton(input.binding(Action::LineDown).pairs[0].first);
    const SDLKey select = keyForButton(input.binding(Action::Select).pairs[0].first);
    std::vector<double> opens;
    std::vector<double> goes;
    std::vector<double> ratios;
    std::vector<double> openRatios;
    const std::vector<Chapter>& chapters = keptChapters(document.lines, document.chapters);
    if (chapters.size() < 2) {
        // Nothing to go to: not a figure of this document.
        std::printf("  contents: opening and going to a chapter not measured, the document has fewer than two "
                    "chapters\n");
        return;
    }
    for (const Position& position : positions()) {
        for (int repeat = 0; repeat < repeats; ++repeat) {
            View view;
            view.set(position.pos, true, Shift::No);
            view.draw();
            int polls = 0;
            double listShown = 0;
            double selected = 0;
            input.setKeyStateSource([&]() -> const Uint8* {
                std::fill(std::begin(keys), std::end(keys), 0);
                const int poll = polls++;
                if (poll == 0) {
                    listShown = nowMs();
                    keys[down] = 1;
                }
                if (poll == 2) {
                    keys[select] = 1;
                    selected = nowMs();
                }
                return keys;
            });
            const double start = nowMs();
            // As the reading view does: the page drawn again, then the list over it.
            view.set(view.top(), true, Shift::No);
            view.draw();
            const std::optional<TextPos> top = ContentsView::run(chapters, view.top());
            input.setKeyStateSource({});
            if (!top)
                continue;
            view.set(*top, true, Shift::No);
            drawnRows.clear();
            view.draw();
            const double end = nowMs();
            const double floor = renderFloor();
            opens.push_back(listShown - start);
            goes.push_back(end - selected);
            ratios.push_back((end - selected) / floor);
            openRatios.push_back((listShown - start) / floor);
        }
    }
    if (goes.empty()) {
        printNotMeasured("contents: opening and going to a chapter", "no chapter was chosen");
        return;
    }
    const Summary open = summarise(opens);
    const Summary go = summarise(goes);
    const Summary ratio = summarise(ratios);
    const Summary openRatio = summarise(openRatios);
    // Opening draws the page again (as the view does before the list) and then the list: two
    // screens, reported against one page's floor without a goal of its own.
    std::printf("  contents: opening the list %.3f ms (p99 %.3f; %.2f x a page's render floor); going to a chapter "
                "%.3f ms (p99 %.3f), %.2f x the render floor of its page (p99 %.2f; goal 2.00) %s\n",
        open.median, open.p99, openRatio.median, go.median, go.p99, ratio.median, ratio.p99,
        verdict(ratio.median <= 2.0));
}

// "Go to" a per cent: from a page at the start, the middle and the end of the document, the page
// at every tenth per cent is found (pageTopAtPercent, as the box's Select does) and drawn; the
// time from Select to the page shown against the render floor of that page. The row breaks are
// those the reading left: a per cent inside a paragraph not wrapped yet wraps it first, as the
// view would.
void measureGoTo(int repeats)
{
    std::vector<double> goes;
    std::vector<double> ratios;
    for (const Position& position : positions()) {
        for (int repeat = 0; repeat < repeats; ++repeat) {
            for (int percent = 0; percent <= 100; percent += 10) {
                View view;
                view.set(position.pos, true, Shift::No);
                view.draw();
                const double start = nowMs();
                view.set(pageTopAtPercent(percent), true, Shift::No);
                drawnRows.clear();
                view.draw();
                const double took = nowMs() - start;
                goes.push_back(took);
                ratios.push_back(took / renderFloor());
            }
        }
    }
    const Summary go = summarise(goes);
    const Summary ratio = summarise(ratios);
    std::printf("  go to a per cent: %.3f ms (p99 %.3f), %.2f x the render floor of its page (p99 %.2f; goal 2.00) %s\n",
        go.median, go.p99, ratio.median, ratio.p99, verdict(ratio.median <= 2.0));
}

// ---- Loading and memory -------------------------------------------------------------------------

// The floor of a load: reading the file into memory (zeroed first, as a new buffer is) and counting
// its line feeds. The buffer is kept from one call to the next, so that the floor is always
// timed on memory the process already has, whatever the allocator does with large blocks; with
// fresh memory it reads into a new mapping, whose every page costs a page fault.
double readAndCount(const std::string& path, size_t& lineFeeds, bool freshMemory = false)
{
    static std::vector<char> kept;
    double start = nowMs();
    FILE* file = std::fopen(path.c_str(), "rb");
    lineFeeds = 0;
    if (!file)
        return -1;
    std::fseek(file, 0, SEEK_END);
    long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    std::vector<char> fresh;
    std::vector<char>& buffer = freshMemory ? fresh : kept;
    buffer.assign(static_cast<size_t>(size), 0);
    size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
    std::fclose(file);
    lineFeeds = static_cast<size_t>(std::count(buffer.begin(), buffer.begin() + static_cast<long>(got), '\n'));
    return nowMs() - start;
}

double loadToFirstPage(const std::string& path)
{
    display.CurrentFile = path;
    double start = nowMs();
    document.drawPos = TextPos();
    loadDocument();
    View view;
    view.draw();
    return nowMs() - start;
}

// The resident memory of a measuring child: its baseline is taken after it showed a page of a small
// document, so that what every reading holds whatever the document (the fonts' rendered letters,
// the screens) is part of it. The child inherits the benchmark's own peak, so the peak must be
// reset to the current size for the figure to mean anything.
struct MemoryBaseline {
    long kilobytes = -1;

    std::string take(const std::string& warmUp)
    {
        loadToFirstPage(warmUp);
        // A small book in Windows-1252 too: the first conversion loads the C library's converters
        // once for the process (about 2.5 MB here), whatever the book's size.
        loadToFirstPage(warmUp + ".cp1252");
        document.lines.release();
        // What the allocator holds free (the generated documents of the parent, among others)
        // goes back first: a load that reused those pages would not raise the peak at all.
        malloc_trim(0);
        if (!resetPeakMemory())
            return "the kernel does not let the peak resident size be reset (/proc/self/clear_refs)";
        kilobytes = std::max(statusKilobytes("VmHWM"), statusKilobytes("VmRSS"));
        return kilobytes < 0 ? "no VmHWM or VmRSS in /proc/self/status" : std::string();
    }
    // The peak resident memory above the baseline so far, or -1.
    long peak() const
    {
        long now = statusKilobytes("VmHWM");
        return now < 0 || kilobytes < 0 ? -1 : now - kilobytes;
    }
};

// A memory figure, or why it could not be measured.
struct MemoryPeak {
    bool asked = false;
    long kilobytes = -1;
    std::string missing;
};

// Loads the document and reads a few pages in a child process, and reports its peak resident
// memory above the baseline.
MemoryPeak peakMemoryKilobytes(const std::string& path, const std::string& warmUp)
{
    MemoryPeak result;
    result.asked = true;
    result.missing = measureInChild<long>(result.kilobytes, [&](long& peak) {
        MemoryBaseline baseline;
        std::string missing = baseline.take(warmUp);
        if (!missing.empty())
            return missing;
        loadToFirstPage(path);
        View view;
        for (Operation operation : { Operation::PageDown, Operation::GoEnd, Operation::PageUp, Operation::LineUp }) {
            view.move(operation);
            view.draw();
        }
        peak = baseline.peak();
        return peak < 0 ? std::string("no VmHWM in /proc/self/status after the load") : std::string();
    });
    return result;
}

// What the encoding step costs on the document's bytes: the UTF-8 validity check alone (all that
// a UTF-8 document pays) and the whole step as the loader makes it: detection, and for a document
// in another encoding the conversion. Gives the encoding the document was converted from, or
// nothing when it was not converted.
std::string measureEncodingStep(const std::string& path, double floorMs)
{
    std::string bytes = testing_support::readWholeFile(path);
    std::vector<double> checks;
    std::vector<double> steps;
    bool valid = false;
    bool converted = false;
    Detection detection;
    for (int i = 0; i < 5; ++i) {
        double start = nowMs();
        valid = isValidUtf8(bytes);
        checks.push_back(nowMs() - start);
        TextBuffer utf8(static_cast<char*>(std::malloc(bytes.size() + 1)));
        std::memcpy(utf8.get(), bytes.data(), bytes.size());
        size_t size = bytes.size();
        start = nowMs();
        detection = detectEncoding(bytes);
        converted = !detection.encoding.empty() && convertToUtf8(utf8, size, detection.encoding);
        steps.push_back(nowMs() - start);
    }
    Summary check = summarise(checks);
    Summary whole = summarise(steps);
    std::string form = "kept as read";
    std::string what = "detection";
    if (detection.validUtf8) {
        form = "valid UTF-8";
    } else if (converted) {
        form = "converted from " + detection.encoding;
        what = "detection and conversion";
    }
    std::printf("  encoding: %s; UTF-8 validity check %.2f ms (%.2f x the floor); %s %.2f ms (%.2f x the floor)\n",
        form.c_str(), check.median, check.median / floorMs, what.c_str(), whole.median, whole.median / floorMs);
    return valid || !converted ? std::string() : detection.encoding;
}

// The peak resident memory of a reader who pages through the whole document, from the first page
// to the last and back to the first, with every moment of working ahead done between presses, in
// a child process: the peak above the baseline (as above) after the first page, in the middle, at
// the last page and after the way back.
struct ReadThroughPeaks {
    size_t lineBytes = 0;
    long start = -1;
    long middle = -1;
    long end = -1;
    long after = -1;
    long pages = 0;
    size_t cacheBytes = 0;
    size_t mostCacheBytes = 0;
};

struct ReadThrough {
    ReadThroughPeaks peaks;
    std::string missing;
};

// The settings the document is read with: as shipped (FixGutenburg and ConvertExtended off), or
// with FixGutenburg on, which joins the e-text's lines into paragraphs (ConvertExtended as shipped).
enum class ReadingSettings { Shipped, FixGutenburg };

ReadThrough readThroughMemory(const std::string& path, const std::string& warmUp, ReadingSettings settings)
{
    ReadThrough result;
    result.missing = measureInChild<ReadThroughPeaks>(result.peaks, [&](ReadThroughPeaks& peaks) {
        MemoryBaseline baseline;
        std::string missing = baseline.take(warmUp);
        if (!missing.empty())
            return missing;
        display.ConvertExtended = 0;
        display.FixGutenburg = settings == ReadingSettings::FixGutenburg ? 1 : 0;
        loadToFirstPage(path);
        peaks.lineBytes = document.lines.textBytes();
        View view;
        // The rows drawn are not kept here: the benchmark's own list would grow with every page.
        auto workAhead = [&] {
            drawnRows.clear();
            while (prepareRowBreaks(view.top().line)) {
            }
        };
        workAhead();
        peaks.start = baseline.peak();
        const int32_t n = static_cast<int32_t>(document.lines.size());
        // Forward until the page ends after the last line, then backward until the first page.
        while (view.end().line < n) {
            TextPos before = view.top();
            view.move(Operation::PageDown);
            view.draw();
            workAhead();
            ++peaks.pages;
            peaks.mostCacheBytes = std::max(peaks.mostCacheBytes, rowBreakMemory());
            if (peaks.middle < 0 && view.top().line >= n / 2)
                peaks.middle = baseline.peak();
            if (view.top() == before)
                break;
        }
        peaks.end = baseline.peak();
        while (!(view.top() == TextPos())) {
            view.move(Operation::PageUp);
            view.draw();
            workAhead();
            ++peaks.pages;
            peaks.mostCacheBytes = std::max(peaks.mostCacheBytes, rowBreakMemory());
        }
        peaks.after = baseline.peak();
        peaks.cacheBytes = rowBreakMemory();
        if (peaks.middle < 0)
            return "the read-through stopped before the middle of the document, after " + std::to_string(peaks.pages)
                + " pages";
        if (std::min({ peaks.start, peaks.end, peaks.after }) < 0)
            return std::string("no VmHWM in /proc/self/status during the read-through");
        return std::string();
    });
    return result;
}

// The size of a file in bytes, or -1 when it cannot be read.
long fileSize(const std::string& path)
{
    long size = -1;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        if (std::fseek(file, 0, SEEK_END) == 0)
            size = std::ftell(file);
        std::fclose(file);
    }
    return size;
}

// The peaks against the document's lines (their bytes, after any conversion): the goal is at most
// 1.3 times, at every moment.
void reportReadThrough(const ReadThrough& readThrough, ReadingSettings settings)
{
    const std::string what = std::string("read-through with ")
        + (settings == ReadingSettings::Shipped ? "the shipped settings (FixGutenburg 0, ConvertExtended 0)"
                                                 : "FixGutenburg 1 (ConvertExtended 0)")
        + ", loading and first page to last and back, peak memory above baseline";
    const ReadThroughPeaks& peaks = readThrough.peaks;
    if (!readThrough.missing.empty()) {
        printNotMeasured(what.c_str(), readThrough.missing);
        return;
    }
    if (peaks.lineBytes == 0) {
        printNotMeasured(what.c_str(), "the document gave no bytes of lines");
        return;
    }
    const double lines = static_cast<double>(peaks.lineBytes);
    auto times = [&](long kilobytes) { return static_cast<double>(kilobytes) * 1024.0 / lines; };
    double worst = std::max({ times(peaks.start), times(peaks.middle), times(peaks.end), times(peaks.after) });
    std::printf("  %s, against the lines' %.1f MB (%ld pages): start %.1f MB (%.2fx), middle %.1f MB (%.2fx), end "
                "%.1f MB (%.2fx), after %.1f MB (%.2fx) (goal <= 1.30) %s\n",
        what.c_str(), lines / 1048576.0, peaks.pages, peaks.start / 1024.0, times(peaks.start), peaks.middle / 1024.0,
        times(peaks.middle), peaks.end / 1024.0, times(peaks.end), peaks.after / 1024.0, times(peaks.after),
        verdict(worst <= 1.3));
    std::printf("  remembered row breaks during the read-through: at most %.2f MB, %.2f MB at its end\n",
        static_cast<double>(peaks.mostCacheBytes) / 1048576.0, static_cast<double>(peaks.cacheBytes) / 1048576.0);
}

// The text converted by iconv (from UTF-8 to another encoding, or back); empty when it cannot be.
std::string convertText(const std::string& text, const char* to, const char* from)
{
    std::string out;
    return testing_support::convertWithIconv(text, to, from, out) ? out : std::string();
}

// A converted document's text becomes more bytes than its file holds (a Cyrillic letter is one
// byte in Windows-1251 and two in UTF-8), and making its lines costs what their size costs. Beside
// the load against the floor of reading the file, this gives the load against the floor of
// reading the same text saved in UTF-8, which is what the lines hold.
void compareWithUtf8Form(const std::string& path, const std::string& encoding, double loadMs)
{
    const char* what = "the same text in UTF-8";
    const std::string utf8 = convertText(testing_support::readWholeFile(path), "UTF-8", encoding.c_str());
    if (utf8.empty())
        return printNotMeasured(what, "iconv could not convert the document from " + encoding);
    const std::string utf8Path = path + ".utf8";
    if (!writeFile(utf8Path, utf8))
        return printNotMeasured(what, "cannot write " + utf8Path);
    std::vector<double> floors;
    size_t lineFeeds = 0;
    readAndCount(utf8Path, lineFeeds);
    for (int i = 0; i < 5; ++i)
        floors.push_back(readAndCount(utf8Path, lineFeeds));
    std::remove(utf8Path.c_str());
    const double floor = summarise(floors).median;
    std::printf("  the same text in UTF-8: %.1f MB, floor %.1f ms; the load is %.2f x that floor\n",
        static_cast<double>(utf8.size()) / 1048576.0, floor, loadMs / floor);
}

// A document's first load, into memory the process never had (the loader maps a document's
// buffer on its own, so its every page is fresh), against the floor of reading the file into a
// new mapping too; each in a child that first gives back what its parent left free, three times.
struct FirstLoad {
    double load = -1;
    double floor = -1;
};

void measureFirstLoad(const std::string& path)
{
    std::vector<double> loads;
    std::vector<double> floors;
    std::string missing;
    for (int i = 0; i < 3 && missing.empty(); ++i) {
        FirstLoad first;
        missing = measureInChild<FirstLoad>(first, [&](FirstLoad& figures) {
            document.lines.release();
            mallopt(M_MMAP_THRESHOLD, 256 * 1024);
            malloc_trim(0);
            size_t lineFeeds = 0;
            figures.floor = readAndCount(path, lineFeeds, true);
            figures.load = loadToFirstPage(path);
            return document.lines.empty() ? std::string("the document loaded no lines") : std::string();
        });
        loads.push_back(first.load);
        floors.push_back(first.floor);
    }
    if (!missing.empty())
        return printNotMeasured("first load, into fresh memory", missing);
    const double load = summarise(loads).median;
    const double floor = summarise(floors).median;
    std::printf("  first load, into fresh memory: median %.1f ms; floor into fresh memory %.1f ms; ratio %.2f (reported)\n",
        load, floor, load / floor);
}

void measureLoading(const std::string& path, const MemoryPeak& peak, double goal)
{
    // The loader reads a document into the memory of the one shown before, as the program does
    // when a document is opened again or another one after it; the floor reads into memory the
    // process already has too. (A page fresh from the kernel costs 10-16 us in a virtual machine:
    // what a first load pays for it is measured apart, below.)
    std::vector<double> floors;
    std::vector<double> loads;
    size_t lineFeeds = 0;
    readAndCount(path, lineFeeds);
    loadToFirstPage(path);
    for (int i = 0; i < 5; ++i) {
        floors.push_back(readAndCount(path, lineFeeds));
        loads.push_back(loadToFirstPage(path));
    }
    const long size = fileSize(path);
    if (size <= 0 || document.lines.empty()) {
        printNotMeasured("load to first page", size < 0 ? "cannot read " + path
                : size == 0 ? "the document is empty" : "the document loaded no lines");
        return;
    }
    Summary floor = summarise(floors);
    Summary load = summarise(loads);
    size_t longest = 0;
    for (std::string_view line : document.lines)
        longest = std::max(longest, line.size());
    std::printf("  document: %.1f MB, %zu line feeds, %zu logical lines, longest %zu bytes\n", size / 1048576.0,
        lineFeeds, document.lines.size(), longest);
    std::printf("  load to first page: median %.1f ms; floor (read + count line feeds) %.1f ms; ratio %.2f (goal %.2f) %s\n",
        load.median, floor.median, load.median / floor.median, goal, verdict(load.median <= goal * floor.median));
    // On a busy machine a sample is often stretched by other work; the fastest of each shows the
    // cost itself.
    const double fastestLoad = *std::min_element(loads.begin(), loads.end());
    const double fastestFloor = *std::min_element(floors.begin(), floors.end());
    std::printf("  fastest load %.1f ms, fastest floor %.1f ms: ratio %.2f\n", fastestLoad, fastestFloor,
        fastestLoad / fastestFloor);
    measureFirstLoad(path);
    const std::string convertedFrom = measureEncodingStep(path, floor.median);
    if (!convertedFrom.empty())
        compareWithUtf8Form(path, convertedFrom, load.median);
    if (!peak.asked)
        return;
    if (!peak.missing.empty() || peak.kilobytes < 0)
        return printNotMeasured("peak memory above baseline",
            peak.missing.empty() ? "a negative peak of " + std::to_string(peak.kilobytes) + " kB" : peak.missing);
    double times = static_cast<double>(peak.kilobytes) * 1024.0 / static_cast<double>(size);
    std::printf("  peak memory above baseline: %.1f MB = %.2f x the document (goal < 2.50) %s\n",
        peak.kilobytes / 1024.0, times, verdict(times < 2.5));
}

// A document of the benchmark: what it is called, where it is, the goal of its load against the
// floor, and whether its page turns are measured too.
// ---- Lines made to be hard to cut into rows ------------------------------------------------------

// The turns of the table of hard lines, in the order they are made: the jump to the end at once
// after opening, then a page up, a row up and a page down from there.
struct HardLineTurns {
    double goEnd = 0;
    double pageUp = 0;
    double lineUp = 0;
    double pageDown = 0;
    int rows = 0;
};

// Opens the document and makes the turns with no pause between them (nothing is worked out ahead),
// each timed from the press to the reading place stored. Runs in a child that is stopped after
// limitSeconds, so that a line that takes minutes to cut is reported as such.
std::string timeHardLine(testing_support::TempWorkspace& workspace, const std::string& path, const std::string& font,
    int size, unsigned limitSeconds, HardLineTurns& turns)
{
    return measureInChild<HardLineTurns>(turns, [&](HardLineTurns& figures) -> std::string {
        signal(SIGALRM, SIG_DFL);
        alarm(limitSeconds);
        loadSettings(workspace, font, size, 0, 0);
        display.CurrentFile = path;
        document.drawPos = TextPos();
        loadDocument();
        if (document.lines.size() == 0)
            return "the document did not load";
        ReadingPlace place;
        TextPos ignored;
        place.open(path, ignored);
        View view;
        view.draw();
        auto timed = [&](Operation operation) {
            view.move(operation);
            double start = nowMs();
            view.draw();
            place.store(view.top());
            return nowMs() - start;
        };
        figures.goEnd = timed(Operation::GoEnd);
        figures.pageUp = timed(Operation::PageUp);
        figures.lineUp = timed(Operation::LineUp);
        figures.pageDown = timed(Operation::PageDown);
        figures.rows = display.linesPerPage;
        place.close();
        return "";
    });
}

void printHardLine(const std::string& label, const std::string& missing, const HardLineTurns& turns, double goalMs)
{
    if (!missing.empty()) {
        printNotMeasured(label, missing);
        return;
    }
    const double slowest = std::max({ turns.goEnd, turns.pageUp, turns.lineUp, turns.pageDown });
    std::printf("  %-58s %9.1f %9.1f %9.1f %9.1f  (goal %.0f ms) %s\n", label.c_str(), turns.goEnd, turns.pageUp,
        turns.lineUp, turns.pageDown, goalMs, verdict(slowest <= goalMs));
}

// The table of one-line documents of 6 MB made to be hard to cut into rows, read in the reading
// font (the Chinese lines through the fonts that lend letters), and the first jump to the end after
// opening two books that FixGutenburg joins into one line.
void hardLines(testing_support::TempWorkspace& workspace, const std::string& dir, const std::string& font, int size,
    unsigned limitSeconds)
{
    std::printf("\n== One-line documents of 6 MB, each turn timed from the press to the stored place (ms), "
                "no pause between turns; a turn over %u s is stopped\n",
        limitSeconds);
    std::printf("  %-58s %9s %9s %9s %9s\n", "line", "GoEnd", "PageUp", "LineUp", "PageDown");
    for (int kind = 0; kind < AdversarialLineKinds; ++kind) {
        const std::string path = dir + "/hard-line-" + std::to_string(kind) + ".txt";
        if (!writeFile(path, makeAdversarialLine(static_cast<AdversarialLine>(kind), 6u << 20))) {
            printNotMeasured(AdversarialLineNames[kind], "the document could not be written");
            continue;
        }
        HardLineTurns turns;
        const std::string missing = timeHardLine(workspace, path, font, size, limitSeconds, turns);
        printHardLine(AdversarialLineNames[kind], missing, turns, 100);
        std::remove(path.c_str());
    }
    struct Book {
        const char* label;
        std::string text;
        const char* font;
        int size;
    };
    const Book books[] = {
        { "8 MB one-paragraph English book, FixGutenburg 1", makeSingleParagraph(8u << 20), font.c_str(), size },
        { "3 MB hard-wrapped Chinese novel, FixGutenburg 1 (wqy 12)", makeHardWrappedChineseText(3u << 20),
            "wqy-microhei.ttc", 12 },
    };
    std::printf("  first turns after opening a book that becomes one line:\n");
    for (const Book& book : books) {
        const std::string path = dir + "/joined-book.txt";
        if (!writeFile(path, book.text)) {
            printNotMeasured(book.label, "the document could not be written");
            continue;
        }
        HardLineTurns turns;
        const std::string missing = timeHardLine(workspace, path, book.font, book.size, limitSeconds, turns);
        printHardLine(book.label, missing, turns, 100);
        std::remove(path.c_str());
    }
}

struct BenchDocument {
    std::string label;
    std::string path;
    double loadGoal;
    bool turnPages;
    // The reading font and size for this document; empty and 0 take those of the options.
    std::string font = "";
    int size = 0;
    // Only its page turns, in the first rotation without justification, a few repeats of the
    // script (a document too large to be read through and loaded again and again in every layout).
    bool turnsOnly = false;
};

}

int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options))
        return 2;
    for (std::string& path : options.documents)
        path = absolute(path);
    if (!options.generateDir.empty())
        options.generateDir = absolute(options.generateDir);
    std::string fontPath = options.font;

    testing_support::TempWorkspace workspace;
    workspace.addGlyphFallbackFonts();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::vector<BenchDocument> documents;
    if (options.hardLinesOnly) {
        hardLines(workspace, options.generateDir.empty() ? workspace.path() : options.generateDir, fontPath, options.size,
            options.hardLineLimit);
        return finishVerdicts();
    }
    if (options.documents.empty()) {
        std::string dir = options.generateDir.empty() ? workspace.path() : options.generateDir;
        std::string etext = dir + "/etext-10MB.txt";
        std::string paragraph = dir + "/paragraph-2MB.txt";
        // The same e-text in UTF-8 (its typographic characters too), a Russian e-text in UTF-8
        // (every other byte above ASCII), and a French e-text in Windows-1252 and the Russian one
        // in Windows-1251, which the loader detects and converts: their loads only.
        std::string utf8 = dir + "/etext-10MB-utf8.txt";
        std::string cyrillicUtf8 = dir + "/etext-10MB-russian-utf8.txt";
        std::string french = dir + "/etext-10MB-cp1252.txt";
        std::string cyrillic = dir + "/etext-10MB-cp1251.txt";
        // Two books whose pages go through the fonts that lend letters: a Russian e-text in the
        // reading font (Vera has no Cyrillic) and an Arabic one, joined and right to left.
        std::string russianInVera = dir + "/etext-1MB-russian.txt";
        std::string arabic = dir + "/etext-1MB-arabic.txt";
        // A Chinese novel, read with the CJK font: its rows break between characters.
        std::string chinese = dir + "/novel-3MB-chinese-utf8.txt";
        // A table of numbers on one 50 MB line: a paragraph with no strong letter, whose direction
        // is known only after the whole line was looked at.
        std::string numbers = dir + "/numbers-50MB-one-line.txt";
        // The documents are made in a child process: the parent's allocator would otherwise keep
        // their freed pages, which the loads measured later could reuse without their peak showing.
        std::fflush(stdout);
        const pid_t maker = fork();
        if (maker == 0) {
            const std::string etextBytes = makeEText(10u << 20);
            const std::string mark = "\xEF\xBB\xBF";
            const std::string russian = makeRussianEText(10u << 20);
            // A conversion that failed leaves its document empty, which its load reports as not measured.
            auto markedIfAny = [&](const std::string& text) { return text.empty() ? text : mark + text; };
            const bool written = writeFile(etext, etextBytes) && writeFile(paragraph, makeSingleParagraph(2u << 20))
                && writeFile(utf8, markedIfAny(convertText(etextBytes.substr(mark.size()), "UTF-8", "WINDOWS-1252")))
                && writeFile(cyrillicUtf8, russian.substr(mark.size()))
                && writeFile(french, convertText(makeFrenchEText(10u << 20).substr(mark.size()), "WINDOWS-1252", "UTF-8"))
                && writeFile(cyrillic, convertText(russian.substr(mark.size()), "WINDOWS-1251", "UTF-8"))
                && writeFile(russianInVera, makeRussianEText(1u << 20)) && writeFile(arabic, makeArabicEText(1u << 20))
                && writeFile(chinese, makeChineseText(3u << 20)) && writeFile(numbers, makeNumberLine(50u << 20));
            _exit(written ? 0 : 1);
        }
        int made = -1;
        if (maker < 0 || waitpid(maker, &made, 0) != maker || !WIFEXITED(made) || WEXITSTATUS(made) != 0) {
            std::fprintf(stderr, "cannot write the documents in %s\n", dir.c_str());
            return 1;
        }
        documents = { { "10 MB e-text", etext, 3.0, true }, { "2 MB single paragraph", paragraph, 3.0, true },
            { "10 MB e-text in UTF-8", utf8, 3.0, false }, { "10 MB Russian e-text in UTF-8", cyrillicUtf8, 3.0, false },
            { "10 MB French e-text in Windows-1252", french, 3.0, false },
            { "10 MB Russian e-text in Windows-1251", cyrillic, 3.0, false },
            { "1 MB Russian e-text (letters from DejaVu Sans)", russianInVera, 3.0, true },
            { "1 MB Arabic e-text", arabic, 3.0, true },
            { "3 MB Chinese novel in UTF-8 (wqy-microhei.ttc at 12 points)", chinese, 2.5, true, "wqy-microhei.ttc", 12 },
            { "50 MB line of numbers without a strong letter (page turns only)", numbers, 3.0, true, "", 0, true } };
    } else {
        for (const std::string& path : options.documents)
            documents.push_back({ path, path, 3.0, true });
    }

    std::printf("Reading benchmark: font %s at %d points; times in ms; ratio = turn / render floor\n",
        fontPath.c_str(), options.size);
    // The memory of every document is measured first, while no document was loaded yet: memory
    // that an earlier load gave back would otherwise hide part of the peak.
    loadSettings(workspace, fontPath, options.size, 0, 0);
    const std::string warmUp = workspace.path() + "/warm-up.txt";
    writeFile(warmUp, makeEText(4096));
    writeFile(warmUp + ".cp1252", convertText(makeFrenchEText(4096).substr(3), "WINDOWS-1252", "UTF-8"));
    std::vector<MemoryPeak> peaks;
    std::vector<ReadThrough> readThroughs;
    std::vector<ReadThrough> joinedReadThroughs;
    for (const BenchDocument& entry : documents) {
        const bool measured = options.measureLoad && entry.turnPages && !options.loadOnly && !entry.turnsOnly;
        peaks.push_back(measured ? peakMemoryKilobytes(entry.path, warmUp) : MemoryPeak());
        readThroughs.push_back(measured ? readThroughMemory(entry.path, warmUp, ReadingSettings::Shipped) : ReadThrough());
        joinedReadThroughs.push_back(
            measured ? readThroughMemory(entry.path, warmUp, ReadingSettings::FixGutenburg) : ReadThrough());
    }
    for (size_t i = 0; i < documents.size(); ++i) {
        const std::string& label = documents[i].label;
        const std::string& path = documents[i].path;
        if (!options.measureLoad && !documents[i].turnPages)
            continue;
        std::printf("\n== %s (%s)\n", label.c_str(), path.c_str());
        const std::string& documentFont = documents[i].font.empty() ? fontPath : documents[i].font;
        const int documentSize = documents[i].size > 0 ? documents[i].size : options.size;
        loadSettings(workspace, documentFont, documentSize, 0, 0);
        const bool turnsOnly = documents[i].turnsOnly;
        if (options.measureLoad && !turnsOnly)
            measureLoading(path, peaks[i], documents[i].loadGoal);
        if (options.measureLoad && documents[i].turnPages && !options.loadOnly && !turnsOnly) {
            reportReadThrough(readThroughs[i], ReadingSettings::Shipped);
            reportReadThrough(joinedReadThroughs[i], ReadingSettings::FixGutenburg);
        }
        if (!documents[i].turnPages || options.loadOnly)
            continue;
        Options turnOptions = options;
        if (turnsOnly) {
            turnOptions.rotations.resize(std::min<size_t>(turnOptions.rotations.size(), 1));
            turnOptions.justifications = { 0 };
            turnOptions.repeats = std::min(turnOptions.repeats, 3);
            turnOptions.budgetMs = std::min(turnOptions.budgetMs, 2000.0);
        }
        if (!turnsOnly) {
            loadSettings(workspace, documentFont, documentSize, 0, 0);
            measureContents(path, std::min(turnOptions.repeats, 20));
            measureGoTo(std::min(turnOptions.repeats, 5));
        }
        for (int rotate : turnOptions.rotations) {
            for (int justify : turnOptions.justifications) {
                loadSettings(workspace, documentFont, documentSize, rotate, justify);
                display.CurrentFile = path;
                loadDocument();
                std::printf("\n  Rotate %d, JustifyText %d, %d rows per page\n", rotate, justify, display.linesPerPage);
                std::printf("  %-6s %-8s %4s %9s %9s %9s %9s %7s %7s %8s\n", "where", "turn", "n", "turn-med",
                    "turn-p99", "floor-med", "floor-p99", "r-med", "r-p99", "r-worst");
                std::string configLabel = label + ", Rotate " + std::to_string(rotate) + ", JustifyText " + std::to_string(justify);
                turnPages(path, turnOptions, configLabel.c_str());
                firstVisits(path);
            }
        }
    }
    if (options.documents.empty() && !options.loadOnly)
        hardLines(workspace, options.generateDir.empty() ? workspace.path() : options.generateDir, fontPath, options.size,
            options.hardLineLimit);
    return finishVerdicts();
}
