/* libwebp.so.7 for the handheld bundle: the three functions the picture library (SDL_image) takes
 * from libwebp, refusing every WebP picture. The background picture is a PNG or a JPEG; a WebP
 * decoder would be a parser of outside files the reader never needs. A WebP picture is refused
 * like an unreadable one: no picture, and one line on the error stream saying why.
 *
 * Built by tools/media-stack.sh.
 */
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

/* libwebp's status for a bitstream feature the decoder does not handle. */
enum { UnsupportedFeature = 4 };

/* The caller's features record is left as it was: the caller reads it only on success. */
int WebPGetFeaturesInternal(const uint8_t* data, size_t size, void* features, int version)
{
    (void)data; (void)size; (void)features; (void)version;
    fprintf(stderr, "WebP pictures are not read on this device (PNG and JPEG are).\n");
    return UnsupportedFeature;
}

/* Never reached after the refusal above; no picture either way. */
uint8_t* WebPDecodeRGBInto(const uint8_t* data, size_t size, uint8_t* output, size_t outputSize, int stride)
{
    (void)data; (void)size; (void)output; (void)outputSize; (void)stride;
    return NULL;
}

uint8_t* WebPDecodeRGBAInto(const uint8_t* data, size_t size, uint8_t* output, size_t outputSize, int stride)
{
    (void)data; (void)size; (void)output; (void)outputSize; (void)stride;
    return NULL;
}
