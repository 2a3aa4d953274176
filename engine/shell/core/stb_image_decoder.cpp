// The stb_image decoder, compiled once for LoadImageRGBA. It is outside code: it passes null
// to memcpy for empty chunks and shifts signed values, which the undefined-behaviour checks
// stop on although the results are right, so this file alone is built without them (the
// address checks stay on). Only its PNG reader is built: the replacement pictures are PNG
// files, and its PNM reader overran its buffer on a 16-bit file the image fuzzer made.
#define STBI_ONLY_PNG
#define STB_IMAGE_IMPLEMENTATION
#define STBI_FAILURE_USERMSG
#include <stb/stb_image.h>
