#pragma once
// Whether the processor has sixteen-byte vector instructions (SSE2 on a desktop, NEON on an ARM
// that has it). The text code compares sixteen bytes at once through the compiler's vector types
// everywhere, but where they are missing the compiler compares each of the sixteen lanes alone:
// work that looks at each byte against many values is then better done through a plain table.
#if defined(__SSE2__) || defined(__ARM_NEON) || defined(__aarch64__)
#define LUMORA_VECTOR_INSTRUCTIONS 1
#endif
