#pragma once

#include <cstddef>
#include <optional>
#include <span>

namespace engine {

/// Byte-wise run-length coding. The navigation mesh keeps every tile's voxel layer (heights,
/// areas, connections) so that obstacles can rebuild the tile later; on floors and flat rooms
/// those bytes are long runs of one value, which this stores in a few bytes each.
///
/// The code is a sequence of chunks, each led by a control byte c: below 0x80, the c + 1 bytes
/// that follow are copied as they are; from 0x80 up, the one byte that follows stands for
/// c - 0x80 + 3 copies of itself. Bytes without runs grow by one control byte in 128.
class RunLengthCodec {
  public:
    /// The most bytes `encode` writes for `size` bytes of input.
    static std::size_t maxEncodedSize(std::size_t size);
    /// Codes `input` into `out`; returns the bytes written, or nothing when `out` is too small.
    static std::optional<std::size_t> encode(std::span<const unsigned char> input,
                                             std::span<unsigned char> out);
    /// Decodes `coded` into `out`; returns the bytes written, or nothing when the code is
    /// damaged (a chunk cut short) or decodes to more than `out` holds.
    static std::optional<std::size_t> decode(std::span<const unsigned char> coded,
                                             std::span<unsigned char> out);
};

}  // namespace engine
