/*
 * Compares two screenshots and encodes an image as PNG without an image library. difference() and
 * count_differences() walk the box that covers both images and share one rule: a position outside
 * either image differs. write_png() flattens the pixels to filtered rows, wraps them in a zlib
 * stream of stored blocks and frames that in chunks, each with its own checksum. The functions
 * keep no state between calls apart from the CRC table.
 */
#include "image.h"

#include "files.h"

#include <algorithm>
#include <array>

namespace newline_test::e2e {

namespace {

// Checks the upper bounds only; x and y must not be negative.
std::uint32_t pixel_or_black(const Image& image, int x, int y)
{
    if (x >= image.width || y >= image.height)
        return 0;
    return image.pixels[static_cast<std::size_t>(y * image.width + x)];
}

std::uint32_t grey_of(std::uint32_t rgb)
{
    // Dividing the sum of three channels by 6 gives half their mean: white is 765 / 6 = 127, or
    // 0x7F7F7F. Equal channels can't be mistaken for the red of a difference.
    const std::uint32_t level = (((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF)) / 6;
    return level << 16 | level << 8 | level;
}

// CRC-32 as PNG chunks carry it (ISO 3309).
std::uint32_t crc32(const std::string& bytes)
{
    // Built on the first call and reused afterwards; each entry is the remainder for one byte
    // value, so the loop below handles a byte per step.
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char byte : bytes)
        c = table[(c ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void put_big_endian(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

void put_chunk(std::string& out, const char* type, const std::string& data)
{
    // The length counts the data alone, while the checksum covers the type and the data. An empty
    // IEND therefore has length 0 but still a checksum over its four letters.
    put_big_endian(out, static_cast<std::uint32_t>(data.size()));
    const std::string typed = type + data;
    out += typed;
    put_big_endian(out, crc32(typed));
}

// A zlib stream of stored (uncompressed) deflate blocks: no compression
// library needed, and an artefact is looked at rarely.
std::string stored_zlib(const std::string& raw)
{
    std::string out = "\x78\x01";
    // A stored block gives its length in 16 bits, so longer input is split: 70000 bytes become
    // blocks of 65535 and 4465, and only the second has the final flag.
    constexpr std::size_t most = 65535;
    std::size_t at = 0;
    // The body runs once even for empty input, because the stream needs a final block.
    do {
        const std::size_t length = std::min(most, raw.size() - at);
        out += static_cast<char>(at + length == raw.size() ? 1 : 0);
        out += static_cast<char>(length & 0xFF);
        out += static_cast<char>(length >> 8);
        // The complement of the length follows it, low byte first, as the format requires for
        // stored blocks.
        out += static_cast<char>(~length & 0xFF);
        out += static_cast<char>((~length >> 8) & 0xFF);
        out.append(raw, at, length);
        at += length;
    } while (at < raw.size());
    // Adler-32 of the uncompressed bytes. Both sums stay below 65521, so each fits its half of the
    // 32-bit value.
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const char byte : raw) {
        a = (a + static_cast<unsigned char>(byte)) % 65521;
        b = (b + a) % 65521;
    }
    put_big_endian(out, b << 16 | a);
    return out;
}

} // namespace

Image difference(const Image& a, const Image& b)
{
    Image d{std::max(a.width, b.width), std::max(a.height, b.height), {}};
    d.pixels.reserve(static_cast<std::size_t>(d.width * d.height));
    for (int y = 0; y < d.height; ++y) {
        for (int x = 0; x < d.width; ++x) {
            // Without this test a black pixel beyond the other image's edge would equal the black
            // that pixel_or_black() returns there.
            const bool inside = x < a.width && y < a.height && x < b.width && y < b.height;
            const std::uint32_t pa = pixel_or_black(a, x, y);
            d.pixels.push_back(inside && pa == pixel_or_black(b, x, y) ? grey_of(pa) : 0xFF0000u);
        }
    }
    return d;
}

// Equal pixels in the overlap are not counted even when sizes differ: 3 by 2 against 2 by 3 spans
// 9 positions, and an identical 2 by 2 overlap leaves 5.
long count_differences(const Image& a, const Image& b)
{
    long count = 0;
    for (int y = 0; y < std::max(a.height, b.height); ++y) {
        for (int x = 0; x < std::max(a.width, b.width); ++x) {
            const bool inside = x < a.width && y < a.height && x < b.width && y < b.height;
            count += !inside || pixel_or_black(a, x, y) != pixel_or_black(b, x, y);
        }
    }
    return count;
}

void write_png(const std::string& path, const Image& image)
{
    std::string header;
    put_big_endian(header, static_cast<std::uint32_t>(image.width));
    put_big_endian(header, static_cast<std::uint32_t>(image.height));
    header += "\x08\x02"; // 8 bits a sample, RGB
    // Built by count, since appending a literal would stop at its first zero byte.
    header += std::string(3, '\0');

    std::string raw;
    raw.reserve(static_cast<std::size_t>(image.height * (1 + 3 * image.width)));
    for (int y = 0; y < image.height; ++y) {
        raw += '\0'; // no filter
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t p = image.pixels[static_cast<std::size_t>(y * image.width + x)];
            // The casts keep the low eight bits, so 0x123456 is written as 12, 34, 56.
            raw += static_cast<char>(p >> 16);
            raw += static_cast<char>(p >> 8);
            raw += static_cast<char>(p);
        }
    }

    std::string png = "\x89PNG\r\n\x1a\n";
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", stored_zlib(raw));
    put_chunk(png, "IEND", "");
    write_file(path, png);
}

} // namespace newline_test::e2e
