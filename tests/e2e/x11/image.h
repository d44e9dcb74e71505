// Screenshots of X11 windows as plain pixels, compared pixel for pixel and
// kept as PNG files when they differ.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace newline_test::e2e {

struct Image {
    int width = 0;
    int height = 0;
    // 0xRRGGBB, row after row.
    std::vector<std::uint32_t> pixels;
    friend bool operator==(const Image&, const Image&) = default;
};

// The pixels where `a` and `b` differ in red, the others dimmed to grey;
// of the larger size when the sizes differ.
Image difference(const Image& a, const Image& b);
// How many pixels differ; all of the larger one's when the sizes differ.
long count_differences(const Image& a, const Image& b);

// Writes the image as an uncompressed PNG file; throws when it cannot.
void write_png(const std::string& path, const Image& image);

} // namespace newline_test::e2e
