// Reads the application icon back out of the built executable, as a desktop would: the ELF
// section "app", the segment the loader maps it with, the 64-byte header, and the TIFF behind
// it, both field by field and decoded.
#include <elf.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QSet>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Copies a T out of `bytes` at `offset`, if it lies wholly inside; unaligned offsets are fine.
template <typename T>
std::optional<T> readAt(const Bytes& bytes, std::uint64_t offset) {
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return std::nullopt;
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// A 64-bit ELF file's section and program headers: enough to find a section by name and the
// loadable segments that map it. Every offset is checked against the file's size, so a
// damaged file fails the test instead of crashing it.
class ElfFile {
  public:
    explicit ElfFile(Bytes bytes) : bytes_(std::move(bytes)) {
        const auto header = readAt<Elf64_Ehdr>(bytes_, 0);
        if (!header || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 ||
            header->e_ident[EI_CLASS] != ELFCLASS64 || header->e_ident[EI_DATA] != ELFDATA2LSB) {
            return;
        }
        for (unsigned i = 0; i < header->e_shnum; ++i) {
            const auto section =
                readAt<Elf64_Shdr>(bytes_, header->e_shoff + i * sizeof(Elf64_Shdr));
            if (!section) return;
            sections_.push_back(*section);
        }
        for (unsigned i = 0; i < header->e_phnum; ++i) {
            const auto segment =
                readAt<Elf64_Phdr>(bytes_, header->e_phoff + i * sizeof(Elf64_Phdr));
            if (!segment) return;
            segments_.push_back(*segment);
        }
        if (header->e_shstrndx >= sections_.size()) return;
        names_ = sections_[header->e_shstrndx];
        valid_ = true;
    }

    bool valid() const { return valid_; }

    std::optional<Elf64_Shdr> section(std::string_view name) const {
        for (const Elf64_Shdr& s : sections_) {
            if (nameOf(s) == name) return s;
        }
        return std::nullopt;
    }

    // The section's bytes as stored in the file.
    std::optional<Bytes> contents(const Elf64_Shdr& s) const {
        if (s.sh_type == SHT_NOBITS || s.sh_offset > bytes_.size() ||
            bytes_.size() - s.sh_offset < s.sh_size) {
            return std::nullopt;
        }
        const auto begin = bytes_.begin() + static_cast<std::ptrdiff_t>(s.sh_offset);
        return Bytes(begin, begin + static_cast<std::ptrdiff_t>(s.sh_size));
    }

    // The PT_LOAD segments whose memory image holds the whole section, loaded from the very
    // bytes the section header names.
    std::vector<Elf64_Phdr> loadSegmentsHolding(const Elf64_Shdr& s) const {
        std::vector<Elf64_Phdr> holding;
        for (const Elf64_Phdr& p : segments_) {
            if (p.p_type != PT_LOAD || s.sh_addr < p.p_vaddr ||
                s.sh_addr + s.sh_size > p.p_vaddr + p.p_filesz) {
                continue;
            }
            if (s.sh_addr - p.p_vaddr == s.sh_offset - p.p_offset) holding.push_back(p);
        }
        return holding;
    }

  private:
    std::string_view nameOf(const Elf64_Shdr& s) const {
        if (names_.sh_offset > bytes_.size() || s.sh_name >= names_.sh_size ||
            names_.sh_offset + s.sh_name >= bytes_.size()) {
            return {};
        }
        const char* start =
            reinterpret_cast<const char*>(bytes_.data() + names_.sh_offset + s.sh_name);
        const std::size_t room = std::min<std::size_t>(
            names_.sh_size - s.sh_name, bytes_.size() - names_.sh_offset - s.sh_name);
        return std::string_view(start, strnlen(start, room));
    }

    Bytes bytes_;
    std::vector<Elf64_Shdr> sections_;
    std::vector<Elf64_Phdr> segments_;
    Elf64_Shdr names_{};
    bool valid_ = false;
};

// The values of one field of a big-endian TIFF's first image directory (SHORT or LONG
// fields), or nothing when the field is absent or does not fit in the file.
class BigEndianTiff {
  public:
    explicit BigEndianTiff(const Bytes& bytes) : bytes_(bytes) {}

    std::optional<std::uint32_t> u16(std::uint64_t at) const {
        if (at + 2 > bytes_.size()) return std::nullopt;
        return std::uint32_t{bytes_[at]} << 8 | bytes_[at + 1];
    }
    std::optional<std::uint32_t> u32(std::uint64_t at) const {
        const auto high = u16(at), low = u16(at + 2);
        if (!high || !low) return std::nullopt;
        return *high << 16 | *low;
    }

    std::optional<std::vector<std::uint32_t>> field(std::uint16_t tag) const {
        const auto directory = u32(4);
        if (!directory) return std::nullopt;
        const auto entries = u16(*directory);
        if (!entries) return std::nullopt;
        for (std::uint32_t i = 0; i < *entries; ++i) {
            const std::uint64_t entry = *directory + 2 + 12 * std::uint64_t{i};
            const auto entryTag = u16(entry), type = u16(entry + 2), count = u32(entry + 4);
            if (!entryTag || !type || !count) return std::nullopt;
            if (*entryTag != tag) continue;
            const unsigned width = *type == 3 ? 2 : *type == 4 ? 4 : 0;  // SHORT, LONG
            if (width == 0) return std::nullopt;
            // Values that fit in four bytes sit in the entry itself, others at an offset.
            std::uint64_t at = entry + 8;
            if (std::uint64_t{width} * *count > 4) {
                const auto offset = u32(entry + 8);
                if (!offset) return std::nullopt;
                at = *offset;
            }
            std::vector<std::uint32_t> values;
            for (std::uint32_t k = 0; k < *count; ++k) {
                const auto v = width == 2 ? u16(at + 2 * k) : u32(at + 4 * k);
                if (!v) return std::nullopt;
                values.push_back(*v);
            }
            return values;
        }
        return std::nullopt;
    }

  private:
    const Bytes& bytes_;
};

// Two lines of four tab-separated fields ("F", file name, icon name, section name), then
// zero bytes up to 64.
const std::string_view kIconHeaderText =
    "F\tChimora.app\tChimora\tapp\n"
    "F\tChimora\tChimora\tapp\n";
constexpr std::size_t kIconHeaderSize = 64;

// Reads the executable under test once for all the cases below.
class AppIcon : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        elf_ = std::make_unique<ElfFile>(readFile(CHIMORA_EXECUTABLE));
        if (elf_->valid()) {
            if (const auto s = elf_->section("app")) {
                section_ = *s;
                contents_ = elf_->contents(*s).value_or(Bytes{});
            }
        }
    }
    static void TearDownTestSuite() { elf_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(elf_->valid()) << CHIMORA_EXECUTABLE << " is not a readable ELF64 file";
        ASSERT_TRUE(section_.has_value()) << CHIMORA_EXECUTABLE << " has no section \"app\"";
        ASSERT_GT(contents_.size(), kIconHeaderSize) << "the \"app\" section holds no icon";
    }

    static Bytes tiff() { return Bytes(contents_.begin() + kIconHeaderSize, contents_.end()); }

    static inline std::unique_ptr<ElfFile> elf_;
    static inline std::optional<Elf64_Shdr> section_;
    static inline Bytes contents_;
};

TEST_F(AppIcon, SectionIsMappedReadOnlyFromTheFile) {
    EXPECT_EQ(section_->sh_type, static_cast<Elf64_Word>(SHT_PROGBITS));
    EXPECT_TRUE(section_->sh_flags & SHF_ALLOC) << "not loaded with the program";
    EXPECT_FALSE(section_->sh_flags & SHF_WRITE);
    EXPECT_FALSE(section_->sh_flags & SHF_EXECINSTR);

    const std::vector<Elf64_Phdr> segments = elf_->loadSegmentsHolding(*section_);
    ASSERT_FALSE(segments.empty()) << "no PT_LOAD segment maps the \"app\" section";
    for (const Elf64_Phdr& p : segments) {
        EXPECT_EQ(p.p_flags, static_cast<Elf64_Word>(PF_R))
            << "the segment at 0x" << std::hex << p.p_vaddr << " is not read-only";
    }
}

TEST_F(AppIcon, HeaderNamesTheFilesThenPadsWithZeros) {
    std::string expected(kIconHeaderText);
    expected.resize(kIconHeaderSize, '\0');
    const std::string header(contents_.begin(), contents_.begin() + kIconHeaderSize);
    EXPECT_EQ(header, expected);
}

TEST_F(AppIcon, CarriesTheCommittedTiffByteForByte) {
    const Bytes committed = readFile(CHIMORA_ICON_DIR "/chimora.tiff");
    ASSERT_FALSE(committed.empty());
    EXPECT_EQ(tiff(), committed);
}

TEST_F(AppIcon, TiffIs48By48BigEndianLzwRgbWithoutAlpha) {
    const Bytes bytes = tiff();
    const BigEndianTiff image(bytes);
    ASSERT_EQ(image.u32(0), 0x4D4D002Au) << "not a big-endian (\"MM\") TIFF";

    struct Field {
        const char* name;
        std::uint16_t tag;
        std::vector<std::uint32_t> values;
    };
    const Field fields[] = {
        {"ImageWidth", 256, {48}},
        {"ImageLength", 257, {48}},
        {"BitsPerSample", 258, {8, 8, 8}},
        {"Compression (LZW)", 259, {5}},
        {"PhotometricInterpretation (RGB)", 262, {2}},
        {"SamplesPerPixel", 277, {3}},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(image.field(f.tag), f.values);
    }
    EXPECT_EQ(image.field(338), std::nullopt) << "ExtraSamples: the image has an alpha channel";
}

// The embedded picture is the artwork: it decodes to the 48-pixel rendering of the SVG,
// flattened onto white.
TEST_F(AppIcon, DecodesToTheArtworkOnWhite) {
    const Bytes bytes = tiff();
    const QImage decoded = QImage::fromData(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                       static_cast<qsizetype>(bytes.size())),
                                            "TIFF");
    ASSERT_FALSE(decoded.isNull()) << "Qt cannot decode it (is qt6-image-formats-plugins there?)";
    EXPECT_EQ(decoded.width(), 48);
    EXPECT_EQ(decoded.height(), 48);
    EXPECT_FALSE(decoded.hasAlphaChannel());

    const QImage artwork(CHIMORA_ICON_DIR "/chimora-48.png");
    ASSERT_EQ(artwork.size(), decoded.size());
    const QImage rgb = decoded.convertToFormat(QImage::Format_RGB32);
    const QImage argb = artwork.convertToFormat(QImage::Format_ARGB32);
    int worst = 0;
    QSet<QRgb> colours;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x) {
            const QRgb a = argb.pixel(x, y), d = rgb.pixel(x, y);
            const int alpha = qAlpha(a);
            auto onWhite = [alpha](int c) { return (c * alpha + 255 * (255 - alpha) + 127) / 255; };
            worst = std::max({worst, std::abs(onWhite(qRed(a)) - qRed(d)),
                              std::abs(onWhite(qGreen(a)) - qGreen(d)),
                              std::abs(onWhite(qBlue(a)) - qBlue(d))});
            colours.insert(d);
        }
    }
    EXPECT_LE(worst, 2) << "the TIFF differs from the artwork";
    EXPECT_GT(colours.size(), 8) << "the icon is nearly blank";
}

}  // namespace
