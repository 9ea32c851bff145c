/* libtiff.so.6 for the handheld bundle: the five functions the picture library (SDL_image) takes
 * from libtiff, refusing every TIFF picture. The background picture is a PNG or a JPEG; Debian's
 * libtiff would bring about 2 MB of TIFF codecs (Lerc, zstd, JBIG, LZMA, libdeflate, WebP) that
 * the reader never needs, and a parser of outside files it need not have. A TIFF picture is
 * refused like an unreadable one: no picture, and one line through the TIFF error handler, which
 * writes to the error stream unless the caller set another, as libtiff's own does.
 *
 * Built by tools/media-stack.sh with tiff.map, which gives the functions libtiff's symbol version.
 */
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

typedef struct tiff TIFF;
typedef void (*TIFFErrorHandler)(const char* module, const char* format, va_list arguments);

static void writeError(const char* module, const char* format, va_list arguments)
{
    if (module)
        fprintf(stderr, "%s: ", module);
    vfprintf(stderr, format, arguments);
    fprintf(stderr, ".\n");
}

static TIFFErrorHandler errorHandler = writeError;

static void reportError(const char* module, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    if (errorHandler)
        errorHandler(module, format, arguments);
    va_end(arguments);
}

TIFFErrorHandler TIFFSetErrorHandler(TIFFErrorHandler handler)
{
    TIFFErrorHandler previous = errorHandler;
    errorHandler = handler;
    return previous;
}

/* The reader callbacks are never called: no byte of the file is read. */
TIFF* TIFFClientOpen(const char* name, const char* mode, void* client, void* read, void* write,
                     void* seek, void* close, void* size, void* map, void* unmap)
{
    (void)mode; (void)client; (void)read; (void)write; (void)seek; (void)close; (void)size;
    (void)map; (void)unmap;
    reportError("TIFFClientOpen", "%s: TIFF pictures are not read on this device (PNG and JPEG are)",
                name ? name : "");
    return NULL;
}

/* No TIFF is ever opened, so these are never given one; they do nothing. */
void TIFFClose(TIFF* tiff)
{
    (void)tiff;
}

int TIFFGetField(TIFF* tiff, uint32_t tag, ...)
{
    (void)tiff; (void)tag;
    return 0;
}

int TIFFReadRGBAImage(TIFF* tiff, uint32_t width, uint32_t height, uint32_t* raster, int stopOnError)
{
    (void)tiff; (void)width; (void)height; (void)raster; (void)stopOnError;
    return 0;
}
