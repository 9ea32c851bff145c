// Background music: the playlist scan, the player's command lines, steering the running player
// through the control pipe, stopping it, the finished track, and the control pipe's own safety.

#include "FakePlayer.h"
#include "TestSupport.h"

#include "audio/ControlPipe.h"
#include "shell/Globals.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testing_support;

namespace {

// Ends the test program (and so fails the test) if a call that must not wait hangs instead.
class HangGuard {
public:
    HangGuard() { alarm(30); }
    ~HangGuard() { alarm(0); }
};

// The button pad's clock, which the player reads to tell how long an entry played, held still
// unless the test moves it.
struct ManualClock {
    ManualClock() { input.setTickSource([this] { return now; }); }
    ~ManualClock() { input.setTickSource({}); }
    uint32_t now = 5000;
};

// A folder below "/tmp" that every user may write to (sticky, like "/tmp" itself) holding a
// pipe made there by the user "nobody" with mode 0666: a pipe anybody can write. Removed again
// at the end.
class ForeignPipe {
public:
    ForeignPipe()
    {
        char folder[] = "/tmp/lumora-shared-XXXXXX";
        if (!mkdtemp(folder))
            return;
        m_folder = folder;
        m_pipe = m_folder + "/fifofile";
        chmod(folder, 01777);
        const passwd* nobody = getpwnam("nobody");
        if (!nobody)
            return;
        const uid_t uid = nobody->pw_uid;
        const gid_t gid = nobody->pw_gid;
        pid_t child = fork();
        if (child == 0) {
            umask(0);
            bool made = setgid(gid) == 0 && setuid(uid) == 0 && mkfifo(m_pipe.c_str(), 0666) == 0;
            _exit(made ? 0 : 1);
        }
        int status = 0;
        m_made = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    ~ForeignPipe()
    {
        if (!m_pipe.empty())
            unlink(m_pipe.c_str());
        if (!m_folder.empty())
            rmdir(m_folder.c_str());
    }
    bool made() const { return m_made; }
    const std::string& path() const { return m_pipe; }

private:
    std::string m_folder;
    std::string m_pipe;
    bool m_made = false;
};

class AudioPlayerTest : public ::testing::Test {
protected:
    void SetUp() override { workspace.loadConfig(shippedConfig()); }
    void TearDown() override
    {
        audioPlayer.stop();
        audioPlayer.playlist.clear();
        audioPlayer.currentIndex = 0;
        audioPlayer.paused = false;
    }
    std::string folder(const std::string& name, const std::vector<std::string>& files)
    {
        workspace.makeFolder(name);
        for (const std::string& file : files)
            workspace.write(name + "/" + file, "x");
        return workspace.path() + "/" + name;
    }
    // Plays the entry and waits until the fake player reads the pipe.
    void playAndWait(size_t startsSoFar)
    {
        audioPlayer.play();
        ASSERT_TRUE(player.waitFor("ready", startsSoFar + 1));
    }

    TempWorkspace workspace;
    FakePlayer player { workspace.path() };
    HangGuard guard;
};

TEST_F(AudioPlayerTest, ScanTakesMusicFilesInByteOrderAndResets)
{
    std::string music = folder("music", { "b.mp3", "A.ogg", "c.txt", "song.flac", "TRACK.MP3", "mix.mp3.ogg" });
    audioPlayer.currentIndex = 7;
    audioPlayer.volume = 90;

    audioPlayer.scanFolder(music);

    const std::vector<std::string> expected = { music + "/A.ogg", music + "/TRACK.MP3", music + "/b.mp3",
        music + "/mix.mp3.ogg", music + "/song.flac" };
    EXPECT_EQ(audioPlayer.playlist, expected);
    EXPECT_EQ(audioPlayer.currentIndex, 0);
    EXPECT_EQ(audioPlayer.volume, 40);

    // The scan made the control pipe, private to us.
    struct stat status {};
    ASSERT_EQ(lstat(player.pipePath().c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(status.st_uid, geteuid());
}

TEST_F(AudioPlayerTest, ScanOfAMissingOrEmptyFolderGivesAnEmptyPlaylist)
{
    audioPlayer.playlist = { "stale" };
    audioPlayer.scanFolder(workspace.path() + "/nowhere");
    EXPECT_TRUE(audioPlayer.playlist.empty());
    audioPlayer.scanFolder(folder("empty", { "notes.txt" }));
    EXPECT_TRUE(audioPlayer.playlist.empty());
}

// The player gets the command line split at blanks and the file as its last argument; only a
// lower-case "m3u" extension makes it a playlist.
TEST_F(AudioPlayerTest, PlayerStartsWithTheCommandLineForTheEntry)
{
    std::string music = folder("lists", { "list.m3u", "list.M3U", "tune.mp3" });
    audioPlayer.scanFolder(music);
    ASSERT_EQ(audioPlayer.playlist.size(), 3u);
    const std::string input = "file=" + player.pipePath();
    const std::vector<std::vector<std::string>> expected = {
        { "-slave", "-input", input, music + "/list.M3U" },
        { "-slave", "-input", input, "-playlist", music + "/list.m3u" },
        { "-slave", "-input", input, music + "/tune.mp3" },
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        audioPlayer.currentIndex = static_cast<int32_t>(i);
        playAndWait(i);
        audioPlayer.stop();
    }
    EXPECT_EQ(player.starts(), expected);
    for (const std::string& program : player.linesOf("argv0"))
        EXPECT_EQ(program, player.scriptPath());
}

// The player alone uses the sound device: the mixer's own output, which would hold it open for
// the program's whole life playing silence, is open at no point.
static bool mixerOutputOpen()
{
    return Mix_QuerySpec(nullptr, nullptr, nullptr) != 0;
}

TEST_F(AudioPlayerTest, PlayPauseResumeAndStopSteerOnePlayerProcess)
{
    audioPlayer.scanFolder(folder("music", { "a.mp3", "b.mp3" }));
    EXPECT_FALSE(mixerOutputOpen());

    // Nothing to pause or stop yet.
    audioPlayer.togglePause();
    audioPlayer.stop();
    EXPECT_FALSE(audioPlayer.paused);
    EXPECT_TRUE(player.logLines().empty());

    playAndWait(0);
    EXPECT_TRUE(audioPlayer.playing);
    EXPECT_FALSE(audioPlayer.paused);
    EXPECT_NE(audioPlayer.music, nullptr);
    pid_t pid = player.latestPid();
    EXPECT_TRUE(processExists(pid));
    EXPECT_FALSE(mixerOutputOpen());

    audioPlayer.play(); // already playing: no second player
    audioPlayer.togglePause();
    EXPECT_TRUE(audioPlayer.paused);
    ASSERT_TRUE(player.waitFor("got", 1));
    audioPlayer.togglePause();
    EXPECT_FALSE(audioPlayer.paused);
    ASSERT_TRUE(player.waitFor("got", 2));
    audioPlayer.sendTrackStep(+1);
    audioPlayer.sendTrackStep(-1);
    ASSERT_TRUE(player.waitFor("got", 4));

    audioPlayer.stop();
    EXPECT_FALSE(audioPlayer.playing);
    EXPECT_EQ(audioPlayer.music, nullptr);
    EXPECT_FALSE(processExists(pid));
    EXPECT_FALSE(mixerOutputOpen());
    EXPECT_EQ(player.starts().size(), 1u);
    EXPECT_EQ(player.linesOf("got"), (std::vector<std::string> { "pause", "pause", "pt_step +1", "pt_step -1" }));
}

TEST_F(AudioPlayerTest, StepsWhilePlayingRestartTheNewEntryAndWrap)
{
    std::string music = folder("music", { "a.mp3", "b.mp3", "c.mp3" });
    audioPlayer.scanFolder(music);

    // While stopped a step only moves the current entry.
    audioPlayer.stepEntry(-1);
    EXPECT_EQ(audioPlayer.currentIndex, 2);
    audioPlayer.stepEntry(+1);
    EXPECT_EQ(audioPlayer.currentIndex, 0);
    EXPECT_TRUE(player.logLines().empty());

    playAndWait(0);
    pid_t first = player.latestPid();
    audioPlayer.stepEntry(-1); // wraps to the last entry
    ASSERT_TRUE(player.waitFor("ready", 2));
    EXPECT_FALSE(processExists(first));
    EXPECT_EQ(audioPlayer.currentIndex, 2);
    audioPlayer.stepEntry(+1); // wraps to the first entry
    ASSERT_TRUE(player.waitFor("ready", 3));
    EXPECT_EQ(audioPlayer.currentIndex, 0);
    EXPECT_TRUE(audioPlayer.playing);

    std::vector<std::string> played;
    for (const auto& arguments : player.starts())
        played.push_back(arguments.back());
    EXPECT_EQ(played, (std::vector<std::string> { music + "/a.mp3", music + "/c.mp3", music + "/a.mp3" }));
}

// A player that is gone (killed, or ended by itself) leaves no reader on the pipe: commands are
// skipped instead of waiting for one.
TEST_F(AudioPlayerTest, CommandsToAPlayerThatHasGoneAreSkipped)
{
    audioPlayer.scanFolder(folder("music", { "a.mp3" }));
    playAndWait(0);
    pid_t pid = player.latestPid();
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    while (sendPipeCommand(player.pipePath(), "") != PipeSend::NoReader)
        usleep(1000);

    audioPlayer.togglePause();
    audioPlayer.sendTrackStep(+1);
    EXPECT_EQ(sendPipeCommand(player.pipePath(), "pause\n"), PipeSend::NoReader);
    EXPECT_TRUE(player.linesOf("got").empty());
    audioPlayer.stop();
    EXPECT_FALSE(processExists(pid));
}

// A player that ignores SIGTERM is killed: the stop returns and no process is left.
TEST_F(AudioPlayerTest, StopEndsAPlayerThatIgnoresTerminate)
{
    audioPlayer.scanFolder(folder("music", { "stubborn.mp3" }));
    playAndWait(0);
    pid_t pid = player.latestPid();
    audioPlayer.stop();
    EXPECT_FALSE(processExists(pid));
}

// The end of a track is acted on by the main thread: the hook only records it.
TEST_F(AudioPlayerTest, AFinishedTrackMovesOnToTheNextEntryFromTheMainThread)
{
    ManualClock clock;
    std::string music = folder("music", { "a.mp3", "b-ends.mp3" });
    audioPlayer.scanFolder(music);
    audioPlayer.currentIndex = 1;
    playAndWait(0);

    // The player of the last entry quits by itself; the next service wraps to the first entry.
    while (player.starts().size() < 2)
        audioPlayer.serviceFinished();
    ASSERT_TRUE(player.waitFor("ready", 2));
    EXPECT_EQ(player.starts().back().back(), music + "/a.mp3");
    EXPECT_EQ(audioPlayer.currentIndex, 0);
    EXPECT_TRUE(audioPlayer.playing);

    // The mixer's hook changes nothing by itself. (The first entry has played a minute.)
    clock.now += 60000;
    AudioPlayer::onMusicFinished();
    EXPECT_EQ(audioPlayer.currentIndex, 0);
    audioPlayer.serviceFinished();
    EXPECT_EQ(audioPlayer.currentIndex, 1);
    ASSERT_TRUE(player.waitFor("start", 3));

    // A track that ends after the user stopped starts nothing.
    audioPlayer.stop();
    AudioPlayer::onMusicFinished();
    audioPlayer.serviceFinished();
    EXPECT_FALSE(audioPlayer.playing);
    EXPECT_EQ(audioPlayer.currentIndex, 1);
    EXPECT_EQ(player.starts().size(), 3u);
}

// Any screen that waits for buttons keeps the music going: the poll itself starts the next track.
TEST_F(AudioPlayerTest, AFinishedTrackMovesOnWhileAnyScreenPolls)
{
    std::string music = folder("music", { "a-ends.mp3", "b.mp3" });
    audioPlayer.scanFolder(music);
    playAndWait(0);

    ScriptedButtons buttons;
    for (int i = 0; i < 2000 && player.starts().size() < 2; ++i) {
        buttons.idle();
        input.poll();
        usleep(1000);
    }
    ASSERT_TRUE(player.waitFor("ready", 2));
    EXPECT_EQ(player.starts().back().back(), music + "/b.mp3");
    EXPECT_EQ(audioPlayer.currentIndex, 1);
}

TEST_F(AudioPlayerTest, EmptyPlaylistAndStaleIndicesStayInsideThePlaylist)
{
    audioPlayer.scanFolder(folder("empty", {}));
    audioPlayer.play();
    EXPECT_FALSE(audioPlayer.playing);
    audioPlayer.stepEntry(-1);
    EXPECT_EQ(audioPlayer.currentIndex, -1);
    audioPlayer.play();
    EXPECT_FALSE(audioPlayer.playing);
    audioPlayer.stepEntry(+1);
    EXPECT_EQ(audioPlayer.currentIndex, 0);
    audioPlayer.stepEntry(+1);
    EXPECT_EQ(audioPlayer.currentIndex, 0);
    AudioPlayer::onMusicFinished();
    audioPlayer.serviceFinished();
    EXPECT_FALSE(audioPlayer.playing);

    // An index left beyond a shorter playlist plays the first entry.
    std::string music = folder("music", { "a.mp3", "b.mp3" });
    audioPlayer.scanFolder(music);
    audioPlayer.currentIndex = 7;
    playAndWait(0);
    EXPECT_EQ(player.starts().back().back(), music + "/a.mp3");
    pid_t pid = player.latestPid();

    // A rescan leaves the running player alone; a later step with nothing to play stops it.
    audioPlayer.scanFolder(workspace.path() + "/empty");
    EXPECT_TRUE(audioPlayer.playing);
    EXPECT_TRUE(processExists(pid));
    audioPlayer.stepEntry(+1);
    EXPECT_FALSE(audioPlayer.playing);
    EXPECT_FALSE(processExists(pid));
    AudioPlayer::onMusicFinished();
    audioPlayer.serviceFinished();
    EXPECT_FALSE(audioPlayer.playing);

    // A player that ends after a rescan emptied the playlist is followed by nothing, quietly.
    audioPlayer.scanFolder(music);
    playAndWait(1);
    pid = player.latestPid();
    audioPlayer.scanFolder(workspace.path() + "/empty");
    StderrCapture errors;
    AudioPlayer::onMusicFinished();
    audioPlayer.serviceFinished();
    EXPECT_FALSE(audioPlayer.playing);
    EXPECT_FALSE(processExists(pid));
    EXPECT_EQ(errors.text(), "");
}

// Every entry ends at once (files the player cannot play): after one round of entries that each
// ended within a second, the music stops and says so once; an entry that played a second or
// more starts the round again. Playing again is a new round.
TEST_F(AudioPlayerTest, APlaylistThatCannotPlayStopsAfterOneRound)
{
    ManualClock clock;
    const std::string music = folder("music", { "a-ends.mp3", "b-ends.mp3", "c-ends.mp3" });
    audioPlayer.scanFolder(music);
    // Services the player until the entry that ended has been followed by the next (or the
    // music stopped), so that the clock can be moved while the next one plays.
    auto serviceUntilNextEntry = [&] {
        const int32_t from = audioPlayer.currentIndex;
        for (int tries = 0; tries < 10000 && audioPlayer.playing && audioPlayer.currentIndex == from; ++tries) {
            audioPlayer.serviceFinished();
            usleep(1000);
        }
    };
    auto played = [&] {
        std::vector<std::string> names;
        for (const auto& arguments : player.starts())
            names.push_back(arguments.back().substr(music.size() + 1));
        return names;
    };

    StderrCapture errors;
    audioPlayer.play();
    serviceUntilNextEntry();   // a ended at once; b starts
    clock.now += 1000;
    serviceUntilNextEntry();   // b played a second; c starts a new round
    for (int i = 0; i < 3; ++i)
        serviceUntilNextEntry(); // c, a and b end at once: one full round
    EXPECT_FALSE(audioPlayer.playing);
    EXPECT_EQ(audioPlayer.currentIndex, 2);
    for (int i = 0; i < 20; ++i) {
        audioPlayer.serviceFinished();
        usleep(1000);
    }
    EXPECT_EQ(played(), (std::vector<std::string> { "a-ends.mp3", "b-ends.mp3", "c-ends.mp3", "a-ends.mp3", "b-ends.mp3" }));

    // The user plays again: the current entry starts and gets a new round.
    audioPlayer.play();
    ASSERT_TRUE(player.waitFor("ready", 6));
    EXPECT_EQ(played().back(), "c-ends.mp3");
    EXPECT_TRUE(audioPlayer.playing);
    audioPlayer.stop();
    EXPECT_EQ(errors.text(), "Error: every entry of the playlist ended within a second; the music stops\n");
}

// No player installed (the device's player path is often absent): one line says so, and nothing
// plays: the state is stopped, as the player view shows it, pause changes nothing, and no round
// of further entries is tried, on its own or after a step.
TEST_F(AudioPlayerTest, AMissingPlayerShowsNothingPlayingAndSaysSoOnce)
{
    audioPlayer.scanFolder(folder("music", { "a.mp3", "b.mp3" }));
    const std::string missing = workspace.path() + "/no-such-player";
    AudioPlayer::setPlayerPath(missing);
    StderrCapture errors;
    audioPlayer.play();
    EXPECT_FALSE(audioPlayer.playing);
    audioPlayer.togglePause();
    EXPECT_FALSE(audioPlayer.paused);
    for (int pass = 0; pass < 5; ++pass)
        audioPlayer.serviceFinished();
    audioPlayer.stepEntry(+1);
    EXPECT_FALSE(audioPlayer.playing);
    EXPECT_EQ(audioPlayer.currentIndex, 1);
    EXPECT_EQ(errors.text(), "Error: couldn't start the player " + missing + ": No such file or directory\n");
}

// "/tmp" is shared: a pipe there that another user made, and that anybody may write, would let
// them steer the player (and through its commands run programs as us). The player is handed a
// pipe in a folder of our own instead, said in one line; the folder goes when it is no longer
// used. Commands go to the private pipe, nothing to the other user's.
TEST_F(AudioPlayerTest, AnotherUsersPipeIsNeverHandedToThePlayer)
{
    if (geteuid() != 0)
        LUMORA_SKIP(Lack::Machine, "making a pipe as another user needs root");
    ForeignPipe foreign;
    ASSERT_TRUE(foreign.made()) << "could not make a pipe as the user nobody";
    struct stat status {};
    ASSERT_EQ(lstat(foreign.path().c_str(), &status), 0);
    ASSERT_TRUE(S_ISFIFO(status.st_mode));
    ASSERT_EQ(status.st_mode & 07777, 0666u);
    ASSERT_NE(status.st_uid, geteuid());
    const int foreignReader = open(foreign.path().c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(foreignReader, 0);
    AudioPlayer::setPipePath(foreign.path());

    const std::string music = folder("music", { "a.mp3" });
    std::string privatePipe;
    {
        StderrCapture errors;
        audioPlayer.scanFolder(music);
        privatePipe = audioPlayer.controlPipe().path();
        EXPECT_EQ(errors.text(),
            "Control pipe '" + foreign.path() + "' is not a private pipe of ours; using '" + privatePipe + "' instead\n");
    }
    const std::string privateFolder = audioPlayer.controlPipe().privateFolder();
    ASSERT_EQ(privatePipe, privateFolder + "/fifofile");
    EXPECT_EQ(privateFolder.rfind("/tmp/lumora-", 0), 0u);
    ASSERT_EQ(lstat(privateFolder.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_EQ(status.st_uid, geteuid());
    ASSERT_EQ(lstat(privatePipe.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, 0600u);

    playAndWait(0);
    EXPECT_EQ(player.starts(), (std::vector<std::vector<std::string>> { { "-slave", "-input", "file=" + privatePipe, music + "/a.mp3" } }));
    audioPlayer.togglePause();
    ASSERT_TRUE(player.waitFor("got", 1));
    EXPECT_TRUE(audioPlayer.paused);
    char buffer[16];
    EXPECT_LE(read(foreignReader, buffer, sizeof buffer), 0);
    close(foreignReader);

    // A rescan keeps the same private pipe while the other user's is still there, so the running
    // player stays steerable; one whose pipe is fine again gives up the folder.
    audioPlayer.scanFolder(music);
    EXPECT_EQ(audioPlayer.controlPipe().path(), privatePipe);
    audioPlayer.togglePause();
    ASSERT_TRUE(player.waitFor("got", 2));
    audioPlayer.stop();
    AudioPlayer::setPipePath(player.pipePath());
    audioPlayer.scanFolder(music);
    EXPECT_EQ(audioPlayer.controlPipe().path(), player.pipePath());
    EXPECT_NE(lstat(privateFolder.c_str(), &status), 0);

    // At shutdown the pipe object takes its folder with it.
    std::string shutdownFolder;
    {
        ControlPipe pipe;
        StderrCapture errors;
        pipe.prepare(foreign.path());
        shutdownFolder = pipe.privateFolder();
        ASSERT_FALSE(shutdownFolder.empty());
        EXPECT_EQ(lstat((shutdownFolder + "/fifofile").c_str(), &status), 0);
    }
    EXPECT_NE(lstat(shutdownFolder.c_str(), &status), 0);
}

TEST(AudioPathsTest, DefaultsEnvironmentAndTestChoice)
{
    struct Case {
        const char* variable;
        const char* fallback;
        std::string (*get)();
        void (*set)(const std::string&);
    };
    const Case cases[] = {
        { "LUMORA_PLAYER", "/boot/local/apps/mplayer/mplayer.dge", AudioPlayer::playerPath, AudioPlayer::setPlayerPath },
        { "LUMORA_FIFO", "/tmp/fifofile", AudioPlayer::pipePath, AudioPlayer::setPipePath },
        { "LUMORA_MIXER", "/dev/mixer", AudioPlayer::mixerPath, AudioPlayer::setMixerPath },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable);
        const char* saved = getenv(c.variable);
        std::string savedValue = saved ? saved : "";
        c.set("");
        unsetenv(c.variable);
        EXPECT_EQ(c.get(), c.fallback);
        setenv(c.variable, "", 1);
        EXPECT_EQ(c.get(), c.fallback);
        setenv(c.variable, "/from/environment", 1);
        EXPECT_EQ(c.get(), "/from/environment");
        c.set("/from/test");
        EXPECT_EQ(c.get(), "/from/test");
        c.set("");
        if (saved)
            setenv(c.variable, savedValue.c_str(), 1);
        else
            unsetenv(c.variable);
    }
}

TEST(PlayerCommandLineTest, SplitsAtBlanksLikeTheMixer)
{
    EXPECT_EQ(PlayerProcess::splitCommandLine("/usr/bin/mplayer  -nolirc\t-slave -input file=/tmp/p "),
        (std::vector<std::string> { "/usr/bin/mplayer", "-nolirc", "-slave", "-input", "file=/tmp/p" }));
    EXPECT_TRUE(PlayerProcess::splitCommandLine("   ").empty());
}

// The pipe is written only when it is our own pipe, reached without a link, and read by someone.
class ControlPipeTest : public ::testing::Test {
protected:
    std::string at(const std::string& name) { return workspace.path() + "/" + name; }
    std::string drain(int fd)
    {
        char buffer[64];
        ssize_t got = read(fd, buffer, sizeof buffer);
        return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : std::string();
    }
    TempWorkspace workspace;
    HangGuard guard;
};

TEST_F(ControlPipeTest, WritesTheCommandBytesOnlyIntoOurOwnReadPipe)
{
    const std::string pipe = at("pipe");
    EXPECT_EQ(createControlPipe(pipe), 0);
    EXPECT_EQ(sendPipeCommand(pipe, "pause\n"), PipeSend::NoReader);

    int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(sendPipeCommand(pipe, "pause\n"), PipeSend::Sent);
    EXPECT_EQ(sendPipeCommand(pipe, "pt_step +1\n"), PipeSend::Sent);
    EXPECT_EQ(drain(reader), "pause\npt_step +1\n");

    // A link to the very same pipe is not followed.
    ASSERT_EQ(symlink(pipe.c_str(), at("link").c_str()), 0);
    EXPECT_EQ(sendPipeCommand(at("link"), "pause\n"), PipeSend::Refused);
    EXPECT_EQ(drain(reader), "");
    close(reader);

    // A plain file planted under the name is neither replaced nor written.
    workspace.write("planted", "keep");
    EXPECT_EQ(createControlPipe(at("planted")), EEXIST);
    EXPECT_EQ(sendPipeCommand(at("planted"), "pause\n"), PipeSend::Refused);
    EXPECT_EQ(workspace.read("planted"), "keep");
    EXPECT_EQ(sendPipeCommand(at("missing"), "pause\n"), PipeSend::Refused);
    EXPECT_FALSE(workspace.exists("missing"));

    // A pipe of ours that others may write is not private; the link is not one either.
    ASSERT_EQ(mkfifo(at("open-pipe").c_str(), 0600), 0);
    ASSERT_EQ(chmod(at("open-pipe").c_str(), 0620), 0);
    EXPECT_EQ(createControlPipe(at("open-pipe")), EEXIST);
    EXPECT_EQ(createControlPipe(at("link")), EEXIST);

    // Creating it again finds it ours; a folder that is missing is mkfifo's own error.
    StderrCapture errors;
    EXPECT_EQ(createControlPipe(pipe), 0);
    EXPECT_EQ(createControlPipe(at("no-folder/pipe")), ENOENT);
    EXPECT_EQ(errors.text(), "");
}

// A player that leaves between the open of the pipe and the write: the write meets a pipe
// without a reader, which raises SIGPIPE and, unhandled, ends the program. The command is
// dropped and nothing else changes: the signal is neither left waiting nor its handling changed.
TEST_F(ControlPipeTest, ACommandToAReaderThatJustLeftIsDroppedWithoutTheSignal)
{
    const std::string pipe = at("pipe");
    ASSERT_EQ(createControlPipe(pipe), 0);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        int writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        ASSERT_GE(writer, 0);
        close(reader);
        EXPECT_EQ(writePipeCommand(writer, "pause\n"), PipeSend::NoReader);
        close(writer);

        sigset_t pending;
        sigpending(&pending);
        EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
        sigset_t mask;
        pthread_sigmask(SIG_BLOCK, nullptr, &mask);
        EXPECT_EQ(sigismember(&mask, SIGPIPE), 0);
        struct sigaction action {};
        sigaction(SIGPIPE, nullptr, &action);
        EXPECT_EQ(action.sa_handler, SIG_DFL);
    }
}

}
