#include "display/FontFile.h"

#include "platform/RegularFile.h"

#include <SDL/SDL_error.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <climits>
#include <new>
#include <unistd.h>

namespace {

// Where the font engine is in the file. Every read asks the system for exactly the bytes wanted
// at that place (pread), and a seek only moves the place. Through a stdio stream, each of the
// engine's many seeks threw away the stream's buffer and the next read filled four kilobytes of it
// again; and SDL_ttf keeps only the letters below U+0100, so each Chinese, Cyrillic or Arabic
// letter drawn is read from the file again: for a page of Chinese, thousands of system calls.
struct FontFileState {
    int descriptor = -1;
    off_t size = 0;
    off_t at = 0;
    // The blocks of the file read last, the least recently used given up first.
    static constexpr int BlockSize = 4096;
    static constexpr int Blocks = 8;
    struct Block {
        off_t start = -1;
        size_t length = 0;
        unsigned used = 0;
        char bytes[BlockSize];
    } blocks[Blocks];
    unsigned uses = 0;

    const Block* block(off_t start)
    {
        Block* oldest = &blocks[0];
        for (Block& candidate : blocks) {
            if (candidate.start == start) {
                candidate.used = ++uses;
                return &candidate;
            }
            if (candidate.used < oldest->used)
                oldest = &candidate;
        }
        ssize_t read;
        do
            read = pread(descriptor, oldest->bytes, BlockSize, start);
        while (read < 0 && errno == EINTR);
        if (read < 0)
            return nullptr;
        oldest->start = start;
        oldest->length = static_cast<size_t>(read);
        oldest->used = ++uses;
        return oldest;
    }
};

FontFileState& stateOf(SDL_RWops* context)
{
    return *static_cast<FontFileState*>(context->hidden.unknown.data1);
}

int SDLCALL seekFontFile(SDL_RWops* context, int offset, int whence)
{
    FontFileState& file = stateOf(context);
    const off_t from = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? file.at : whence == RW_SEEK_END ? file.size : -1;
    const off_t place = from + offset;
    if (from < 0 || place < 0 || place > INT_MAX) {
        SDL_SetError("Couldn't seek in the font file");
        return -1;
    }
    file.at = place;
    return static_cast<int>(place);
}

// Reads up to count objects of size bytes; a short read (the end of the file) gives the objects
// read whole, an error -1.
int SDLCALL readFontFile(SDL_RWops* context, void* into, int size, int count)
{
    FontFileState& file = stateOf(context);
    if (size <= 0 || count <= 0)
        return 0;
    const size_t wanted = static_cast<size_t>(size) * static_cast<size_t>(count);
    size_t got = 0;
    while (got < wanted) {
        const off_t place = file.at + static_cast<off_t>(got);
        const off_t start = place - place % FontFileState::BlockSize;
        const FontFileState::Block* block = file.block(start);
        if (!block) {
            SDL_SetError("Couldn't read the font file");
            return -1;
        }
        const size_t offset = static_cast<size_t>(place - start);
        if (offset >= block->length)
            break;
        const size_t part = std::min(wanted - got, block->length - offset);
        std::memcpy(static_cast<char*>(into) + got, block->bytes + offset, part);
        got += part;
    }
    file.at += static_cast<off_t>(got);
    return static_cast<int>(got / static_cast<size_t>(size));
}

int SDLCALL writeFontFile(SDL_RWops*, const void*, int, int)
{
    SDL_SetError("A font file is only read");
    return -1;
}

int SDLCALL closeFontFile(SDL_RWops* context)
{
    if (!context)
        return 0;
    FontFileState* file = &stateOf(context);
    close(file->descriptor);
    delete file;
    SDL_FreeRW(context);
    return 0;
}

}

SDL_RWops* openFontFile(const std::string& path)
{
    const int descriptor = openRegularFile(path);
    if (descriptor < 0)
        return nullptr;
    const off_t size = lseek(descriptor, 0, SEEK_END);
    FontFileState* file = size < 0 ? nullptr : new (std::nothrow) FontFileState;
    SDL_RWops* context = file ? SDL_AllocRW() : nullptr;
    if (!context) {
        delete file;
        close(descriptor);
        return nullptr;
    }
    file->descriptor = descriptor;
    file->size = size;
    context->hidden.unknown.data1 = file;
    context->seek = seekFontFile;
    context->read = readFontFile;
    context->write = writeFontFile;
    context->close = closeFontFile;
    return context;
}
