// stb_image_impl.cpp - the one place where stb_image is compiled (PNG only).
//
// The decoder allocates through the program's heap functions, and its internal
// consistency checks report on standard output and let decoding go on instead
// of aborting the program.
#include "os/os.h"

#include "render/stb_heap.h"

#define STBI_ASSERT(x) ((x) ? (void)0 : os_print("* STBI_ASSERT * [%s:%i] - (%s)\n", __func__, (int)__LINE__, #x))
#define STBI_MALLOC(size) stb_heap_alloc(size)
#define STBI_REALLOC(block, size) stb_heap_realloc(block, size)
#define STBI_FREE(block) stb_heap_free(block)
// stb copies zero bytes from a null pointer for an empty IDAT chunk; harmless,
// but undefined behaviour that the sanitizer builds stop on. Skip empty copies.
#include <string.h>
static void* stbi_copy(void* to, const void* from, size_t n) { return n ? memcpy(to, from, n) : to; }
#define memcpy(to, from, n) stbi_copy(to, from, n)

#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STB_IMAGE_IMPLEMENTATION

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wtype-limits"
#include <stb_image.h>
#pragma GCC diagnostic pop
