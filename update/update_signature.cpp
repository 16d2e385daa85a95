/*
 * Checks Ed25519ph signatures of files, and makes the keys and signatures, through libsodium's
 * multipart signing calls. A file is fed piece by piece into a crypto_sign_state, which is then
 * finished either with the secret key, to sign, or against the configured public keys, to verify.
 * Keys and signatures pass through base64 helpers that accept only text of the exact decoded
 * length. The functions that hash, sign or handle secret keys run sodium_init first.
 */
#include "update_signature.h"

#include <sodium.h>

#include <cstring>

#include "update_system.h"

namespace {

// Returns false so that a failing check can report and leave in one statement; with a null `why`
// the text is dropped.
bool Error(std::string* why, std::string text) {
  if (why) *why = std::move(text);
  return false;
}

std::string Trim(const std::string& text) {
  const char* space = " \t\r\n\v\f";
  const size_t first = text.find_first_not_of(space);
  // Text of nothing but white space ends here, since substr would throw on npos.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// Decodes standard base64 into exactly `size` bytes.
bool DecodeBase64(const std::string& text, uint8_t* out, size_t size) {
  // libsodium 1.0.18 reads every byte above 0x7F as "/" (its char is
  // signed), so only the alphabet itself goes to it.
  if (text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") !=
      std::string::npos) {
    return false;
  }
  size_t length = 0;
  const char* end = nullptr;
  // With no ignore list, white space inside the text is not skipped, which is why callers trim
  // first. Text that decodes to more than `size` bytes fails here.
  if (sodium_base642bin(out, size, text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return false;
  }
  // Shorter text decodes without an error: 31 bytes offered as a 32-byte key are caught only by
  // the length. Because `end` is passed, libsodium reports where it stopped instead of failing on
  // trailing characters, so that is compared too.
  return length == size && end == text.data() + text.size();
}

std::string EncodeBase64(const uint8_t* bytes, size_t size) {
  std::string text(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
  // The encoded length counts the closing NUL: 32 bytes need 45 characters of room and leave 44 of
  // text.
  text.resize(std::strlen(text.c_str()));
  return text;
}

bool StartSodium(std::string* why) {
  // A repeated call answers 1, so only a negative result is a failure.
  if (sodium_init() < 0) return Error(why, "the signature library cannot start");
  return true;
}

// Feeds the whole file open at `fd`, named `name` in messages, into the
// signing state through a small buffer: however large the file, only the
// buffer is held.
bool HashDescriptor(int fd, const std::string& name, crypto_sign_state* state,
                    std::string* why) {
  std::string failure;
  if (!ReadInPieces(fd, [state](const uint8_t* bytes, size_t size) {
        crypto_sign_update(state, bytes, size);
      }, &failure)) {
    return Error(why, "cannot read " + name + ": " + failure);
  }
  return true;
}

// Feeds the whole file at `path` into the signing state.
bool HashFile(const std::string& path, crypto_sign_state* state, std::string* why) {
  std::string failure;
  if (!ReadFileInPieces(path, [state](const uint8_t* bytes, size_t size) {
        crypto_sign_update(state, bytes, size);
      }, &failure)) {
    return Error(why, "cannot read " + path + ": " + failure);
  }
  return true;
}

// Whether the prehash in `hashed` was signed with `signatureText` under one
// of `keys`.
bool VerifyHashed(const crypto_sign_state& hashed, const std::string& signatureText,
                  const std::vector<UpdatePublicKey>& keys, std::string* why) {
  uint8_t signature[crypto_sign_BYTES];
  if (!DecodeBase64(Trim(signatureText), signature, sizeof signature)) {
    return Error(why, "the signature is not a base64 Ed25519 signature");
  }
  // The prehash does not depend on the key: one pass over the file serves
  // every configured key.
  for (const UpdatePublicKey& key : keys) {
    // Finishing a state uses it up, so each key gets its own copy; without it, a second key would
    // be tried against a spent state.
    crypto_sign_state state = hashed;
    if (crypto_sign_final_verify(&state, signature, key.data()) == 0) return true;
  }
  // An empty key list also ends here, as a refusal.
  return Error(why, "the signature does not verify under any configured updateKey");
}

}  // namespace

bool ParseUpdateKeys(const std::string& text, std::vector<UpdatePublicKey>* keys,
                     std::string* why) {
  keys->clear();
  size_t start = 0;
  int number = 0;
  // With "A,B" the entries start at 0 and 2; the last takes the text's end, 3, as its comma, so
  // start becomes 4 and the loop ends.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    const std::string entry = Trim(text.substr(start, comma - start));
    start = comma + 1;
    // Counted before empty entries are skipped, so in "A,,x" the bad entry is reported as number
    // 3.
    ++number;
    if (entry.empty()) continue;
    UpdatePublicKey key;
    if (!DecodeBase64(entry, key.data(), key.size())) {
      return Error(why, "updateKey entry " + std::to_string(number) +
                            " is not a base64 Ed25519 public key");
    }
    keys->push_back(key);
  }
  if (keys->empty()) return Error(why, "no updateKey is configured");
  return true;
}

bool VerifyUpdateSignature(const std::string& path, const std::string& signatureText,
                           const std::vector<UpdatePublicKey>& keys, std::string* why) {
  if (!StartSodium(why)) return false;
  crypto_sign_state hashed;
  crypto_sign_init(&hashed);
  if (!HashFile(path, &hashed, why)) return false;
  return VerifyHashed(hashed, signatureText, keys, why);
}

bool VerifyUpdateSignature(int fd, const std::string& name, const std::string& signatureText,
                           const std::vector<UpdatePublicKey>& keys, std::string* why) {
  if (!StartSodium(why)) return false;
  crypto_sign_state hashed;
  crypto_sign_init(&hashed);
  // The bytes hashed come from the open descriptor; `name` serves only the error message.
  if (!HashDescriptor(fd, name, &hashed, why)) return false;
  return VerifyHashed(hashed, signatureText, keys, why);
}

void GenerateUpdateKeyPair(std::string* publicKeyText, std::string* secretKeyText) {
  if (sodium_init() < 0) return;
  uint8_t publicKey[crypto_sign_PUBLICKEYBYTES];
  uint8_t secretKey[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(publicKey, secretKey);
  *publicKeyText = EncodeBase64(publicKey, sizeof publicKey);
  *secretKeyText = EncodeBase64(secretKey, sizeof secretKey);
  // Unlike a plain memset, this wipe is not optimised away when the buffer is never read again.
  sodium_memzero(secretKey, sizeof secretKey);
}

bool PublicKeyOfSecret(const std::string& secretKeyText, std::string* publicKeyText,
                       std::string* why) {
  if (!StartSodium(why)) return false;
  uint8_t secretKey[crypto_sign_SECRETKEYBYTES];
  uint8_t publicKey[crypto_sign_PUBLICKEYBYTES];
  bool ok = DecodeBase64(Trim(secretKeyText), secretKey, sizeof secretKey) &&
            crypto_sign_ed25519_sk_to_pk(publicKey, secretKey) == 0;
  // Wiped before the result is looked at, so both outcomes leave no key in this buffer.
  sodium_memzero(secretKey, sizeof secretKey);
  if (!ok) return Error(why, "the key file does not hold a base64 Ed25519 secret key");
  *publicKeyText = EncodeBase64(publicKey, sizeof publicKey);
  return true;
}

bool SignUpdateFile(const std::string& path, const std::string& secretKeyText,
                    std::string* signatureText, std::string* why) {
  if (!StartSodium(why)) return false;
  uint8_t secretKey[crypto_sign_SECRETKEYBYTES];
  if (!DecodeBase64(Trim(secretKeyText), secretKey, sizeof secretKey)) {
    // A failed decode may already have written part of the key.
    sodium_memzero(secretKey, sizeof secretKey);
    return Error(why, "the key file does not hold a base64 Ed25519 secret key");
  }
  crypto_sign_state state;
  crypto_sign_init(&state);
  uint8_t signature[crypto_sign_BYTES];
  bool ok = HashFile(path, &state, why);
  if (ok && crypto_sign_final_create(&state, signature, nullptr, secretKey) != 0) {
    ok = Error(why, "cannot sign " + path);
  }
  // Reached whether reading, signing or neither failed; `signatureText` is written only on
  // success.
  sodium_memzero(secretKey, sizeof secretKey);
  if (ok) *signatureText = EncodeBase64(signature, sizeof signature);
  return ok;
}
