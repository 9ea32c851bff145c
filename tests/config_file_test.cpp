// The configuration file: how hand-edited lines load, how the chosen document is stored, and
// that lumora.cfg survives a read-only file, a read-only folder and a process killed while it
// rewrites the file.

#include "SettingsDump.h"
#include "TestSupport.h"

#include "display/Display.h"
#include "input/Input.h"
#include "settings/ConfigFileIO.h"
#include "shell/Globals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <pwd.h>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testing_support;

namespace {

// The text without its line that begins with the given start.
std::string withoutLine(std::string text, const std::string& start)
{
    const size_t at = text.compare(0, start.size(), start) == 0 ? 0 : text.find("\n" + start) + 1;
    if (at == 0 && text.compare(0, start.size(), start) != 0)
        return text;
    text.erase(at, text.find('\n', at) + 1 - at);
    return text;
}

class ConfigFileTest : public ::testing::Test {
protected:
    TempWorkspace workspace;
};

// Hand-edited lines, each loaded on its own after the shipped file's defaults.
TEST_F(ConfigFileTest, HandEditedLinesLoadAsTheirKindsSay)
{
    struct Case {
        const char* description;
        std::string text;
        std::function<void()> check;
    };
    const Case cases[] = {
        { "CR LF line ends", "MainFontSize=14\r\nCurrentFile=\"books/a.txt\"\r\nMainFG=\"00FF00\"\r\n",
          [] {
              EXPECT_EQ(display.MainFontSize, 14);
              EXPECT_EQ(display.CurrentFile, "books/a.txt");
              EXPECT_EQ(display.MainFG, (Colour { 0, 255, 0 }));
          } },
        { "only the first carriage return goes", "DocBase=\"a\rb\r\"\n",
          [] { EXPECT_EQ(display.DocBase, "ab\r"); } },
        { "spaces outside and inside quotes", "  DocBase  =   \"  my books \"  \n",
          [] { EXPECT_EQ(display.DocBase, "  my books "); } },
        { "every quote at the ends goes, inner ones stay", "AudioBase=\"\"a\"b\"\"\"\nBackground=\"\n",
          [] {
              EXPECT_EQ(display.AudioBase, "a\"b");
              EXPECT_EQ(display.Background, "");
          } },
        { "quotes before spaces are not removed twice", "Language=\" \"\n",
          [] { EXPECT_EQ(display.Language, " "); } },
        { "tab before the equals sign", "MainFontSize\t=20\n", [] { EXPECT_EQ(display.MainFontSize, 10); } },
        { "tab is not trimmed from a value", "DocBase=\tx\n", [] { EXPECT_EQ(display.DocBase, "\tx"); } },
        { "a line without equals sign is key and value", "Rotate=90\nRotate\n",
          [] { EXPECT_EQ(display.Rotate, 0); } },
        { "later equals signs belong to the value", "CurrentFile=\"a=b.txt\"\nMainFontSize=12=3\n",
          [] {
              EXPECT_EQ(display.CurrentFile, "a=b.txt");
              EXPECT_EQ(display.MainFontSize, 12);
          } },
        { "comments, unknown and lower-case keys", "#MainFontSize=20\nmainfontsize=20\nFoo=1\n\n=5\n",
          [] { EXPECT_EQ(display.MainFontSize, 10); } },
        { "repeated keys: the last one wins", "MainFontSize=11\nMainFontSize=13\n",
          [] { EXPECT_EQ(display.MainFontSize, 13); } },
        { "last line without line feed", "KeyDelay=250", [] { EXPECT_EQ(input.KeyDelay, 250); } },
        { "integers read as decimal",
          "JustifyText= -5\nMenuFontSize=12abc\nKeyDelay=abc\nKeyRepeat=0x1F\nLCDShutOff=010\n"
          "Speed=+70\nminSpeed=\" 60\"\n",
          [] {
              EXPECT_EQ(display.JustifyText, -5);
              EXPECT_EQ(display.MenuFontSize, 12);
              EXPECT_EQ(input.KeyDelay, 0);
              EXPECT_EQ(input.KeyRepeat, 0);
              EXPECT_EQ(input.LCDShutOff, 10);
              EXPECT_EQ(input.Speed, 70);
              EXPECT_EQ(input.minSpeed, 60);
          } },
        { "integers beyond 32 bits stay at the limit", "KeyDelay=99999999999\nKeyRepeat=-99999999999\n",
          [] {
              EXPECT_EQ(input.KeyDelay, INT32_MAX);
              EXPECT_EQ(input.KeyRepeat, INT32_MIN);
          } },
        { "colours in any case, short and damaged",
          "MainFG=\"ff8000\"\nMainBG=\"FF8000\"\nStatBarBG=\"FF80\"\nMenuHiBG=\"a0b0c\"\n",
          [] {
              EXPECT_EQ(display.MainFG, (Colour { 255, 128, 0 }));
              EXPECT_EQ(display.MainBG, (Colour { 255, 128, 0 }));
              EXPECT_EQ(display.StatBarBG, (Colour { 255, 128, 0 }));
              EXPECT_EQ(display.MenuHiBG, (Colour { 160, 176, 12 }));
          } },
        { "colour pairs stop at a non-hexadecimal character; extra characters are ignored",
          "MainFG=\"1G2345\"\nMainBG=\"-10000\"\nStatBarBG=\"0A0B0C0D\"\nMenuHiBG=\"F\"\n",
          [] {
              EXPECT_EQ(display.MainFG, (Colour { 1, 35, 69 }));
              EXPECT_EQ(display.MainBG, (Colour { 0, 0, 0 }));
              EXPECT_EQ(display.StatBarBG, (Colour { 10, 11, 12 }));
              EXPECT_EQ(display.MenuHiBG, (Colour { 15, 0, 0 }));
          } },
        { "an empty colour is black", "MainFG=\"\"\n", [] { EXPECT_EQ(display.MainFG, (Colour { 0, 0, 0 })); } },
        { "binding with two pieces", "Player=\"4+5,6\"\n",
          [] { EXPECT_EQ(bindingPairs(Action::Player), "(4,5)(6,19)(19,19)"); } },
        { "binding piece ending with a plus", "GoStart=\"3+\"\n",
          [] { EXPECT_EQ(bindingPairs(Action::GoStart), "(3,0)(19,19)(19,19)"); } },
        { "octal and hexadecimal codes",
          "Left=\"010\"\nRight=\"0x0C\"\nMenu=\"0X11+ 07\"\nExit=\"09\"\nSelect=\"0x\"\n",
          [] {
              EXPECT_EQ(bindingPairs(Action::Left), "(8,19)(19,19)(19,19)");
              EXPECT_EQ(bindingPairs(Action::Right), "(12,19)(19,19)(19,19)");
              EXPECT_EQ(bindingPairs(Action::Menu), "(17,7)(19,19)(19,19)");
              EXPECT_EQ(bindingPairs(Action::Exit), "(0,19)(19,19)(19,19)");
              EXPECT_EQ(bindingPairs(Action::Select), "(0,19)(19,19)(19,19)");
          } },
        { "empty binding, pieces after the third, spaces around a plus",
          "Exit=\"\"\nSelect=\"1,2,3,4\"\nPageUp= \" 5 + 6\" \n",
          [] {
              EXPECT_EQ(bindingPairs(Action::Exit), "(0,19)(19,19)(19,19)");
              EXPECT_EQ(bindingPairs(Action::Select), "(1,19)(2,19)(3,19)");
              EXPECT_EQ(bindingPairs(Action::PageUp), "(5,6)(19,19)(19,19)");
          } },
        { "a later line sets only the pairs it lists", "Player=\"1,2,3\"\nPlayer=\"4+5\"\n",
          [] { EXPECT_EQ(bindingPairs(Action::Player), "(4,5)(2,19)(3,19)"); } },
        { "codes outside the pad are kept as read", "VolUp=\"-1\"\nVolDown=\"25+0x100\"\n",
          [] {
              EXPECT_EQ(bindingPairs(Action::VolUp), "(-1,19)(19,19)(19,19)");
              EXPECT_EQ(bindingPairs(Action::VolDown), "(25,256)(19,19)(19,19)");
          } },
        { "a file from before the reading menu binds it to the A-Key alone", withoutLine(shippedConfig(), "Navigate="),
          [] {
              EXPECT_EQ(bindingPairs(Action::Navigate), "(12,19)(19,19)(19,19)");
              EXPECT_EQ(bindingPairs(Action::Hibernate), "(12,18)(19,19)(19,19)");
          } },
        { "the reading menu's binding", "Navigate=\"13+2,5\"\n",
          [] { EXPECT_EQ(bindingPairs(Action::Navigate), "(13,2)(5,19)(19,19)"); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        workspace.loadConfig(c.text);
        c.check();
    }
}

TEST_F(ConfigFileTest, CrLfFileLoadsLikeTheSameFileWithLineFeeds)
{
    std::string lf = shippedConfig();
    lf.replace(lf.find("MainFontSize=10"), 15, "MainFontSize=11");
    lf.replace(lf.find("CurrentFile=\"\""), 14, "CurrentFile=\"x y.txt\"");
    lf.replace(lf.find("Player=\"16+17\""), 14, "Player=\"1+2,3\"");
    std::string crlf;
    for (char c : lf) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    workspace.loadConfig(lf);
    const std::string fromLf = dumpSettings();
    workspace.loadConfig(crlf);
    EXPECT_EQ(dumpSettings(), fromLf);
    EXPECT_EQ(display.CurrentFile, "x y.txt");
}

// A binding code outside the pad's range never fires and never reaches outside the button
// arrays (the sanitizer build would stop on that).
TEST_F(ConfigFileTest, BindingCodesOutsideThePadNeverFire)
{
    workspace.loadConfig("LineUp=\"0+40\"\nLineDown=\"-3\"\nPageUp=\"25\"\nPageDown=\"19+15\"\n"
                         "Select=\"2147483647+-2147483648\"\nExit=\"0x7fffffff\"\n");
    ScriptedButtons script;
    const std::vector<ButtonCode> held[] = { { 0 }, { 15 }, { 0, 15 }, { 2, 6, 8, 9 } };
    for (const auto& codes : held)
        script.hold(codes).idle();
    for (size_t i = 0; i < 2 * (sizeof held / sizeof held[0]); ++i) {
        input.poll();
        for (Action action : { Action::LineUp, Action::LineDown, Action::PageUp, Action::PageDown,
                               Action::Select, Action::Exit })
            EXPECT_FALSE(input.triggered(action)) << actionName(action) << " at poll " << i;
    }
}

TEST_F(ConfigFileTest, BackgroundPictureIsLoadedAndReleased)
{
    SDL_Surface* picture = SDL_CreateRGBSurface(SDL_SWSURFACE, 7, 5, 32, 0, 0, 0, 0);
    ASSERT_NE(picture, nullptr);
    SDL_FillRect(picture, nullptr, SDL_MapRGB(picture->format, 0x20, 0x80, 0xc0));
    ASSERT_EQ(SDL_SaveBMP(picture, (workspace.path() + "/back.bmp").c_str()), 0);
    SDL_FreeSurface(picture);
    // The same 7x5 picture of one colour as a PNG and as a JPEG (made with netpbm's pnmtopng and
    // pnmtojpeg), the two kinds a background is: read through the picture library and its PNG and
    // JPEG decoders as linked (on the handheld's build, those the bundle carries).
    workspace.write("back.png", std::string(
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x07\x00\x00\x00\x05"
        "\x01\x03\x00\x00\x00\xb3\x54\x64\x9b\x00\x00\x00\x03\x50\x4c\x54\x45\x20\x80\xc0\x3f\xd0\x21\xc1"
        "\x00\x00\x00\x0b\x49\x44\x41\x54\x08\xd7\x63\x60\x80\x01\x00\x00\x0a\x00\x01\xe7\xf8\xda\xfa\x00"
        "\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82", 83));
    workspace.write("back.jpg", std::string(
        "\xff\xd8\xff\xe0\x00\x10\x4a\x46\x49\x46\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\xff\xdb\x00\x43"
        "\x00\x03\x02\x02\x03\x02\x02\x03\x03\x03\x03\x04\x03\x03\x04\x05\x08\x05\x05\x04\x04\x05\x0a\x07"
        "\x07\x06\x08\x0c\x0a\x0c\x0c\x0b\x0a\x0b\x0b\x0d\x0e\x12\x10\x0d\x0e\x11\x0e\x0b\x0b\x10\x16\x10"
        "\x11\x13\x14\x15\x15\x15\x0c\x0f\x17\x18\x16\x14\x18\x12\x14\x15\x14\xff\xdb\x00\x43\x01\x03\x04"
        "\x04\x05\x04\x05\x09\x05\x05\x09\x14\x0d\x0b\x0d\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14"
        "\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14"
        "\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\xff\xc0\x00\x11\x08\x00\x05\x00\x07\x03"
        "\x01\x22\x00\x02\x11\x01\x03\x11\x01\xff\xc4\x00\x15\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00"
        "\x00\x00\x00\x00\x00\x00\x00\x06\xff\xc4\x00\x14\x10\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
        "\x00\x00\x00\x00\x00\x00\xff\xc4\x00\x14\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
        "\x00\x00\x00\x08\xff\xc4\x00\x14\x11\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
        "\x00\x00\xff\xda\x00\x0c\x03\x01\x00\x02\x11\x03\x11\x00\x3f\x00\x87\x00\x80\x1c\x9f\xff\xd9", 287));

    for (const char* name : { "back.bmp", "back.png", "back.jpg" }) {
        SCOPED_TRACE(name);
        workspace.loadConfig("Background=\"" + std::string(name) + "\"\nMainBG=\"000000\"\n");
        ASSERT_NE(display.background, nullptr);
        EXPECT_EQ(display.background->w, 7);
        EXPECT_EQ(display.background->h, 5);
        // Drawn at the top left, in its colour (the JPEG's within its loss, the canvas's 16 bits).
        display.clear();
        const Colour shown = canvasPixel(3, 2);
        EXPECT_NEAR(shown.red, 0x20, 12);
        EXPECT_NEAR(shown.green, 0x80, 12);
        EXPECT_NEAR(shown.blue, 0xc0, 12);
        EXPECT_EQ(canvasPixel(7, 5), (Colour { 0, 0, 0 }));
    }

    workspace.loadConfig("Background=\"missing.png\"\n");
    EXPECT_EQ(display.background, nullptr);
    workspace.loadConfig("Background=\"back.bmp\"\n");
    workspace.loadConfig("");
    EXPECT_EQ(display.background, nullptr);
}

// Storing the chosen document: lines that begin with the key are replaced, all others are
// written back byte for byte, every line ends with a line feed.
TEST_F(ConfigFileTest, StoreSettingReplacesEveryLineBeginningWithTheKey)
{
    const struct {
        const char* description;
        std::string before;
        std::string after;
    } cases[] = {
        { "two CurrentFile lines", "A=1\nCurrentFile=\"old\"\nB=2\nCurrentFile\n",
          "A=1\nCurrentFile=\"new/b c.txt\"\nB=2\nCurrentFile=\"new/b c.txt\"\n" },
        { "any line that begins with the key, also a longer key",
          "CurrentFileX=1\n CurrentFile=2\n#CurrentFile=3\n",
          "CurrentFile=\"new/b c.txt\"\n CurrentFile=2\n#CurrentFile=3\n" },
        { "no CurrentFile line: unchanged", "MainFontSize=10\n# note\n\nLeft=\"2\"\n",
          "MainFontSize=10\n# note\n\nLeft=\"2\"\n" },
        { "last line without line feed gets one", "A=1\nCurrentFile=\"x\"", "A=1\nCurrentFile=\"new/b c.txt\"\n" },
        { "CR LF lines kept, the replaced one ends with a line feed only",
          "A=1\r\nCurrentFile=\"x\"\r\nB=2\r\n", "A=1\r\nCurrentFile=\"new/b c.txt\"\nB=2\r\n" },
        { "empty lines and the count of lines kept", "\n\nCurrentFile=\n\n", "\n\nCurrentFile=\"new/b c.txt\"\n\n" },
        { "empty file stays empty", "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        workspace.write("lumora.cfg", c.before);
        display.storeSetting("CurrentFile", "new/b c.txt");
        EXPECT_EQ(workspace.read("lumora.cfg"), c.after);
        EXPECT_TRUE(workspace.temporaries().empty());
    }
}

TEST_F(ConfigFileTest, StoredDocumentLoadsBack)
{
    workspace.write("lumora.cfg", shippedConfig());
    display.storeSetting("CurrentFile", "books/tales.zip/ch 1.txt");
    display.loadSettings();
    EXPECT_EQ(display.CurrentFile, "books/tales.zip/ch 1.txt");
}

TEST_F(ConfigFileTest, ValueWithALineBreakIsNotStored)
{
    const std::string before = "A=1\nCurrentFile=\"old.txt\"\n";
    for (const char* value : { "evil.txt\nKeyDelay=0", "evil.txt\rKeyDelay=0", "\n" }) {
        workspace.write("lumora.cfg", before);
        StderrCapture errors;
        display.storeSetting("CurrentFile", value);
        EXPECT_NE(errors.text(), "");
        EXPECT_EQ(workspace.read("lumora.cfg"), before);
    }
}

// A file that cannot be read is neither emptied nor made.
TEST_F(ConfigFileTest, StoreSettingWithoutAReadableFileWritesNothing)
{
    display.storeSetting("CurrentFile", "a.txt");
    EXPECT_FALSE(workspace.exists("lumora.cfg"));

    workspace.makeFolder("lumora.cfg");
    display.storeSetting("CurrentFile", "a.txt");
    struct stat info;
    ASSERT_EQ(stat("lumora.cfg", &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}

// The file itself is read-only while its folder is writable: renaming a new file over it would
// succeed, but the file must keep its content. Checked for every user, the superuser included.
TEST_F(ConfigFileTest, ReadOnlyFileGetsTheMessageAndStaysUnchanged)
{
    const std::string before = "A=1\nCurrentFile=\"old.txt\"\n";
    workspace.write("lumora.cfg", before);
    ASSERT_EQ(chmod("lumora.cfg", 0444), 0);
    {
        StderrCapture errors;
        display.storeSetting("CurrentFile", "new.txt");
        EXPECT_EQ(errors.text(), "Error 1, 0\r\n");
    }
    {
        StderrCapture errors;
        EXPECT_FALSE(writeConfigLines({ "X=1" }));
        EXPECT_EQ(errors.text(), "Error 1, 0\r\n");
    }
    EXPECT_EQ(workspace.read("lumora.cfg"), before);
    EXPECT_TRUE(workspace.temporaries().empty());
    struct stat info;
    ASSERT_EQ(stat("lumora.cfg", &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0444u);
}

// A rewrite keeps the file's permissions and writes through a link to the file it names.
TEST_F(ConfigFileTest, RewriteKeepsPermissionsAndLinks)
{
    workspace.write("real.cfg", "CurrentFile=\"a\"\n");
    ASSERT_EQ(chmod("real.cfg", 0640), 0);
    ASSERT_EQ(symlink("real.cfg", "lumora.cfg"), 0);
    display.storeSetting("CurrentFile", "b");
    EXPECT_EQ(workspace.read("real.cfg"), "CurrentFile=\"b\"\n");
    struct stat info;
    ASSERT_EQ(lstat("lumora.cfg", &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(stat("real.cfg", &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// Runs the body in a child process without the superuser's rights (as "nobody" when the tests
// run as root), so that folder and file permissions take effect. Returns the child's exit
// status: the body's result, or 99 when the child could not drop its rights.
int runUnprivileged(const std::function<int()>& body)
{
    fflush(stdout);
    fflush(stderr);
    pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0) {
            struct passwd* nobody = getpwnam("nobody");
            if (!nobody || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
                _exit(99);
        }
        int result = body();
        fflush(stderr);
        _exit(result);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

// Hands a path to the user that runUnprivileged runs as.
void giveToUnprivilegedUser(const std::string& path)
{
    if (geteuid() != 0)
        return;
    struct passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    ASSERT_EQ(chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
}

// No temporary file can be made in a read-only folder: a writable file in it is written in place.
TEST_F(ConfigFileTest, WritableFileInReadOnlyFolderIsWrittenInPlace)
{
    ASSERT_EQ(chmod(workspace.path().c_str(), 0755), 0);
    workspace.write("locked/lumora.cfg", "A=1\nCurrentFile=\"old.txt\"\n");
    giveToUnprivilegedUser(workspace.path() + "/locked/lumora.cfg");
    ASSERT_EQ(chmod("locked/lumora.cfg", 0644), 0);
    ASSERT_EQ(chmod("locked", 0555), 0);
    StderrCapture errors;
    int status = runUnprivileged([] {
        if (chdir("locked") != 0)
            return 2;
        display.storeSetting("CurrentFile", "new.txt");
        return 0;
    });
    chmod("locked", 0755);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(errors.text(), "");
    EXPECT_EQ(workspace.read("locked/lumora.cfg"), "A=1\nCurrentFile=\"new.txt\"\n");
}

// The same file with a second name (a hard link to it from another folder): writing it in place
// would change the file under that name too, so it is left as it is and one line says so. (A
// rename, where the folder allows one, gives lumora.cfg a file of its own and leaves the other.)
TEST_F(ConfigFileTest, FileWithOtherNamesInReadOnlyFolderStaysUnchanged)
{
    ASSERT_EQ(chmod(workspace.path().c_str(), 0755), 0);
    const std::string before = "A=1\nCurrentFile=\"old.txt\"\n";
    workspace.write("locked/lumora.cfg", before);
    ASSERT_EQ(link("locked/lumora.cfg", "other-name.cfg"), 0);
    giveToUnprivilegedUser(workspace.path() + "/locked/lumora.cfg");
    ASSERT_EQ(chmod("locked/lumora.cfg", 0644), 0);
    ASSERT_EQ(chmod("locked", 0555), 0);
    StderrCapture errors;
    int status = runUnprivileged([] {
        if (chdir("locked") != 0)
            return 2;
        display.storeSetting("CurrentFile", "new.txt");
        return 0;
    });
    chmod("locked", 0755);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(errors.text(), "Error 1, 0\r\n");
    EXPECT_EQ(workspace.read("locked/lumora.cfg"), before);
    EXPECT_EQ(workspace.read("other-name.cfg"), before);
}

// A file that this user may not write, in a folder that the user may write.
TEST_F(ConfigFileTest, FileOfAnotherUserInWritableFolderStaysUnchanged)
{
    if (geteuid() != 0)
        LUMORA_SKIP(Lack::Machine, "needs another user's file: runs only when the tests run as root");
    ASSERT_EQ(chmod(workspace.path().c_str(), 0755), 0);
    const std::string before = "A=1\nCurrentFile=\"old.txt\"\n";
    workspace.write("open/lumora.cfg", before);
    ASSERT_EQ(chmod("open/lumora.cfg", 0644), 0);
    ASSERT_EQ(chmod("open", 0777), 0);
    StderrCapture errors;
    int status = runUnprivileged([] {
        if (chdir("open") != 0)
            return 2;
        display.storeSetting("CurrentFile", "new.txt");
        return 0;
    });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(errors.text(), "Error 1, 0\r\n");
    EXPECT_EQ(workspace.read("open/lumora.cfg"), before);
    EXPECT_TRUE(workspace.temporaries("open").empty());
}

// A process killed at a random moment while it rewrites the file again and again, many times
// over: afterwards the file always holds exactly the old or the new content.
TEST_F(ConfigFileTest, KillDuringRewriteLeavesTheOldOrTheNewFile)
{
    std::string base = shippedConfig();
    for (int i = 0; i < 40; ++i)
        base += "# padding so that a write takes more than one step " + std::to_string(i) + "\n";
    const std::string withA = [&] {
        std::string text = base;
        text.replace(text.find("CurrentFile=\"\""), 14, "CurrentFile=\"a.txt\"");
        return text;
    }();
    const std::string withB = [&] {
        std::string text = base;
        text.replace(text.find("CurrentFile=\"\""), 14, "CurrentFile=\"bbbbbbbbbbbbbbbbbb.txt\"");
        return text;
    }();
    workspace.write("lumora.cfg", withA);

    std::mt19937 random(12345);
    std::uniform_int_distribution<int> delayUs(0, 3000);
    int outcomes[2] = { 0, 0 };
    for (int round = 0; round < 150; ++round) {
        // The child tells through a pipe when its first rewrite is complete, so that the kill
        // always falls among rewrites however slowly the child starts.
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        fflush(stdout);
        fflush(stderr);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            for (unsigned n = 0;; ++n) {
                display.storeSetting("CurrentFile", n % 2 ? "a.txt" : "bbbbbbbbbbbbbbbbbb.txt");
                if (n == 0 && write(ready[1], "x", 1) != 1)
                    _exit(1);
            }
        }
        close(ready[1]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the child wrote nothing";
        close(ready[0]);
        usleep(static_cast<useconds_t>(delayUs(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        const std::string now = workspace.read("lumora.cfg");
        ASSERT_TRUE(now == withA || now == withB) << "round " << round << ": " << now.size() << " bytes";
        ++outcomes[now == withB ? 1 : 0];
    }
    // Both contents were seen, so the kills fell at different points of the rewriting.
    EXPECT_GT(outcomes[0], 0);
    EXPECT_GT(outcomes[1], 0);

    // Temporary files left by kills do not stand in the way of the next rewrite, which leaves
    // none of its own. They stay: each has a name of its own, and only its maker removes it.
    const size_t strays = workspace.temporaries().size();
    display.storeSetting("CurrentFile", "c.txt");
    EXPECT_NE(workspace.read("lumora.cfg").find("CurrentFile=\"c.txt\"\n"), std::string::npos);
    EXPECT_EQ(workspace.temporaries().size(), strays);
}

}
