/*
 * Runs the player view as a loop of its own: each pass redraws the whole screen from the player's
 * current state, polls the input and acts on at most one action. Since the next pass redraws
 * everything, the action branches need no drawing of their own. The bar table and the two draw
 * helpers serve that redraw.
 */
#include "audio/AudioPlayer.h"

#include "display/Display.h"
#include "display/ScrollingList.h"
#include "input/Input.h"

namespace {

// The transport buttons, in the order the view moves through them.
enum TransportButton { PlayButton = 0, PauseButton = 1, StopButton = 2 };

// Labels of the state line.
constexpr int PausedLabel = 17;
constexpr int PlayingLabel = 18;
constexpr int StoppedLabel = 19;

// A path without a slash comes back whole, and one ending in a slash gives an empty name.
std::string baseName(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One bar of the volume meter: where it stands, how tall it is, from which volume it is lit.
struct MeterBar {
    int fromRight;
    int top;
    int height;
    int litFrom;
};

// Every bar is 3 pixels wide and ends on the row 16 pixels above the bottom.
const MeterBar MeterBars[] = {
    { 45, 22, 6, 1 },
    { 40, 24, 8, 11 },
    { 35, 27, 11, 21 },
    { 30, 29, 13, 31 },
    { 25, 32, 16, 41 },
    { 20, 34, 18, 51 },
    { 15, 37, 21, 61 },
    { 10, 39, 23, 71 },
};

}

// Returns only on Exit or Player and leaves playback as it is. The selected button is local, so
// every call starts on Play.
void AudioPlayer::showPlayer()
{
    Input& buttons = display.input;
    int button = PlayButton;
    for (;;) {
        // The view is a loop of its own: the music must go on to the next entry from here too.
        serviceFinished();

        const int W = display.logicalWidth;
        const int H = display.logicalHeight;
        const int rowHeight = display.menuLineHeight;
        // With a logical height of 240 and a line height of 20, (240 - 51) / 20 gives 9 rows,
        // numbered 0 to 8. The test keeps a line height of zero out of the division.
        const int rows = rowHeight > 0 ? (H - 51) / rowHeight : 0;
        // The playing entry is highlighted; past the first page it stands on the last row.
        ScrollingList list(static_cast<int>(playlist.size()));
        // The list is built anew on every pass, so a changed currentIndex shows at the next redraw
        // with no scroll state to keep.
        list.setLastRow(rows - 1);
        list.showOnLastRow(currentIndex);

        display.clear();
        display.fillRoundRect(3, 3, W - 6, H - 56, 4, display.MainFG);
        display.fillRoundRect(4, 4, W - 8, H - 58, 4, display.MainBG);
        for (int r = 0; r <= list.lastRow(); ++r) {
            const int entry = list.entryOnRow(r);
            const int y = r * rowHeight + 5;
            if (entry == list.highlighted())
                display.fillRoundRect(6, y, W - 12, rowHeight, 3, display.StatBarBG);
            // A row whose entry lies outside the playlist stays blank; the check has to come
            // before the index into playlist.
            if (entry >= 0 && entry < list.count())
                display.drawTextClipped(8, y, W - 12, rowHeight, baseName(playlist[static_cast<size_t>(entry)]),
                    display.menuFont);
        }

        std::string state;
        if (!playing)
            state = display.labels[StoppedLabel];
        else if (paused)
            state = display.labels[PausedLabel] + "...";
        else
            state = display.labels[PlayingLabel] + "...";
        display.drawText(8, H - 52, state, display.menuFont);

        const int buttonY = H - 29;
        // The enum values double as positions, so they must stay consecutive: at a width of 320
        // the buttons start at x 54, 118 and 182, each centred on a multiple of W / 5.
        for (int icon = PlayButton; icon <= StopButton; ++icon)
            drawButton(icon, (icon + 1) * (W / 5) - 10, buttonY, icon == button ? Highlight::On : Highlight::Off);
        drawVolumeMeter();
        display.present();

        buttons.poll();
        // If several actions fire in the same poll, only the first one in this chain takes effect.
        if (buttons.triggered(Action::Left)) {
            if (button > PlayButton)
                --button;
        } else if (buttons.triggered(Action::Right)) {
            if (button < StopButton)
                ++button;
        } else if (buttons.triggered(Action::LineUp)) {
            stepEntry(-1);
        } else if (buttons.triggered(Action::LineDown)) {
            stepEntry(+1);
        } else if (buttons.triggered(Action::VolUp)) {
            changeVolume(+5);
        } else if (buttons.triggered(Action::VolDown)) {
            changeVolume(-5);
        } else if (buttons.triggered(Action::PageUp)) {
            sendTrackStep(-1);
        } else if (buttons.triggered(Action::PageDown)) {
            sendTrackStep(+1);
        } else if (buttons.triggered(Action::Select)) {
            // togglePause serves both directions, so each button checks the state first: Play
            // starts or resumes but never pauses, and Pause never resumes.
            if (button == PlayButton) {
                if (!playing)
                    play();
                else if (paused)
                    togglePause();
            } else if (button == PauseButton) {
                if (playing && !paused)
                    togglePause();
            } else if (playing) {
                stop();
            }
        } else if (buttons.triggered(Action::Exit) || buttons.triggered(Action::Player)) {
            return;
        }
    }
}

void AudioPlayer::drawButton(int icon, int x, int y, Highlight highlight)
{
    display.fillRoundRect(x, y, 20, 20, 7, highlight == Highlight::On ? display.MenuHiBG : display.StatBarBG);
    switch (icon) {
    case PlayButton:
        // A triangle pointing right, one column at a time.
        for (int i = 0; i < 8; ++i)
            display.fillRect(x + 5 + i, y + 3 + i, i, 14 - 2 * i, display.MainFG);
        break;
    case PauseButton:
        display.fillRect(x + 5, y + 5, 4, 11, display.MainFG);
        display.fillRect(x + 12, y + 5, 4, 11, display.MainFG);
        break;
    case StopButton:
        display.fillRect(x + 5, y + 5, 11, 11, display.MainFG);
        break;
    default:
        break;
    }
}

void AudioPlayer::drawVolumeMeter()
{
    const int W = display.logicalWidth;
    const int H = display.logicalHeight;
    // The threshold is inclusive: volume 35 lights the four bars from 1, 11, 21 and 31, and volume
    // 0 lights none.
    for (const MeterBar& bar : MeterBars)
        display.fillRect(W - bar.fromRight, H - bar.top, 3, bar.height,
            volume >= bar.litFrom ? display.MenuHiBG : display.MainFG);
}
