#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

/// A SHA-256 digest.
using Sha256Digest = std::array<std::uint8_t, 32>;
/// An Ed25519 public key (its 32 raw bytes).
using PublicKey = std::array<std::uint8_t, 32>;

/// SHA-256 of `bytes`.
Sha256Digest sha256(std::string_view bytes);
/// Lower-case hexadecimal of `bytes`.
std::string toHex(const std::uint8_t* bytes, std::size_t size);
template <std::size_t N>
std::string toHex(const std::array<std::uint8_t, N>& bytes) {
    return toHex(bytes.data(), N);
}
/// The 32 bytes written as 64 hexadecimal digits (either case), or nothing for any other text.
std::optional<std::array<std::uint8_t, 32>> fromHex32(std::string_view hex);

/// True when `signature` (64 raw bytes) is `key`'s Ed25519 signature of `message`.
bool verifyEd25519(const PublicKey& key, std::string_view message, std::string_view signature);

/// An Ed25519 private key, for signing packs (the pack-building command and tests).
class SigningKey {
  public:
    /// Reads a PEM private key file; throws std::runtime_error when it is missing or not an
    /// Ed25519 key.
    static SigningKey readPem(const std::filesystem::path& file);
    /// The key whose 32-byte seed is `seed` (tests make throw-away keys this way).
    static SigningKey fromSeed(const std::array<std::uint8_t, 32>& seed);

    PublicKey publicKey() const;
    /// The 64-byte signature of `message`.
    std::string sign(std::string_view message) const;

  private:
    struct Deleter {
        void operator()(void* key) const;
    };
    explicit SigningKey(void* key) : key_(key) {}
    std::unique_ptr<void, Deleter> key_;
};

}  // namespace engine
