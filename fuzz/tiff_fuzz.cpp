// Fuzzes platform::decodeTiff on arbitrary bytes: it must never read or write outside what it
// was given and allocated (AddressSanitizer), and a picture it answers must be whole: as many
// samples as its declared size needs, within the decoder's limit. Any other answer aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>

#include "platform/TiffDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<platform::TiffPicture> picture =
        platform::decodeTiff(std::span<const std::uint8_t>(data, size));
    if (!picture) {
        return 0;
    }
    const std::int64_t pixels = std::int64_t{picture->width} * picture->height;
    if (picture->width <= 0 || picture->height <= 0 || pixels > platform::kMaxTiffPixels ||
        picture->samples.size() != static_cast<std::size_t>(pixels) *
                                       static_cast<std::size_t>(picture->samplesPerPixel())) {
        std::fprintf(stderr, "decodeTiff answered a %dx%d picture with %zu samples\n",
                     picture->width, picture->height, picture->samples.size());
        std::abort();
    }
    return 0;
}
