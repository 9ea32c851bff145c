#include "reading/DocumentLoading.h"

#include "core/Globals.h"
#include "display/Display.h"
#include "platform/ArchivePath.h"
#include "platform/RegularFile.h"
#include "platform/Utf8.h"
#include "reading/BookEncoding.h"
#include "reading/Document.h"
#include "reading/DocumentMemory.h"
#include "reading/TextCleanup.h"
#include "reading/TextEncoding.h"

#include <malloc.h>
#include <minizip/unzip.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The raw bytes of a document, read once into one buffer, which then becomes the store of its
// lines (or is given back once the text is converted into another). Before the read, bytes holds
// the buffer of the document shown before (held bytes), whose memory the read fills again: each
// page the process has not had yet costs a page fault, which the document's first load pays.
struct RawText {
    TextBuffer bytes;
    size_t size = 0;
    size_t held = 0;

    std::string_view view() const { return std::string_view(bytes.get(), size); }

    // The buffer made large enough for the bytes to read, or false, said on the error stream, when
    // it cannot be. It keeps the size it was given when that is more: the text may grow into it as
    // it is converted, and the lines give back what they do not need.
    bool obtain(const std::string& path, uint64_t bytesToRead)
    {
        char* buffer = bytesToRead > SIZE_MAX - 1 ? nullptr
                                                  : static_cast<char*>(std::realloc(bytes.get(),
                                                      std::max(static_cast<size_t>(bytesToRead) + 1, held)));
        if (!buffer) {
            std::fprintf(stderr, "Not loading %s: no memory for its %llu bytes\n", path.c_str(),
                static_cast<unsigned long long>(bytesToRead));
            return false;
        }
        bytes.release();
        bytes.reset(buffer);
        return true;
    }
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
            && documentFitsInMemory(path, static_cast<uint64_t>(size), text.held)
            && text.obtain(path, static_cast<uint64_t>(size))) {
            text.size = std::fread(text.bytes.get(), 1, static_cast<size_t>(size), file);
            ok = true;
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
        if (size <= UINT32_MAX && documentFitsInMemory(path, size, text.held) && text.obtain(path, size)) {
            int got = size == 0 ? 0 : unzReadCurrentFile(archive, text.bytes.get(), static_cast<unsigned>(size));
            if (got >= 0) {
                text.size = static_cast<size_t>(got);
                ok = true;
            }
        }
    }
    unzClose(archive);
    return ok;
}

// Converts the text to UTF-8 from the encoding the reader chose for the book or, when none is
// chosen, from the one detected; UTF-8 text, and text whose encoding cannot be told or converted,
// stays as it is. True when the text is then valid UTF-8.
bool decodeText(RawText& text, const std::string& chosen)
{
    if (chosen == "UTF-8")
        return isValidUtf8(text.view());
    if (!chosen.empty())
        return convertToUtf8(text.bytes, text.size, chosen);
    const Detection detection = detectEncoding(text.view());
    if (detection.encoding.empty())
        return detection.validUtf8;
    return convertToUtf8(text.bytes, text.size, detection.encoding);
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

void loadDocument()
{
    loadDocument(chosenEncoding(display.CurrentFile));
}

void loadDocument(const std::string& encoding)
{
    // A document's buffer is mapped on its own, whatever was freed before: growing it (for a text
    // that grows as it is converted) then moves its pages instead of copying them, and the memory
    // of a document closed goes back at once.
    static const bool ownMappings = mallopt(M_MMAP_THRESHOLD, 256 * 1024) == 1;
    (void)ownMappings;
    int trackX = 0;
    int trackY = 0;
    showLoadingBox(trackX, trackY);
    // The chapters of the document shown before go with it.
    document.chapters = FoundChapters();

    // Read (into the buffer of the document shown before, whose lines go), convert to UTF-8 if the
    // text is in another encoding, and cut into lines and clean up in the buffer that holds the
    // text, which becomes the lines' store. The cut is the work of
    // the load: the bar is half full when it has passed the middle of the text.
    const CleanUp how { display.ConvertExtended == 1, display.FixGutenburg == 1 };
    bool halfShown = false;
    try {
        RawText text;
        text.held = document.lines.textBytes();
        text.bytes = document.lines.takeText();
        std::string archive;
        std::string member;
        bool read = splitArchivePath(display.CurrentFile, archive, member)
            ? readArchiveMember(archive, member, text)
            : readPlainFile(display.CurrentFile, text);
        if (read) {
            const bool validUtf8 = decodeText(text, encoding);
            if (linesFitInMemory(display.CurrentFile, text.view()))
                makeLines(std::move(text.bytes), text.size, validUtf8, how, document.lines, [&](size_t) {
                    showProgress(trackX, trackY, 55);
                    halfShown = true;
                });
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
