/*
 * Gives its user a fresh folder that is the process's working folder for as long as the
 * TempWorkspace lives, with helpers to fill and inspect it. The helpers build their paths from
 * m_path, while code under test can use relative names. The working folder belongs to the whole
 * process, so nested workspaces must end in reverse order for each to restore the right one.
 */
#include "TestSupport.h"

#include "shell/Globals.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

// The temporary working folder and the repository's files. This part of the helpers needs no
// test framework, so the benchmark uses it too.

namespace fs = std::filesystem;

namespace testing_support {

const char* const VeraFontPath = "/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf";
const char* const SansFontPath = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
const char* const DejaVuFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const CjkFontPath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

std::string sourceDir()
{
    // The environment variable wins over the folder compiled in.
    const char* dir = getenv("LUMORA_SOURCE_DIR");
    return dir ? dir : LUMORA_SOURCE_DIR_DEFAULT;
}

std::string readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    // A file that cannot be opened gives an empty string, the same as an empty file.
    out << in.rdbuf();
    return out.str();
}

std::string shippedConfig()
{
    return readWholeFile(sourceDir() + "/runtime/lumora.cfg");
}

TempWorkspace::TempWorkspace(const std::string& parentFolder)
{
    // mkdtemp replaces the six X characters in place, so it needs a writable string, and its
    // result points into that string.
    std::string pattern = parentFolder + "/lumora-test-XXXXXX";
    char* made = mkdtemp(pattern.data());
    if (!made)
        throw std::runtime_error("cannot make a temporary folder");
    m_path = made;
    m_oldWorkingDir = fs::current_path().string();
    // A symbolic link may name a missing target, so a machine without these fonts gets no error
    // here.
    fs::create_symlink(VeraFontPath, m_path + "/Vera.ttf");
    fs::create_symlink(SansFontPath, m_path + "/arial.ttf");
    fs::current_path(m_path);
}

TempWorkspace::~TempWorkspace()
{
    std::error_code ignored;
    // The working folder is restored before the removal, so that the process is not left in a
    // deleted folder. The error_code forms keep the destructor from throwing.
    fs::current_path(m_oldWorkingDir, ignored);
    fs::remove_all(m_path, ignored);
}

void TempWorkspace::addGlyphFallbackFonts()
{
    std::error_code ignored;
    fs::create_symlink(DejaVuFontPath, m_path + "/DejaVuSans.ttf", ignored);
    fs::create_symlink(CjkFontPath, m_path + "/wqy-microhei.ttc", ignored);
}

std::string TempWorkspace::write(const std::string& relativePath, const std::string& content)
{
    fs::path full = fs::path(m_path) / relativePath;
    if (full.has_parent_path())
        fs::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out << content;
    return relativePath;
}

TextPos TempWorkspace::storedTop(const std::string& placePath) const
{
    const std::string bytes = read(placePath);
    TextPos top { -1, -1 };
    // A missing file reads as empty, so it gives {-1, -1} like any file of the wrong size.
    if (bytes.size() != 8)
        return top;
    // Reads four bytes, lowest first: 2C 01 00 00 gives 0x2C + 0x01 * 256 = 300, and four FF bytes
    // give -1. Without the cast to unsigned char, a byte from 0x80 up could be sign-extended and
    // spoil the higher bits.
    auto field = [&](size_t at) {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i)
            value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
        return static_cast<int32_t>(value);
    };
    top.line = field(0);
    top.offset = field(4);
    return top;
}

std::string TempWorkspace::read(const std::string& relativePath) const
{
    return readWholeFile(m_path + "/" + relativePath);
}

std::vector<std::string> TempWorkspace::list(const std::string& relativeFolder) const
{
    std::vector<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(m_path) / relativeFolder, error))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so sorting makes lists comparable. A missing folder gives an
    // empty list.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> TempWorkspace::temporaries(const std::string& relativeFolder) const
{
    std::vector<std::string> names;
    for (const std::string& name : list(relativeFolder))
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0)
            names.push_back(name);
    return names;
}

bool TempWorkspace::exists(const std::string& relativePath) const
{
    return fs::exists(fs::path(m_path) / relativePath);
}

void TempWorkspace::makeFolder(const std::string& relativePath)
{
    fs::create_directories(fs::path(m_path) / relativePath);
}

void TempWorkspace::loadConfig(const std::string& configText)
{
    // The file must be in place before the load; the loaded settings stay in the global display
    // after the workspace is gone.
    write("lumora.cfg", configText);
    display.loadSettings();
}

}
