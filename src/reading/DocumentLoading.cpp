#include "reading/DocumentLoading.h"

#include "core/Globals.h"
#include "display/Display.h"
#include "reading/Document.h"
#include "reading/DocumentMemory.h"
#include "reading/RegularFile.h"
#include "reading/TextCleanup.h"
#include "reading/TextEncoding.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool endsWithZip(const std::string& text)
{
    if (text.size() < 4)
        return false;
    std::string tail = text.substr(text.size() - 4);
    for (char& c : tail)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return tail == ".zip";
}

bool containsZip(const std::string& text)
{
    for (size_t i = 0; i + 4 <= text.size(); ++i)
        if (endsWithZip(text.substr(i, 4)))
            return true;
    return false;
}

bool isExistingFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// A buffer of the given size, or null, said on the error stream, when it cannot be obtained.
std::unique_ptr<char[]> obtainBuffer(const std::string& path, uint64_t size)
{
    try {
        if (size > SIZE_MAX - 1)
            throw std::bad_alloc();
        return std::unique_ptr<char[]>(new char[static_cast<size_t>(size) + 1]);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "Not loading %s: no memory for its %llu bytes\n", path.c_str(),
            static_cast<unsigned long long>(size));
        return nullptr;
    }
}

// The raw bytes of a document, read once into one buffer that the lines are then cut from.
struct RawText {
    std::unique_ptr<char[]> bytes;
    size_t size = 0;

    std::string_view view() const { return std::string_view(bytes.get(), size); }
};

// Reads a whole plain file. False when it cannot be opened, is not a regular file (a folder, a
// pipe, a device), or its size cannot be determined or held; a shorter read keeps the bytes that
// arrived.
bool readPlainFile(const std::string& path, RawText& text)
{
    FILE* file = openRegularStream(path);
    if (!file)
        return false;
    bool ok = false;
    // The size as a file offset, 64 bits on every processor: ftell's long is 32 bits on the
    // handheld's, where a file over 2 GB would not even be measured (and so never refused).
    if (fseeko(file, 0, SEEK_END) == 0) {
        const off_t size = ftello(file);
        if (size >= 0 && fseeko(file, 0, SEEK_SET) == 0
            && documentFitsInMemory(path, static_cast<uint64_t>(size))) {
            std::unique_ptr<char[]> buffer = obtainBuffer(path, static_cast<uint64_t>(size));
            if (buffer) {
                text.size = std::fread(buffer.get(), 1, static_cast<size_t>(size), file);
                text.bytes = std::move(buffer);
                ok = true;
            }
        }
    }
    std::fclose(file);
    return ok;
}

// Deflate expands a byte to at most about a thousand, and a member's compressed data lies inside
// the archive file; a member that declares more than the archive could ever give is damaged and
// is not read (a few hundred bytes declaring gigabytes would otherwise claim that much memory).
bool plausibleSize(const unz_file_info& info, uint64_t archiveSize)
{
    uint64_t compressed = static_cast<uint64_t>(info.compressed_size);
    if (compressed > archiveSize)
        compressed = archiveSize;
    uint64_t most = compressed * 1032u + 1024u;
    return static_cast<uint64_t>(info.uncompressed_size) <= most;
}

// The reader has no password: an encrypted member would come out as its cipher bytes, shown as
// if they were text, so it gives no lines instead.
bool isEncrypted(const unz_file_info& info)
{
    return (info.flag & 1u) != 0;
}

uint64_t fileSize(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

// Reads one member of an archive. False when the archive cannot be opened, the member is not in
// it, or any step of reading it fails; a shorter read keeps the bytes that arrived.
bool readArchiveMember(const std::string& archivePath, const std::string& member, RawText& text)
{
    unzFile archive = openArchive(archivePath);
    if (!archive)
        return false;
    bool ok = false;
    unz_file_info info;
    if (unzLocateFile(archive, member.c_str(), 0) == UNZ_OK
        && unzGetCurrentFileInfo(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK
        && !isEncrypted(info) && plausibleSize(info, fileSize(archivePath))
        && unzOpenCurrentFile(archive) == UNZ_OK) {
        // Refused on the size the member states, before anything is inflated.
        const uint64_t size = info.uncompressed_size;
        const std::string path = archivePath + "/" + member;
        std::unique_ptr<char[]> buffer
            = size <= UINT32_MAX && documentFitsInMemory(path, size) ? obtainBuffer(path, size) : nullptr;
        if (buffer) {
            int got = size == 0 ? 0 : unzReadCurrentFile(archive, buffer.get(), static_cast<unsigned>(size));
            if (got >= 0) {
                text.size = static_cast<size_t>(got);
                text.bytes = std::move(buffer);
                ok = true;
            }
        }
    }
    unzClose(archive);
    return ok;
}

// What the encoding step found out about the text for its cut into lines.
struct TextForm {
    Utf8Validity validity = Utf8Validity::Unknown;
    // A text in a single-byte code page is converted as it is cut, and never held twice.
    bool byCodePage = false;
    CodePage codePage;
};

// A document in another encoding than UTF-8 is converted to UTF-8, and the buffer it was read
// into is released; one in a single-byte code page is left for the cut to convert; UTF-8 text
// (and text whose encoding cannot be told or converted) stays as it is. With ConvertExtended on,
// the Windows-1252 typographic bytes of an otherwise ASCII text are left to the clean-up, which
// replaces them as the conversion and its own replacements would.
void decodeText(RawText& text, bool convertExtended, TextForm& form)
{
    ConvertedText utf8;
    TypographicBytes typographic = convertExtended ? TypographicBytes::LeftToCleanUp : TypographicBytes::Convert;
    switch (decodeToUtf8(text.view(), utf8, typographic, &form.codePage)) {
    case Decoding::Converted:
        text.bytes = std::move(utf8.bytes);
        text.size = utf8.size;
        form.validity = Utf8Validity::Valid;
        break;
    case Decoding::AlreadyUtf8:
        form.validity = Utf8Validity::Valid;
        break;
    case Decoding::ByCodePage:
        form.byCodePage = true;
        break;
    case Decoding::KeptAsRead:
        break;
    }
}

// The most bytes that one byte of the text becomes in the lines.
unsigned mostBytesPerByte(const TextForm& form)
{
    unsigned most = 1;
    if (form.byCodePage)
        for (unsigned char length : form.codePage.length)
            most = std::max<unsigned>(most, length);
    return most;
}

// Cuts the text into lines, joining paragraphs when asked; a text in a code page that holds a byte
// the code page does not have is cut as it was read.
void cutIntoLines(std::string_view text, const TextForm& form, bool convertExtended, bool joinLines,
    std::vector<std::string>& lines, const std::function<void()>& halfway)
{
    const CodePage* codePage = form.byCodePage ? &form.codePage : nullptr;
    if (joinLines) {
        if (!splitAndJoinLines(convertExtended, text, lines, "\n", halfway, form.validity, codePage))
            splitAndJoinLines(convertExtended, text, lines, "\n", halfway);
    } else if (!splitLines(convertExtended, text, lines, "\n", form.validity, codePage)) {
        splitLines(convertExtended, text, lines, "\n");
    }
}

// The "Loading" box with its empty progress track; returns the track's corner.
void showLoadingBox(int& trackX, int& trackY)
{
    int16_t x = static_cast<int16_t>((display.logicalWidth - 120) / 2);
    int16_t y = static_cast<int16_t>((display.logicalHeight - 60) / 2);
    display.clear();
    display.fillRoundRect(x, y, 120, 60, 3, display.StatBarBG);
    display.drawText(x + 2, y + 2, display.labels[3] + "...", display.menuFont);
    trackX = x + 5;
    trackY = y + 25;
    display.fillRect(trackX, trackY, 110, 20, display.MainBG);
    display.present();
}

void showProgress(int trackX, int trackY, int width)
{
    display.fillRect(trackX, trackY, width, 20, display.MenuHiBG);
    display.present();
}

}

bool splitArchivePath(const std::string& path, std::string& archive, std::string& member)
{
    archive.clear();
    member.clear();
    if (!containsZip(path))
        return false;
    // The first component that ends in ".zip" and is a file, not a folder, is the archive:
    // below a file the path cannot go on in the file system, so the rest names the member.
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        std::string head = path.substr(0, slash);
        if (endsWithZip(head) && isExistingFile(head)) {
            archive = head;
            member = path.substr(slash + 1);
            return true;
        }
    }
    size_t last = path.rfind('/');
    if (last == std::string::npos) {
        archive = path;
        return true;
    }
    archive = path.substr(0, last);
    member = path.substr(last + 1);
    return true;
}

bool fileExists(const std::string& path)
{
    std::string archive;
    std::string member;
    const std::string& opened = splitArchivePath(path, archive, member) ? archive : path;
    FILE* file = openRegularStream(opened);
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

void loadDocument()
{
    int trackX = 0;
    int trackY = 0;
    showLoadingBox(trackX, trackY);

    document.lines.release();

    // The lines are cut straight from the buffer the document was read into (or converted
    // into, for a document that is not UTF-8), and with the paragraphs re-joined as they are cut
    // when FixGutenburg is on, so that the text is held about twice at the peak (buffer and
    // lines) instead of three times. That one pass is the work of the load: the bar is half
    // full when it has passed the middle of the text.
    const bool convertExtended = display.ConvertExtended == 1;
    const bool joinLines = display.FixGutenburg == 1;
    bool halfShown = false;
    try {
        RawText text;
        std::string archive;
        std::string member;
        bool read = splitArchivePath(display.CurrentFile, archive, member)
            ? readArchiveMember(archive, member, text)
            : readPlainFile(display.CurrentFile, text);
        TextForm form;
        if (read) {
            decodeText(text, convertExtended, form);
            read = linesFitInMemory(display.CurrentFile, text.view(), mostBytesPerByte(form));
        }
        if (read) {
            std::vector<std::string> lines;
            cutIntoLines(text.view(), form, convertExtended, joinLines, lines, [&] {
                if (!halfShown)
                    showProgress(trackX, trackY, 55);
                halfShown = true;
            });
            document.lines.swap(lines);
        }
    } catch (const std::bad_alloc&) {
        // A document too large to hold gives no lines rather than a part of them.
        document.lines.release();
        std::fprintf(stderr, "Not loading %s: memory ran out while it was loaded\n", display.CurrentFile.c_str());
    }
    if (!halfShown)
        showProgress(trackX, trackY, 55);
    showProgress(trackX, trackY, 110);
}
