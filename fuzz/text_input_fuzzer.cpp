// Arbitrary input blocks through the text-mode translation, compared with the
// bytes it must keep: the non-CR bytes in order, up to the first 0x1A when
// that ends the input.
#include "require.h"
#include "text_input.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool ctrl_z_ends = data[0] & 1;
    const std::size_t length = size - 1;
    const char* const input = reinterpret_cast<const char*>(data + 1);

    std::string kept;
    bool ended = false;
    for (std::size_t i = 0; i < length && !ended; ++i) {
        if (ctrl_z_ends && input[i] == '\x1a')
            ended = true;
        else if (input[i] != '\r')
            kept += input[i];
    }

    // Exactly `length` bytes, so that a read or write past the block is caught.
    const auto block = std::make_unique<char[]>(length);
    std::copy_n(input, length, block.get());
    const auto result = dos::text_input::translate(block.get(), length, ctrl_z_ends);

    require(result.length <= length, "no more bytes are kept than came in");
    require(std::string(block.get(), result.length) == kept,
            "the kept bytes are the input's non-CR bytes in order, up to an ending 0x1A");
    require(result.ended == ended, "the input has ended exactly when an ending 0x1A was met");
    return 0;
}
