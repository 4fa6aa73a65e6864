// SPDX-License-Identifier: Apache-2.0
#include "device/FirmwareImage.h"

#include "device/Protocol.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace vyrn::device::firmware {

using protocol::getU16;
using protocol::getU32;
using protocol::putU16;
using protocol::putU32;

namespace {

// Builds, reads and checks firmware images: a 128-byte header followed by the body. packImage
// hashes the body, encodes the header and signs it; parseImage goes through the header, the body's
// length and its digest, then the key id and signature when a key is given. The signature is made
// over header bytes, and the body is checked through the SHA-256 the header carries. libsodium
// does the cryptography, so ready() has to run before hashing, signing or verifying.
constexpr char kMagic[4] = {'V', 'F', 'W', '1'};
// Offsets of the header's fields.
constexpr std::size_t kHardwareAt = 4, kReservedAt = 6, kVersionAt = 8, kCounterAt = 12, kLengthAt = 16,
                      kDigestAt = 20, kKeyIdAt = 52, kReserved2At = 60, kSignatureAt = 64;

void ready()
{
    // sodium_init gives 1 when the library is already set up, so repeated calls do no harm and
    // only a negative result is a failure.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not start");
}

ImageProblem problem(std::string field, std::string reason)
{
    return {std::move(field), std::move(reason)};
}

} // namespace

HeaderParse parseHeader(const std::uint8_t* data, std::size_t size)
{
    // Must come before the reads at fixed offsets below. More bytes than a header are accepted,
    // which lets parseImage pass the whole file.
    if (size < kImageHeaderSize)
        return {std::nullopt, problem("header", "is " + std::to_string(size) + " bytes, not 128")};
    if (std::memcmp(data, kMagic, sizeof kMagic) != 0)
        return {std::nullopt, problem("magic", "is not \"VFW1\": not a firmware image")};
    // encodeHeader writes zeros in both reserved fields, and a header with anything else there is
    // refused.
    if (getU16(data + kReservedAt) != 0)
        return {std::nullopt, problem("reserved (offset 6)", "is not 0")};
    if (getU32(data + kReserved2At) != 0)
        return {std::nullopt, problem("reserved (offset 60)", "is not 0")};
    ImageHeader h;
    h.hardwareId = getU16(data + kHardwareAt);
    h.firmwareVersion = getU32(data + kVersionAt);
    h.securityCounter = getU32(data + kCounterAt);
    h.bodyLength = getU32(data + kLengthAt);
    std::copy_n(data + kDigestAt, kDigestSize, h.bodySha256.begin());
    std::copy_n(data + kKeyIdAt, kKeyIdSize, h.keyId.begin());
    std::copy_n(data + kSignatureAt, kSignatureSize, h.signature.begin());
    return {h, {}};
}

// Uses no offsets, so the order of the appends alone must give the positions parseHeader reads: 4
// + 2 + 2 + 4 + 4 + 4 = 20 for the digest, 20 + 32 = 52 for the key id, 60 for the second reserved
// field and 64 for the signature.
std::vector<std::uint8_t> encodeHeader(const ImageHeader& h)
{
    std::vector<std::uint8_t> out(kMagic, kMagic + sizeof kMagic);
    out.reserve(kImageHeaderSize);
    putU16(out, h.hardwareId);
    putU16(out, 0);
    putU32(out, h.firmwareVersion);
    putU32(out, h.securityCounter);
    putU32(out, h.bodyLength);
    out.insert(out.end(), h.bodySha256.begin(), h.bodySha256.end());
    out.insert(out.end(), h.keyId.begin(), h.keyId.end());
    putU32(out, 0);
    out.insert(out.end(), h.signature.begin(), h.signature.end());
    return out;
}

Digest sha256Of(const std::uint8_t* data, std::size_t size)
{
    ready();
    Digest d{};
    crypto_hash_sha256(d.data(), data, size);
    return d;
}

// The id is the first kKeyIdSize bytes of the public key's SHA-256. It tells which key is meant
// and proves nothing about who signed.
KeyId keyIdOf(const PublicKey& key)
{
    const Digest d = sha256Of(key.data(), key.size());
    KeyId id{};
    std::copy_n(d.begin(), kKeyIdSize, id.begin());
    return id;
}

bool signatureValid(const std::vector<std::uint8_t>& header, const PublicKey& key)
{
    ready();
    // The signature is read from inside the header, so a shorter buffer is refused before
    // libsodium gets pointers into it.
    if (header.size() < kImageHeaderSize)
        return false;
    return crypto_sign_verify_detached(header.data() + kSignatureAt, header.data(), kSignedBytes, key.data()) == 0;
}

KeyPair generateKeyPair()
{
    ready();
    KeyPair pair;
    crypto_sign_keypair(pair.publicKey.data(), pair.secretKey.data());
    return pair;
}

PublicKey publicKeyOf(const SecretKey& secret)
{
    ready();
    PublicKey key{};
    // A libsodium Ed25519 secret key carries its public key, so this copies it out instead of
    // working it out anew.
    crypto_sign_ed25519_sk_to_pk(key.data(), secret.data());
    return key;
}

std::vector<std::uint8_t> packImage(const std::vector<std::uint8_t>& body, std::uint16_t hardwareId,
                                    std::uint32_t firmwareVersion, std::uint32_t securityCounter,
                                    const SecretKey& secret)
{
    ImageHeader h;
    h.hardwareId = hardwareId;
    h.firmwareVersion = firmwareVersion;
    h.securityCounter = securityCounter;
    h.bodyLength = static_cast<std::uint32_t>(body.size());
    h.bodySha256 = sha256Of(body.data(), body.size());
    h.keyId = keyIdOf(publicKeyOf(secret));
    // The header is encoded with the signature field not yet filled in, and crypto_sign_detached
    // then writes the signature over that field in place. The other fields have to be final by
    // now, because a later change to a signed byte would make the signature fail.
    std::vector<std::uint8_t> file = encodeHeader(h);
    crypto_sign_detached(file.data() + kSignatureAt, nullptr, file.data(), kSignedBytes, secret.data());
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

ImageParse parseImage(const std::vector<std::uint8_t>& file, const std::optional<PublicKey>& key)
{
    HeaderParse parsed = parseHeader(file.data(), file.size());
    if (!parsed.header)
        return {std::nullopt, parsed.problem};
    const ImageHeader& h = *parsed.header;
    // Cannot wrap below zero, as parseHeader has already refused a file shorter than the header.
    const std::size_t body = file.size() - kImageHeaderSize;
    if (h.bodyLength == 0)
        return {std::nullopt, problem("body length", "is 0")};
    if (h.bodyLength != body)
        return {std::nullopt, problem("body length", "says " + std::to_string(h.bodyLength) + " bytes, the file holds "
                                                         + std::to_string(body) + " after the header")};
    // Hashed only after the length matched, so a truncated file is reported by its sizes and not
    // as a digest mismatch.
    if (sha256Of(file.data() + kImageHeaderSize, body) != h.bodySha256)
        return {std::nullopt, problem("body SHA-256", "does not match the body")};
    std::vector<std::uint8_t> headerBytes(file.begin(), file.begin() + kImageHeaderSize);
    // Tested before the signature so that a wrong key is named as such, with both ids. Without a
    // key this test and the next are skipped, and a successful parse then says nothing about the
    // signature.
    if (key && keyIdOf(*key) != h.keyId)
        return {std::nullopt, problem("key id", "is " + hex(h.keyId.data(), h.keyId.size()) + ", the key's is "
                                                    + hex(keyIdOf(*key).data(), kKeyIdSize))};
    if (key && !signatureValid(headerBytes, *key))
        return {std::nullopt, problem("signature", "does not verify with the key")};
    ImageFile image{h, std::move(headerBytes), std::vector<std::uint8_t>(file.begin() + kImageHeaderSize, file.end())};
    return {std::move(image), {}};
}

std::string versionText(std::uint32_t version)
{
    char text[16];
    // "0x" and eight digits with the closing null take 11 of the 16 bytes.
    std::snprintf(text, sizeof text, "0x%08X", version);
    return text;
}

std::optional<std::uint32_t> parseVersionText(const std::string& text)
{
    unsigned a = 0, b = 0, c = 0;
    char tail = 0;
    // The trailing %c catches leftovers: "1.2.3x" converts four items, not three, and is not
    // taken. "1.2.3" gives 1 * 65536 + 2 * 256 + 3 = 66051, or 0x00010203.
    if (std::sscanf(text.c_str(), "%u.%u.%u%c", &a, &b, &c, &tail) == 3 && a < 256 && b < 256 && c < 256)
        return static_cast<std::uint32_t>(a << 16 | b << 8 | c);
    // std::stoull would skip leading blanks and accept a minus by wrapping the value round, so
    // signs and spaces are refused first. Dotted text that failed above, such as "300.1.1", ends
    // here as well.
    if (text.empty() || text.find_first_of("-+ .") != std::string::npos)
        return std::nullopt;
    std::size_t used = 0;
    try {
        // Base 0 goes by the prefix: "0x10203" is hexadecimal, "66051" decimal, and a leading 0
        // means octal, so "010" is 8. Text without digits or too large for the type throws, and
        // ends as no version.
        const unsigned long long v = std::stoull(text, &used, 0);
        if (used == text.size() && v <= 0xFFFFFFFFull)
            return static_cast<std::uint32_t>(v);
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

std::string hex(const std::uint8_t* data, std::size_t size)
{
    // sodium_bin2hex also writes a closing null, hence the extra byte that pop_back removes: 8
    // bytes need a buffer of 17 and give 16 digits.
    std::string out(size * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), data, size);
    out.pop_back();
    return out;
}

} // namespace vyrn::device::firmware
