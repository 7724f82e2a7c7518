/*
 * Wraps OpenSSL's EVP interface for what packs need: SHA-256 digests, and Ed25519 signing and
 * verification, with hexadecimal text conversion beside them. Bad outside data, such as malformed
 * hexadecimal or a wrong signature, comes back as an empty optional or false, while a failed
 * digest, key load or signing throws std::runtime_error. A SigningKey owns its OpenSSL key from
 * the moment a factory function returns it, and publicKey and sign only borrow it.
 */
#include "engine/content/PackCrypto.h"

#include <cstdio>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include "engine/scene/JsonDocument.h"

namespace engine {

namespace {
// Frees the context on every way out, exceptions included. EVP_MD_CTX_new may return null, so
// users test ctx before the first call; freeing null does nothing.
struct MdContext {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~MdContext() { EVP_MD_CTX_free(ctx); }
};
}  // namespace

Sha256Digest sha256(std::string_view bytes) {
    Sha256Digest digest{};
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1 ||
        size != digest.size()) {
        throw std::runtime_error("SHA-256 failed");
    }
    return digest;
}

std::string toHex(const std::uint8_t* bytes, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        // High half first: the byte 0x9f gives '9', then 'f'.
        hex.push_back(kDigits[bytes[i] >> 4]);
        hex.push_back(kDigits[bytes[i] & 15]);
    }
    return hex;
}

std::optional<std::array<std::uint8_t, 32>> fromHex32(std::string_view hex) {
    std::array<std::uint8_t, 32> bytes{};
    if (hex.size() != bytes.size() * 2) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int hi = hexDigitValue(hex[i * 2]);
        const int lo = hexDigitValue(hex[i * 2 + 1]);
        // A negative value marks a character that is no hexadecimal digit; one such character
        // rejects the whole text.
        if (hi < 0 || lo < 0) {
            return std::nullopt;
        }
        // For "9f" this is 9 * 16 + 15 = 159.
        bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return bytes;
}

bool verifyEd25519(const PublicKey& key, std::string_view message, std::string_view signature) {
    if (signature.size() != 64) {
        return false;
    }
    EVP_PKEY* pkey = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size());
    if (!pkey) {
        return false;
    }
    MdContext md;
    // The digest argument is null because Ed25519 hashes the message itself, and it must get the
    // whole message in one call. Only a result of 1 means a match: OpenSSL reports a mismatch as 0
    // and may report other errors as negative numbers, which a plain truth test would accept.
    const bool ok =
        md.ctx && EVP_DigestVerifyInit(md.ctx, nullptr, nullptr, nullptr, pkey) == 1 &&
        EVP_DigestVerify(md.ctx, reinterpret_cast<const unsigned char*>(signature.data()),
                         signature.size(), reinterpret_cast<const unsigned char*>(message.data()),
                         message.size()) == 1;
    EVP_PKEY_free(pkey);
    return ok;
}

void SigningKey::Deleter::operator()(void* key) const {
    EVP_PKEY_free(static_cast<EVP_PKEY*>(key));
}

SigningKey SigningKey::readPem(const std::filesystem::path& file) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) {
        throw std::runtime_error("cannot read the signing key " + file.string());
    }
    EVP_PKEY* key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    // A file that does not parse and a key of another type end the same way, since EVP_PKEY_free
    // accepts null.
    if (!key || EVP_PKEY_get_id(key) != EVP_PKEY_ED25519) {
        EVP_PKEY_free(key);
        throw std::runtime_error(file.string() + " holds no Ed25519 private key");
    }
    return SigningKey(key);
}

SigningKey SigningKey::fromSeed(const std::array<std::uint8_t, 32>& seed) {
    EVP_PKEY* key =
        EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size());
    if (!key) {
        throw std::runtime_error("cannot make an Ed25519 key");
    }
    return SigningKey(key);
}

PublicKey SigningKey::publicKey() const {
    PublicKey out{};
    // Goes in as the room in the buffer and comes back as the bytes written, hence the second
    // check after the call.
    std::size_t size = out.size();
    if (EVP_PKEY_get_raw_public_key(static_cast<EVP_PKEY*>(key_.get()), out.data(), &size) != 1 ||
        size != out.size()) {
        throw std::runtime_error("cannot read the public half of a signing key");
    }
    return out;
}

std::string SigningKey::sign(std::string_view message) const {
    MdContext md;
    std::string signature(64, '\0');
    // In and out like the size in publicKey: 64 bytes of room, and anything but 64 written is a
    // failure.
    std::size_t size = signature.size();
    if (!md.ctx ||
        EVP_DigestSignInit(md.ctx, nullptr, nullptr, nullptr, static_cast<EVP_PKEY*>(key_.get())) !=
            1 ||
        EVP_DigestSign(md.ctx, reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1 ||
        size != 64) {
        throw std::runtime_error("signing failed");
    }
    return signature;
}

}  // namespace engine
