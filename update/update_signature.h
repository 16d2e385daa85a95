#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Signatures of update executables: Ed25519 in its prehashed form
// (Ed25519ph, RFC 8032), so that a file of any size is signed and checked in
// one streaming pass with flat memory. Keys and signatures travel as
// standard base64 text: a public key in the [global] key `updateKey` (several
// separated by commas, so a key can be rotated), the signature of a file in a
// ".sig" file beside it, the secret key in a file of its own.

using UpdatePublicKey = std::array<uint8_t, 32>;

// Reads the comma-separated base64 public keys of `updateKey`. Answers false,
// with the reason, when the text holds no key or any entry is not a key.
bool ParseUpdateKeys(const std::string& text, std::vector<UpdatePublicKey>* keys,
                     std::string* why);

// Whether `signatureText` (base64, white space around it ignored) is a
// signature of the file at `path` under one of `keys`.
bool VerifyUpdateSignature(const std::string& path, const std::string& signatureText,
                           const std::vector<UpdatePublicKey>& keys, std::string* why);
// The same for the file open at `fd` (the download, which the update checks
// and installs through one descriptor), named `name` in messages. Read from
// its start through a small buffer; the descriptor's offset is left alone.
bool VerifyUpdateSignature(int fd, const std::string& name, const std::string& signatureText,
                           const std::vector<UpdatePublicKey>& keys, std::string* why);

// A new key pair as base64 text.
void GenerateUpdateKeyPair(std::string* publicKeyText, std::string* secretKeyText);

// The base64 public half of a base64 secret key, or false when the text is
// not a secret key.
bool PublicKeyOfSecret(const std::string& secretKeyText, std::string* publicKeyText,
                       std::string* why);

// The base64 signature of the file at `path` under the secret key.
bool SignUpdateFile(const std::string& path, const std::string& secretKeyText,
                    std::string* signatureText, std::string* why);
