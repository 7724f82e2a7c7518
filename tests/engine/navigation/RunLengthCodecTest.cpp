/*
 * Checks a run-length code by coding byte sequences, decoding them again and comparing both the
 * bytes and the coded size. One table of inputs, from empty to a whole voxel layer, serves the
 * round trip and the refusals. Codec calls write into buffers sized by the caller and return the
 * length used, or nothing when the room is too small or the code is damaged.
 */
#include "engine/navigation/RunLengthCodec.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using engine::RunLengthCodec;
using Bytes = std::vector<unsigned char>;

Bytes repeated(std::size_t count, unsigned char value) {
    return Bytes(count, value);
}

// Bytes in which no two neighbours are equal.
Bytes distinct(std::size_t count) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The values count up to 250 and start again at 0, so neighbours differ at the wrap too.
        bytes[i] = static_cast<unsigned char>(i % 251);
    }
    return bytes;
}

Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes bytes;
    for (const Bytes& part : parts) {
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
}

// A fixed seed gives the same bytes on each run. The top byte of the state is taken because the
// low bits of such a generator repeat after a short period.
Bytes noise(std::size_t count) {
    Bytes bytes(count);
    std::uint32_t state = 12345;
    for (unsigned char& b : bytes) {
        state = state * 1103515245u + 12345u;
        b = static_cast<unsigned char>(state >> 24);
    }
    return bytes;
}

// A voxel layer of a 64 x 64 tile as the mesh stores it: heights, areas and connections of a
// floor whose last rows and columns have no surface.
Bytes floorLayer() {
    Bytes heights(64 * 64, 0xff);
    Bytes areas(64 * 64, 0);
    Bytes cons(64 * 64, 0);
    for (int z = 0; z < 60; ++z) {
        for (int x = 0; x < 61; ++x) {
            heights[static_cast<std::size_t>(z * 64 + x)] = 7;
            areas[static_cast<std::size_t>(z * 64 + x)] = 63;
            // The first and last columns get values of their own, so the runs of this plane break
            // in each row and the layer is not trivially easy to code.
            cons[static_cast<std::size_t>(z * 64 + x)] = x == 0 ? 0x1e : x == 60 ? 0x0b : 0x0f;
        }
    }
    return joined({heights, areas, cons});
}

struct Case {
    std::string name;
    Bytes input;
    // Bytes the code takes, where the format fixes it.
    std::optional<std::size_t> codedSize;
};

// The sizes follow from two kinds of chunk: a run of 3 to 130 equal bytes takes 2 bytes, and up to
// 128 literals take one byte more than their number. So 131 equal bytes cost 2 for the run and 2
// for the one left over, and 4096 need 32 runs. In the case with 300 literals, these split into
// 128, 128 and 44 and take 303.
std::vector<Case> cases() {
    return {
        {"empty", {}, 0},
        {"one byte", {9}, 2},
        {"two equal bytes stay literal", repeated(2, 4), 3},
        {"the shortest run", repeated(3, 4), 2},
        {"the longest run", repeated(130, 0), 2},
        {"one past the longest run", repeated(131, 0), 4},
        {"a long run of 0xff", repeated(4096, 0xff), 2 * 32},
        {"one literal chunk", distinct(128), 129},
        {"one past a literal chunk", distinct(129), 131},
        {"runs between literals",
         joined({distinct(5), repeated(40, 3), Bytes{9, 8}, repeated(3, 1)}), 6 + 2 + 3 + 2},
        {"literals of the byte a run repeats join the run",
         joined({Bytes{1, 2}, repeated(10, 2), Bytes{2, 5}}), 2 + 2 + 2},
        {"literals longer than a chunk around a run",
         joined({distinct(300), repeated(200, 8), distinct(130)}), 303 + 4 + 132},
        {"bytes without runs take the most room", distinct(1000),
         RunLengthCodec::maxEncodedSize(1000)},
        {"noise", noise(10000), std::nullopt},
        {"a floor's layer", floorLayer(), std::nullopt},
    };
}

TEST(RunLengthCodec, DecodesWhatItCodedAndTakesTheRoomItsFormatSays) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        Bytes coded(RunLengthCodec::maxEncodedSize(c.input.size()));
        const auto size = RunLengthCodec::encode(c.input, coded);
        ASSERT_TRUE(size.has_value());
        if (c.codedSize) {
            EXPECT_EQ(*size, *c.codedSize);
        }
        // Trimmed to the length used, as decode() is told nothing else about where the code ends.
        coded.resize(*size);
        Bytes decoded(c.input.size());
        const auto decodedSize = RunLengthCodec::decode(coded, decoded);
        ASSERT_TRUE(decodedSize.has_value());
        EXPECT_EQ(*decodedSize, c.input.size());
        EXPECT_EQ(decoded, c.input);
    }
}

TEST(RunLengthCodec, FloorLayerTakesATenthOfItsBytesAtMost) {
    const Bytes layer = floorLayer();
    Bytes coded(RunLengthCodec::maxEncodedSize(layer.size()));
    const auto size = RunLengthCodec::encode(layer, coded);
    ASSERT_TRUE(size.has_value());
    // The three planes make 12288 bytes, so the code must stay below 1228.
    EXPECT_LT(*size, layer.size() / 10);
}

TEST(RunLengthCodec, RefusesTooLittleRoomAndDamagedCode) {
    for (const Case& c : cases()) {
        if (c.input.empty()) {
            // Empty input has no byte to take away: the sizes less one below would wrap round to a
            // huge number.
            continue;
        }
        SCOPED_TRACE(c.name);
        Bytes coded(RunLengthCodec::maxEncodedSize(c.input.size()));
        coded.resize(*RunLengthCodec::encode(c.input, coded));
        Bytes cramped(coded.size() - 1);
        EXPECT_FALSE(RunLengthCodec::encode(c.input, cramped).has_value()) << "room to code";

        Bytes decoded(c.input.size());
        // Without its last byte the code ends in a run that lacks its value or a literal chunk one
        // byte short.
        const Bytes cut(coded.begin(), coded.end() - 1);
        EXPECT_FALSE(RunLengthCodec::decode(cut, decoded).has_value()) << "a chunk cut short";
        Bytes short_(c.input.size() - 1);
        EXPECT_FALSE(RunLengthCodec::decode(coded, short_).has_value()) << "room to decode";
    }
}

}  // namespace
