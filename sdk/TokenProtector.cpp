// AES-256-GCM over OpenSSL EVP for cached credentials. See TokenProtector.h.
#include "sdk/TokenProtector.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <memory>

#include "platform/crypto/Crypto.h"

namespace TW {

namespace {

constexpr std::string_view kPrefix = "twp1:";
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
// Separates this use of the device key from every other use of it.
constexpr std::string_view kKeyLabel = "brinzel sdk cache credential key v1";

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

platform::Result<std::array<unsigned char, 32>> DeriveKey(platform::ByteView deviceKey) {
    if (deviceKey.empty()) return platform::Result<std::array<unsigned char, 32>>::failure("the device key is empty");
    std::array<unsigned char, 32> key{};
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), deviceKey.data(), static_cast<int>(deviceKey.size()),
              reinterpret_cast<const unsigned char*>(kKeyLabel.data()), kKeyLabel.size(), key.data(), &length) ||
        length != key.size()) {
        return platform::Result<std::array<unsigned char, 32>>::failure("key derivation failed");
    }
    return key;
}

}  // namespace

bool TokenProtector::IsProtected(std::string_view text) { return text.starts_with(kPrefix); }

platform::Result<std::string> TokenProtector::Protect(platform::ByteView deviceKey, std::string_view plain,
                                                      std::string_view context) {
    using R = platform::Result<std::string>;
    auto key = DeriveKey(deviceKey);
    if (!key) return key.propagate();
    auto nonce = platform::Crypto::randomBytes(kNonceSize);
    if (!nonce) return nonce.propagate();

    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx) return R::failure("cipher context unavailable");
    platform::Bytes out(kNonceSize + plain.size() + kTagSize);
    std::copy(nonce->begin(), nonce->end(), out.begin());
    int length = 0;
    int total = 0;
    bool good = EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
                EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
                EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key->data(), nonce->data()) == 1 &&
                EVP_EncryptUpdate(ctx.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(context.data()),
                                  static_cast<int>(context.size())) == 1;
    if (good && !plain.empty()) {
        good = EVP_EncryptUpdate(ctx.get(), out.data() + kNonceSize, &length,
                                 reinterpret_cast<const unsigned char*>(plain.data()),
                                 static_cast<int>(plain.size())) == 1;
        total = length;
    }
    good = good && EVP_EncryptFinal_ex(ctx.get(), out.data() + kNonceSize + total, &length) == 1;
    total += good ? length : 0;
    good = good && static_cast<std::size_t>(total) == plain.size() &&
           EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, out.data() + kNonceSize + total) == 1;
    if (!good) return R::failure("encryption failed");
    return std::string(kPrefix) + platform::Crypto::base64Encode(out);
}

platform::Result<std::string> TokenProtector::Unprotect(platform::ByteView deviceKey, std::string_view protectedText,
                                                        std::string_view context) {
    using R = platform::Result<std::string>;
    if (!IsProtected(protectedText)) return R::failure("not a protected value");
    auto key = DeriveKey(deviceKey);
    if (!key) return key.propagate();
    auto raw = platform::Crypto::base64Decode(protectedText.substr(kPrefix.size()));
    if (!raw) return R::failure("protected value is not Base64: " + raw.error());
    if (raw->size() < kNonceSize + kTagSize) return R::failure("protected value is too short");
    const std::size_t cipherSize = raw->size() - kNonceSize - kTagSize;
    unsigned char* cipher = raw->data() + kNonceSize;
    unsigned char* tag = cipher + cipherSize;

    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx) return R::failure("cipher context unavailable");
    std::string plain(cipherSize, '\0');
    int length = 0;
    int total = 0;
    bool good = EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
                EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
                EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key->data(), raw->data()) == 1 &&
                EVP_DecryptUpdate(ctx.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(context.data()),
                                  static_cast<int>(context.size())) == 1;
    if (good && cipherSize > 0) {
        good = EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &length, cipher,
                                 static_cast<int>(cipherSize)) == 1;
        total = length;
    }
    good = good && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag) == 1;
    // The tag check happens here: a changed value, another key or another context all fail.
    good = good && EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + total, &length) == 1;
    if (!good) return R::failure("protected value does not open under this device key");
    return plain;
}

}  // namespace TW
