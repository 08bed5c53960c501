#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The first picture of a TIFF file of the plain kinds an application's own images come in:
// 8-bit RGB or RGB with premultiplied alpha, interleaved, in strips, uncompressed, PackBits or LZW
// (with or without horizontal differencing), either byte order, rows top to bottom. Decoding one of
// those here spares the process the general TIFF library and the codec libraries it brings.
//
// Anything else (tiles, other bit depths, grey, palettes, YCbCr, JPEG or Deflate data, an
// embedded colour profile, straight or unspecified alpha) and any file that does not hold
// together answers nothing: the caller reads such a file with a general reader, which may
// know it or report it. The decoder reads only within `file`, and never allocates more than
// the picture's declared size allows (at most kMaxTiffPixels pixels).

namespace platform {

struct TiffPicture {
    enum class Alpha { none, premultiplied };

    int width = 0;
    int height = 0;
    Alpha alpha = Alpha::none;
    // Row after row, pixel after pixel: R, G, B and, with alpha, A; no padding.
    std::vector<std::uint8_t> samples;

    int samplesPerPixel() const { return alpha == Alpha::none ? 3 : 4; }
};

inline constexpr std::int64_t kMaxTiffPixels = std::int64_t{1} << 26;

std::optional<TiffPicture> decodeTiff(std::span<const std::uint8_t> file);

}  // namespace platform
