// Rijndael with Nb = 8 (a 32-byte block): key schedule, rounds and the CBC/PKCS#7 layer.
// The state keeps the input byte order: byte 4*c + r is row r of column c.
#include "platform/crypto/Rijndael256.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

constexpr std::size_t kNb = 8;
constexpr int kShift[4] = {0, 1, 3, 4};  // row offsets of ShiftRows for an 8-column state

// Multiplication in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1, without data-dependent branches.
std::uint8_t mul(std::uint8_t a, std::uint8_t b) {
    std::uint8_t product = 0;
    for (int i = 0; i < 8; ++i) {
        product ^= static_cast<std::uint8_t>(-(b & 1) & a);
        std::uint8_t high = static_cast<std::uint8_t>(-(a >> 7));
        a = static_cast<std::uint8_t>((a << 1) ^ (high & 0x1b));
        b >>= 1;
    }
    return product;
}

// The multiplicative inverse as x^254 (0 stays 0).
std::uint8_t inverse(std::uint8_t x) {
    std::uint8_t x2 = mul(x, x);
    std::uint8_t x3 = mul(x2, x);
    std::uint8_t x6 = mul(x3, x3);
    std::uint8_t x12 = mul(x6, x6);
    std::uint8_t x15 = mul(x12, x3);
    std::uint8_t x30 = mul(x15, x15);
    std::uint8_t x60 = mul(x30, x30);
    std::uint8_t x120 = mul(x60, x60);
    std::uint8_t x240 = mul(x120, x120);
    return mul(mul(x240, x12), x2);
}

std::uint8_t rotl(std::uint8_t v, int n) { return static_cast<std::uint8_t>((v << n) | (v >> (8 - n))); }

std::uint8_t sbox(std::uint8_t x) {
    std::uint8_t b = inverse(x);
    return static_cast<std::uint8_t>(b ^ rotl(b, 1) ^ rotl(b, 2) ^ rotl(b, 3) ^ rotl(b, 4) ^ 0x63);
}

std::uint8_t inverseSbox(std::uint8_t s) {
    return inverse(static_cast<std::uint8_t>(rotl(s, 1) ^ rotl(s, 3) ^ rotl(s, 6) ^ 0x05));
}

void addRoundKey(std::uint8_t* state, const std::uint8_t* key) {
    for (std::size_t i = 0; i < 4 * kNb; ++i) state[i] ^= key[i];
}

void subBytes(std::uint8_t* state) {
    for (std::size_t i = 0; i < 4 * kNb; ++i) state[i] = sbox(state[i]);
}

void inverseSubBytes(std::uint8_t* state) {
    for (std::size_t i = 0; i < 4 * kNb; ++i) state[i] = inverseSbox(state[i]);
}

void shiftRows(std::uint8_t* state, bool inverse) {
    std::uint8_t copy[4 * kNb];
    std::memcpy(copy, state, sizeof copy);
    for (int r = 1; r < 4; ++r)
        for (std::size_t c = 0; c < kNb; ++c) {
            std::size_t from = inverse ? (c + kNb - kShift[r]) % kNb : (c + kShift[r]) % kNb;
            state[4 * c + r] = copy[4 * from + r];
        }
}

void mixColumns(std::uint8_t* state) {
    for (std::size_t c = 0; c < kNb; ++c) {
        std::uint8_t* col = state + 4 * c;
        std::uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
        col[0] = static_cast<std::uint8_t>(mul(a0, 2) ^ mul(a1, 3) ^ a2 ^ a3);
        col[1] = static_cast<std::uint8_t>(a0 ^ mul(a1, 2) ^ mul(a2, 3) ^ a3);
        col[2] = static_cast<std::uint8_t>(a0 ^ a1 ^ mul(a2, 2) ^ mul(a3, 3));
        col[3] = static_cast<std::uint8_t>(mul(a0, 3) ^ a1 ^ a2 ^ mul(a3, 2));
    }
}

void inverseMixColumns(std::uint8_t* state) {
    for (std::size_t c = 0; c < kNb; ++c) {
        std::uint8_t* col = state + 4 * c;
        std::uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
        col[0] = static_cast<std::uint8_t>(mul(a0, 14) ^ mul(a1, 11) ^ mul(a2, 13) ^ mul(a3, 9));
        col[1] = static_cast<std::uint8_t>(mul(a0, 9) ^ mul(a1, 14) ^ mul(a2, 11) ^ mul(a3, 13));
        col[2] = static_cast<std::uint8_t>(mul(a0, 13) ^ mul(a1, 9) ^ mul(a2, 14) ^ mul(a3, 11));
        col[3] = static_cast<std::uint8_t>(mul(a0, 11) ^ mul(a1, 13) ^ mul(a2, 9) ^ mul(a3, 14));
    }
}

}  // namespace

Result<Rijndael256> Rijndael256::create(ByteView key) {
    const std::size_t nk = key.size() / 4;
    if (key.size() % 4 != 0 || nk < 4 || nk > 8)
        return Result<Rijndael256>::failure("Rijndael key must be 16, 20, 24, 28 or 32 bytes, not " +
                                            std::to_string(key.size()));
    Rijndael256 cipher;
    auto& w = cipher.roundKeys_;
    std::copy(key.begin(), key.end(), w.begin());
    const std::size_t words = kNb * (kRounds + 1);
    std::uint8_t rcon = 1;
    for (std::size_t i = nk; i < words; ++i) {
        std::uint8_t t[4];
        std::memcpy(t, &w[4 * (i - 1)], 4);
        if (i % nk == 0) {
            std::uint8_t first = t[0];
            t[0] = static_cast<std::uint8_t>(sbox(t[1]) ^ rcon);
            t[1] = sbox(t[2]);
            t[2] = sbox(t[3]);
            t[3] = sbox(first);
            rcon = mul(rcon, 2);
        } else if (nk > 6 && i % nk == 4) {
            for (auto& b : t) b = sbox(b);
        }
        for (int k = 0; k < 4; ++k) w[4 * i + k] = static_cast<std::uint8_t>(w[4 * (i - nk) + k] ^ t[k]);
    }
    return cipher;
}

void Rijndael256::encryptBlock(const std::uint8_t in[kBlockSize], std::uint8_t out[kBlockSize]) const {
    std::uint8_t state[kBlockSize];
    std::memcpy(state, in, kBlockSize);
    addRoundKey(state, &roundKeys_[0]);
    for (int round = 1; round < kRounds; ++round) {
        subBytes(state);
        shiftRows(state, false);
        mixColumns(state);
        addRoundKey(state, &roundKeys_[kBlockSize * round]);
    }
    subBytes(state);
    shiftRows(state, false);
    addRoundKey(state, &roundKeys_[kBlockSize * kRounds]);
    std::memcpy(out, state, kBlockSize);
}

void Rijndael256::decryptBlock(const std::uint8_t in[kBlockSize], std::uint8_t out[kBlockSize]) const {
    std::uint8_t state[kBlockSize];
    std::memcpy(state, in, kBlockSize);
    addRoundKey(state, &roundKeys_[kBlockSize * kRounds]);
    for (int round = kRounds - 1; round >= 1; --round) {
        shiftRows(state, true);
        inverseSubBytes(state);
        addRoundKey(state, &roundKeys_[kBlockSize * round]);
        inverseMixColumns(state);
    }
    shiftRows(state, true);
    inverseSubBytes(state);
    addRoundKey(state, &roundKeys_[0]);
    std::memcpy(out, state, kBlockSize);
}

Result<Bytes> Rijndael256::encryptCbc(ByteView key, ByteView iv, ByteView plain) {
    if (iv.size() != kBlockSize) return Result<Bytes>::failure("CBC needs a 32-byte initialisation vector");
    auto cipher = create(key);
    if (!cipher) return cipher.propagate();
    const std::size_t padding = kBlockSize - plain.size() % kBlockSize;
    Bytes out(plain.begin(), plain.end());
    out.insert(out.end(), padding, static_cast<std::uint8_t>(padding));
    std::uint8_t chain[kBlockSize];
    std::copy(iv.begin(), iv.end(), chain);
    for (std::size_t offset = 0; offset < out.size(); offset += kBlockSize) {
        for (std::size_t i = 0; i < kBlockSize; ++i) chain[i] ^= out[offset + i];
        cipher->encryptBlock(chain, chain);
        std::copy(chain, chain + kBlockSize, out.begin() + offset);
    }
    return out;
}

Result<Bytes> Rijndael256::decryptCbc(ByteView key, ByteView iv, ByteView cipherText) {
    if (iv.size() != kBlockSize) return Result<Bytes>::failure("CBC needs a 32-byte initialisation vector");
    if (cipherText.empty()) return Result<Bytes>::failure("cipher text is empty");
    if (cipherText.size() % kBlockSize != 0)
        return Result<Bytes>::failure("cipher text length " + std::to_string(cipherText.size()) +
                                      " is not a whole number of 32-byte blocks");
    auto cipher = create(key);
    if (!cipher) return cipher.propagate();
    Bytes out(cipherText.size());
    std::uint8_t chain[kBlockSize];
    std::copy(iv.begin(), iv.end(), chain);
    for (std::size_t offset = 0; offset < cipherText.size(); offset += kBlockSize) {
        std::uint8_t block[kBlockSize];
        cipher->decryptBlock(&cipherText[offset], block);
        for (std::size_t i = 0; i < kBlockSize; ++i) out[offset + i] = block[i] ^ chain[i];
        std::copy(&cipherText[offset], &cipherText[offset] + kBlockSize, chain);
    }
    // Check the padding over the whole last block without branching on its bytes.
    const std::uint8_t pad = out.back();
    std::uint8_t bad = static_cast<std::uint8_t>((pad == 0) | (pad > kBlockSize));
    for (std::size_t i = 0; i < kBlockSize; ++i) {
        std::uint8_t inPad = static_cast<std::uint8_t>(-(static_cast<std::uint8_t>(i < pad)));
        bad |= static_cast<std::uint8_t>(inPad & (out[out.size() - 1 - i] ^ pad));
    }
    if (bad != 0) return Result<Bytes>::failure("padding is invalid: wrong key or damaged cipher text");
    out.resize(out.size() - pad);
    return out;
}

}  // namespace platform
