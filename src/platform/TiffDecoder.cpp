/*
 * Turns a strict subset of TIFF, 8-bit RGB in strips with or without premultiplied alpha, into one
 * buffer of samples, and answers nothing for files outside it. decodeTiff sets the byte order,
 * gathers the wanted entries of the first directory, checks them, then unpacks strip after strip
 * onto the end of the same buffer. File offsets go through the reader's bounds checks, so a bad
 * one shows up as an empty answer. The strip unpackers share one contract: append exactly `size`
 * bytes or report false.
 */
#include "platform/TiffDecoder.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace platform {

namespace {

// The tags this decoder reads, and those whose presence means a picture it does not decode.
enum Tag : std::uint16_t {
    kImageWidth = 256,
    kImageLength = 257,
    kBitsPerSample = 258,
    kCompression = 259,
    kPhotometric = 262,
    kFillOrder = 266,
    kStripOffsets = 273,
    kOrientation = 274,
    kSamplesPerPixel = 277,
    kRowsPerStrip = 278,
    kStripByteCounts = 279,
    kPlanarConfiguration = 284,
    kPredictor = 317,
    kTileWidth = 322,
    kExtraSamples = 338,
    kSampleFormat = 339,
    kIccProfile = 34675,
};

enum Compression : std::uint32_t { kNone = 1, kLzw = 5, kPackBits = 32773 };

constexpr std::uint32_t kRgb = 2;

// Reads numbers of the file's byte order, never beyond its end.
class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> file) : file_(file) {}

    bool setByteOrder() {
        // The header takes 8 bytes: two for the byte order, two for the number 42 and four for the
        // directory's offset.
        if (file_.size() < 8) {
            return false;
        }
        if (file_[0] == 'I' && file_[1] == 'I') {
            bigEndian_ = false;
        } else if (file_[0] == 'M' && file_[1] == 'M') {
            bigEndian_ = true;
        } else {
            return false;
        }
        // Must come after bigEndian_ is set, since u16 depends on it: the bytes 2A 00 are 42 only
        // in a little-endian file.
        return u16(2) == std::optional<std::uint32_t>(42);
    }

    std::optional<std::uint32_t> u16(std::uint64_t at) const { return number(at, 2); }
    std::optional<std::uint32_t> u32(std::uint64_t at) const { return number(at, 4); }

    std::span<const std::uint8_t> bytes(std::uint64_t at, std::uint64_t count) const {
        // Subtracting from the size, rather than adding `at` and `count`, leaves no sum that could
        // wrap. The empty answer also fits a `count` of zero, so callers compare the size they got
        // with the one they asked for.
        if (at > file_.size() || count > file_.size() - at) {
            return {};
        }
        return file_.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(count));
    }

  private:
    std::optional<std::uint32_t> number(std::uint64_t at, int size) const {
        const std::span<const std::uint8_t> raw = bytes(at, static_cast<std::uint64_t>(size));
        if (raw.size() != static_cast<std::size_t>(size)) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        for (int i = 0; i < size; ++i) {
            // Takes the most significant byte first in either order. For 2A 00 in a little-endian
            // file, raw[1] gives 0, then raw[0] gives 0x2A, so the value is 42.
            const std::uint8_t byte = raw[static_cast<std::size_t>(bigEndian_ ? i : size - 1 - i)];
            value = (value << 8) | byte;
        }
        return value;
    }

    std::span<const std::uint8_t> file_;
    bool bigEndian_ = false;
};

// One directory entry: its values, SHORT or LONG, wherever they are kept.
struct Entry {
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::uint64_t valueAt = 0;  // where the values are: in the entry itself if they fit

    std::optional<std::vector<std::uint32_t>> values(const Reader& reader,
                                                     std::uint32_t most) const {
        // Type 3 is SHORT and type 4 is LONG; another type gets size 0 and is refused. Checking
        // `count` against `most` before reserving keeps a corrupt count from asking for a huge
        // allocation.
        const int size = type == 3 ? 2 : type == 4 ? 4 : 0;
        if (size == 0 || count == 0 || count > most) {
            return std::nullopt;
        }
        std::vector<std::uint32_t> values;
        values.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint64_t at = valueAt + std::uint64_t{i} * static_cast<std::uint64_t>(size);
            const std::optional<std::uint32_t> value = size == 2 ? reader.u16(at) : reader.u32(at);
            if (!value) {
                return std::nullopt;
            }
            values.push_back(*value);
        }
        return values;
    }

    // An entry with more than one value is refused too, not cut to its first.
    std::optional<std::uint32_t> value(const Reader& reader) const {
        const auto all = values(reader, 1);
        return all ? std::optional<std::uint32_t>(all->front()) : std::nullopt;
    }
};

// Appends the uncompressed strip `data` holds to `out`, up to `size` bytes in all; false if it
// holds fewer.
bool copyStrip(std::span<const std::uint8_t> data, std::size_t size,
               std::vector<std::uint8_t>& out) {
    // Surplus bytes after the strip are ignored; only a shortage fails.
    if (data.size() < size) {
        return false;
    }
    out.insert(out.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(size));
    return true;
}

// PackBits: a count n from 0 to 127 copies the next n + 1 bytes, one from -1 to -127 repeats
// the next byte 1 - n times, -128 is nothing.
bool unpackBits(std::span<const std::uint8_t> data, std::size_t size,
                std::vector<std::uint8_t>& out) {
    // `out` already holds the earlier strips, so the target is counted from its present size.
    const std::size_t end = out.size() + size;
    std::size_t at = 0;
    while (out.size() < end) {
        if (at >= data.size()) {
            return false;
        }
        // The count byte is signed: 0x02 copies the next 3 bytes, while 0xFE is -2 and repeats the
        // next byte 3 times.
        const auto n = static_cast<std::int8_t>(data[at++]);
        if (n >= 0) {
            const std::size_t length = static_cast<std::size_t>(n) + 1;
            // A run may cross from one row into the next but not past the strip's end; one that
            // would is refused, not cut.
            if (length > data.size() - at || length > end - out.size()) {
                return false;
            }
            out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                       data.begin() + static_cast<std::ptrdiff_t>(at + length));
            at += length;
        } else if (n != -128) {
            const std::size_t length = static_cast<std::size_t>(1 - n);
            if (at >= data.size() || length > end - out.size()) {
                return false;
            }
            out.insert(out.end(), length, data[at++]);
        }
    }
    return true;
}

// TIFF's LZW: codes of 9 to 12 bits, most significant bit first; 256 clears the table, 257 ends
// the data; the code width grows one code early (when the next free code is 511, 1023, 2047).
bool unpackLzw(std::span<const std::uint8_t> data, std::size_t size,
               std::vector<std::uint8_t>& out) {
    // The first TIFF writers packed codes least significant bit first; their data opens with
    // bytes 0x00 0x01. Those files are left to the general reader.
    if (data.size() >= 2 && data[0] == 0x00 && (data[1] & 0x01) != 0) {
        return false;
    }
    constexpr std::uint32_t kClear = 256;
    constexpr std::uint32_t kEnd = 257;
    constexpr std::uint32_t kTableSize = 4096;
    struct Code {
        std::uint16_t prefix;
        std::uint8_t last;
        std::uint8_t first;
        std::uint16_t length;
    };
    // Entries from 256 up start unset. That works because 256 and 257 are caught before any
    // lookup, and a later entry is filled before a code may refer to it.
    std::array<Code, kTableSize> table;
    for (std::uint32_t i = 0; i < 256; ++i) {
        table[i] = {0, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), 1};
    }
    const std::size_t end = out.size() + size;
    std::uint64_t bitAt = 0;
    const std::uint64_t bits = std::uint64_t{data.size()} * 8;
    auto read = [&](int width) -> std::optional<std::uint32_t> {
        // Fewer bits left than a whole code are padding or a truncated strip; the size check after
        // the main loop tells which.
        if (bitAt + static_cast<std::uint64_t>(width) > bits) {
            return std::nullopt;
        }
        std::uint32_t code = 0;
        for (int i = 0; i < width; ++i, ++bitAt) {
            const std::uint8_t byte = data[static_cast<std::size_t>(bitAt / 8)];
            code = (code << 1) | ((byte >> (7 - bitAt % 8)) & 1u);
        }
        return code;
    };
    // Writes the string of `code` at the end of `out`, cut at `end`.
    auto emit = [&](std::uint32_t code) {
        const std::size_t length = table[code].length;
        const std::size_t start = out.size();
        // The last string may run past the strip's end, so only its first `kept` bytes are
        // written.
        const std::size_t kept = std::min(length, end - start);
        out.resize(start + kept);
        // The table links each string to its prefix, so the bytes come out last to first. With
        // length 5 and kept 3, the first two steps only follow the links and the next three write.
        for (std::size_t i = length; i-- > 0;) {
            if (i < kept) {
                out[start + i] = table[code].last;
            }
            code = table[code].prefix;
        }
    };
    std::uint32_t next = 258;
    int width = 9;
    std::optional<std::uint32_t> previous;
    // Ends as soon as the strip is full, so a missing end code does no harm.
    while (out.size() < end) {
        const std::optional<std::uint32_t> code = read(width);
        if (!code || *code == kEnd) {
            break;
        }
        if (*code == kClear) {
            next = 258;
            width = 9;
            previous.reset();
            continue;
        }
        // The first code, at the start or after a clear, has no string before it: it must be a
        // plain byte and defines no entry.
        if (!previous) {
            if (*code >= 256) {
                return false;
            }
            emit(*code);
            previous = *code;
            continue;
        }
        // A code equal to `next` is valid: it names the entry about to be defined. A full table
        // takes no further entry, so only a clear or end code may follow, and those were handled
        // above.
        if (*code > next || next >= kTableSize) {
            return false;
        }
        // The new entry is the previous string and the first byte of this one, which for the
        // code about to be defined is the previous string's own first byte.
        const std::uint8_t first = *code < next ? table[*code].first : table[*previous].first;
        // The entry must be stored before emit, which may need it at once. After the code for "A",
        // code 258 defines itself as "AA" and is then written as "AA".
        table[next] = {static_cast<std::uint16_t>(*previous), first, table[*previous].first,
                       static_cast<std::uint16_t>(table[*previous].length + 1)};
        ++next;
        emit(*code);
        previous = *code;
        if (next + 1 >= (1u << width) && width < 12) {
            ++width;
        }
    }
    // An end code or the end of the data can stop the loop early; the strip is then short and
    // fails here.
    return out.size() == end;
}

}  // namespace

// Each unsupported feature and each inconsistency gives nullopt, and the picture is returned only
// once its last strip is complete; no partly decoded picture gets out.
std::optional<TiffPicture> decodeTiff(std::span<const std::uint8_t> file) {
    Reader reader(file);
    if (!reader.setByteOrder()) {
        return std::nullopt;
    }
    const std::optional<std::uint32_t> directory = reader.u32(4);
    const std::optional<std::uint32_t> entryCount =
        directory ? reader.u16(*directory) : std::nullopt;
    if (!entryCount) {
        return std::nullopt;
    }
    std::array<std::optional<Entry>, 13> found;  // by the index of the tag in `wanted`
    // The order matters: the code below picks entries by position, such as found[2] for the bits
    // per sample and found[6] for the strip offsets. Inserting or moving a tag means changing
    // those numbers.
    constexpr std::array<std::uint16_t, 13> wanted = {
        kImageWidth,      kImageLength,         kBitsPerSample, kCompression,     kPhotometric,
        kFillOrder,       kStripOffsets,        kOrientation,   kSamplesPerPixel, kRowsPerStrip,
        kStripByteCounts, kPlanarConfiguration, kPredictor};
    std::optional<Entry> extraSamples;
    std::optional<Entry> sampleFormat;
    for (std::uint32_t i = 0; i < *entryCount; ++i) {
        // Entries of 12 bytes follow the two-byte entry count. With the directory at 8, the second
        // entry is at 8 + 2 + 12 = 22.
        const std::uint64_t at = std::uint64_t{*directory} + 2 + std::uint64_t{i} * 12;
        const auto tag = reader.u16(at);
        const auto type = reader.u16(at + 2);
        const auto count = reader.u32(at + 4);
        if (!tag || !type || !count) {
            return std::nullopt;
        }
        Entry entry{static_cast<std::uint16_t>(*type), *count, at + 8};
        const std::uint64_t size = *type == 3 ? 2 : *type == 4 ? 4 : 0;
        // Four bytes or less sit in the entry itself; more are kept elsewhere and the entry holds
        // their offset. Three SHORTs take 6 bytes, so they are read through the offset, while one
        // SHORT is read in place.
        if (size * *count > 4) {
            const auto offset = reader.u32(at + 8);
            if (!offset) {
                return std::nullopt;
            }
            entry.valueAt = *offset;
        }
        // Only strips are unpacked here and no colour profile is applied, so either tag ends the
        // decoding.
        if (*tag == kTileWidth || *tag == kIccProfile) {
            return std::nullopt;
        }
        if (*tag == kExtraSamples) {
            extraSamples = entry;
        } else if (*tag == kSampleFormat) {
            sampleFormat = entry;
        }
        for (std::size_t w = 0; w < wanted.size(); ++w) {
            if (*tag == wanted[w]) {
                // If a tag is repeated, the last entry wins.
                found[w] = entry;
            }
        }
    }
    // `absent` stands in only for a tag that is not there. A tag that is there but unreadable
    // gives nullopt, which refuses the file instead of falling back to the default.
    auto single = [&](std::size_t w, std::uint32_t absent) -> std::optional<std::uint32_t> {
        return found[w] ? found[w]->value(reader) : std::optional<std::uint32_t>(absent);
    };
    // Zero as the default makes a missing width or height fail the checks below. A missing
    // photometric value fails likewise, whereas missing rows per strip means one strip for the
    // whole picture.
    const auto width = single(0, 0);
    const auto height = single(1, 0);
    const auto compression = single(3, kNone);
    const auto photometric = single(4, 0xffffffff);
    const auto fillOrder = single(5, 1);
    const auto orientation = single(7, 1);
    const auto samplesPerPixel = single(8, 1);
    const auto rowsPerStrip = single(9, 0xffffffff);
    const auto planar = single(11, 1);
    const auto predictor = single(12, 1);
    // The strip arithmetic below relies on these checks: a rowsPerStrip of 0 would divide by zero,
    // and a height of 0 would wrap in `*height - 1`. Planar configuration 1 keeps a pixel's
    // samples side by side, as rowBytes assumes.
    if (!width || !height || !compression || !photometric || !fillOrder || !orientation ||
        !samplesPerPixel || !rowsPerStrip || !planar || !predictor || *width == 0 || *height == 0 ||
        *photometric != kRgb || *fillOrder != 1 || *orientation != 1 || *planar != 1 ||
        (*predictor != 1 && *predictor != 2) || *rowsPerStrip == 0 ||
        (*compression != kNone && *compression != kLzw && *compression != kPackBits) ||
        (*samplesPerPixel != 3 && *samplesPerPixel != 4) ||
        std::int64_t{*width} * std::int64_t{*height} > kMaxTiffPixels) {
        return std::nullopt;
    }
    TiffPicture picture;
    picture.width = static_cast<int>(*width);
    picture.height = static_cast<int>(*height);
    if (*samplesPerPixel == 4) {
        // The fourth sample must be premultiplied alpha (1). Straight alpha (2) is left to the
        // general reader, which premultiplies it on the way in with its own rounding.
        const auto kind = extraSamples ? extraSamples->values(reader, 1) : std::nullopt;
        if (!kind || kind->front() != 1) {
            return std::nullopt;
        }
        picture.alpha = TiffPicture::Alpha::premultiplied;
    } else if (extraSamples) {
        // Three samples leave no room for an extra one, so the entries contradict each other.
        return std::nullopt;
    }
    const std::uint32_t samples = *samplesPerPixel;
    // There must be one depth for each sample, all 8. A missing entry is refused, as TIFF's
    // default is 1 bit.
    const auto bitsPerSample = found[2] ? found[2]->values(reader, samples) : std::nullopt;
    if (!bitsPerSample || bitsPerSample->size() != samples ||
        std::any_of(bitsPerSample->begin(), bitsPerSample->end(),
                    [](std::uint32_t bits) { return bits != 8; })) {
        return std::nullopt;
    }
    // Without this tag the samples count as unsigned integers, which is also what format 1 says.
    if (sampleFormat) {
        const auto formats = sampleFormat->values(reader, samples);
        if (!formats || std::any_of(formats->begin(), formats->end(),
                                    [](std::uint32_t format) { return format != 1; })) {
            return std::nullopt;
        }
    }

    const std::size_t rowBytes = std::size_t{*width} * samples;
    const std::uint32_t rowsInStrip = std::min(*rowsPerStrip, *height);
    // Division rounded up: 100 rows in strips of 32 give 99 / 32 + 1 = 4 strips, the last with 100
    // - 96 = 4 rows.
    const std::uint32_t stripCount = (*height - 1) / rowsInStrip + 1;
    const auto offsets = found[6] ? found[6]->values(reader, stripCount) : std::nullopt;
    const auto byteCounts = found[10] ? found[10]->values(reader, stripCount) : std::nullopt;
    if (!offsets || !byteCounts || offsets->size() != stripCount ||
        byteCounts->size() != stripCount) {
        return std::nullopt;
    }
    std::vector<std::uint8_t>& out = picture.samples;
    for (std::uint32_t strip = 0; strip < stripCount; ++strip) {
        const std::uint32_t rows = std::min(rowsInStrip, *height - strip * rowsInStrip);
        const std::size_t size = rowBytes * rows;
        const std::span<const std::uint8_t> data =
            reader.bytes((*offsets)[strip], (*byteCounts)[strip]);
        // Catches a strip that reaches beyond the file, for which the reader answers an empty
        // span. A count of 0 passes here but then fails to unpack, as a strip has at least one
        // row.
        if (data.size() != (*byteCounts)[strip]) {
            return std::nullopt;
        }
        const std::size_t start = out.size();
        const bool whole = *compression == kLzw        ? unpackLzw(data, size, out)
                           : *compression == kPackBits ? unpackBits(data, size, out)
                                                       : copyStrip(data, size, out);
        if (!whole || out.size() != start + size) {
            return std::nullopt;
        }
        // Horizontal differencing: each sample was stored as its difference from the same
        // sample of the pixel before it in the row.
        if (*predictor == 2) {
            // Differences start afresh in each row, and this runs whatever the compression.
            for (std::size_t row = start; row < out.size(); row += rowBytes) {
                // The first pixel is stored as it is, so the sums start at the second. They must
                // go left to right, since each adds to a neighbour already restored.
                for (std::size_t i = samples; i < rowBytes; ++i) {
                    // The sum wraps at 256 by design: 250 followed by a stored 10 gives 260, kept
                    // as 4.
                    out[row + i] = static_cast<std::uint8_t>(out[row + i] + out[row + i - samples]);
                }
            }
        }
    }
    return picture;
}

}  // namespace platform
