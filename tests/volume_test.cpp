// The sound card's master volume: steps and limits, the value written to the mixer device, the
// message when the device cannot be used, and the volume buttons of the player view.

#include "TestSupport.h"

#include "shell/Globals.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace testing_support;

namespace {

// What reached the stand-in mixer device: the request, the value, and whether it was opened
// for writing only.
struct MixerWrite {
    unsigned long request;
    int value;
    bool writeOnly;
};

// The file that plays the mixer device, known by its device and inode numbers.
struct StandInMixer {
    bool active = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::vector<MixerWrite> writes;
};
StandInMixer standIn;

}

// No test machine has a sound card's mixer. Every ioctl of this test program comes here: a
// request on the stand-in mixer file is recorded and answered as a mixer would; every other
// request goes to the kernel unchanged.
extern "C" int ioctl(int fd, unsigned long request, ...) noexcept
{
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    struct stat status {};
    if (standIn.active && fstat(fd, &status) == 0 && status.st_dev == standIn.device && status.st_ino == standIn.inode) {
        bool writeOnly = (fcntl(fd, F_GETFL) & O_ACCMODE) == O_WRONLY;
        standIn.writes.push_back({ request, *static_cast<int*>(argument), writeOnly });
        return 0;
    }
    return static_cast<int>(syscall(SYS_ioctl, fd, request, argument));
}

namespace {

constexpr unsigned long WriteMasterVolume = 0xC0044D00;

class VolumeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        workspace.loadConfig(shippedConfig());
        const std::string mixer = workspace.path() + "/mixer";
        workspace.write("mixer", "");
        struct stat status {};
        ASSERT_EQ(stat(mixer.c_str(), &status), 0);
        standIn = StandInMixer { true, status.st_dev, status.st_ino, {} };
        AudioPlayer::setMixerPath(mixer);
    }
    void TearDown() override
    {
        standIn.active = false;
        AudioPlayer::setMixerPath("");
        AudioPlayer::setPipePath("");
        audioPlayer.playlist.clear();
    }
    std::vector<int> writtenValues() const
    {
        std::vector<int> values;
        for (const MixerWrite& write : standIn.writes) {
            EXPECT_EQ(write.request, WriteMasterVolume);
            EXPECT_TRUE(write.writeOnly);
            values.push_back(write.value);
        }
        return values;
    }
    TempWorkspace workspace;
};

TEST_F(VolumeTest, StepsStayWithinZeroToHundredAndAreWrittenToBothChannels)
{
    struct Case {
        int from;
        int delta;
        int to;
    };
    const Case cases[] = {
        { 40, +5, 45 }, { 45, -5, 40 }, { 98, +5, 100 }, { 100, +5, 100 }, { 3, -5, 0 }, { 0, -5, 0 },
        { 50, 2147483647, 100 }, { 50, -2147483647 - 1, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << " + " << c.delta);
        standIn.writes.clear();
        audioPlayer.volume = c.from;
        StderrCapture errors;
        audioPlayer.changeVolume(c.delta);
        EXPECT_EQ(errors.text(), "");
        EXPECT_EQ(audioPlayer.volume, c.to);
        EXPECT_EQ(writtenValues(), std::vector<int> { c.to + 256 * c.to });
    }
}

TEST_F(VolumeTest, AMixerThatCannotBeUsedIsReportedAndTheVolumeKept)
{
    workspace.makeFolder("folder");
    workspace.write("plain", "");
    const std::string unusable[] = {
        workspace.path() + "/missing",  // no device at all, as on a machine without a sound card
        workspace.path() + "/folder",   // cannot be opened for writing
        workspace.path() + "/plain",    // opens, but refuses the mixer's request
    };
    for (const std::string& path : unusable) {
        SCOPED_TRACE(path);
        AudioPlayer::setMixerPath(path);
        audioPlayer.volume = 40;
        StderrCapture errors;
        audioPlayer.changeVolume(+5);
        EXPECT_EQ(errors.text(), "Failed opening mixer for write - VOLUME\n");
        EXPECT_EQ(audioPlayer.volume, 45);
    }
    EXPECT_TRUE(standIn.writes.empty());
}

// The scan sets 40 without touching the card; the first VolUp in the player view writes 45 to
// both channels and lights the fifth bar of the meter.
TEST_F(VolumeTest, FirstVolumeUpAfterAScanWritesFortyFive)
{
    AudioPlayer::setPipePath(workspace.path() + "/pipe");
    workspace.makeFolder("music");
    audioPlayer.volume = 90;
    audioPlayer.scanFolder(workspace.path() + "/music");
    EXPECT_EQ(audioPlayer.volume, 40);
    EXPECT_TRUE(standIn.writes.empty());

    const Colour lit { 128, 128, 255 };
    const int barFive = display.logicalWidth - 25 + 1;
    const int barFiveBottom = display.logicalHeight - 17;
    ScriptedButtons script;
    script.then([&] { EXPECT_NE(canvasPixel(barFive, barFiveBottom), lit); });
    script.tap(Action::VolUp);
    script.then([&] {
        EXPECT_EQ(audioPlayer.volume, 45);
        EXPECT_EQ(writtenValues(), std::vector<int> { 45 + 256 * 45 });
        EXPECT_EQ(canvasPixel(barFive, barFiveBottom), lit);
    });
    script.tap(Action::VolDown);
    script.then([&] {
        EXPECT_EQ(audioPlayer.volume, 40);
        EXPECT_EQ(writtenValues(), (std::vector<int> { 45 + 256 * 45, 40 + 256 * 40 }));
    });
    script.hold({ input.binding(Action::Exit).pairs[0].first });
    audioPlayer.showPlayer();
    EXPECT_EQ(script.remaining(), 0u);
}

}
