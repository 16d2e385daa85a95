/*
 * Checks the signing of updates from both ends: keys are generated, a file is signed with the
 * secret one, and the signature is verified against a list of public ones. New keys are made in
 * each test, so no fixed key is needed. Verification is tried by path and through an open
 * download's descriptor, where the position in the file must survive the check. Most other cases
 * are refusals, which also have to give a reason.
 */
#include <gtest/gtest.h>

#include <memory>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "support/test_package.h"
#include "update/update_signature.h"

namespace {

// Moves to an absolute position and returns it, or -1 on failure. Windows needs its own call for
// 64-bit offsets.
int64_t Seek(int fd, int64_t offset) {
#ifdef _WIN32
  return _lseeki64(fd, offset, SEEK_SET);
#else
  return lseek(fd, offset, SEEK_SET);
#endif
}

struct KeyPair {
  std::string publicKey, secretKey;
};

KeyPair NewKeys() {
  KeyPair keys;
  GenerateUpdateKeyPair(&keys.publicKey, &keys.secretKey);
  return keys;
}

// For lists expected to be good: a refusal is recorded as a failure, but the test goes on with
// whatever was read.
std::vector<UpdatePublicKey> Keys(const std::string& text) {
  std::vector<UpdatePublicKey> keys;
  std::string why;
  EXPECT_TRUE(ParseUpdateKeys(text, &keys, &why)) << why;
  return keys;
}

// Spaces around keys and empty entries are ignored, but at least one key must remain, and a single
// bad entry refuses the whole list. A key is 32 bytes, which is 44 base64 characters with the
// final "="; the first 40 characters hold only 30 bytes.
TEST(UpdateSignature, ReadsCommaSeparatedKeys) {
  const KeyPair a = NewKeys(), b = NewKeys();
  const struct {
    std::string text;
    size_t count;  // 0: refused
  } cases[] = {
      {a.publicKey, 1},
      {" " + a.publicKey + " , " + b.publicKey + " ", 2},
      {a.publicKey + ",," + b.publicKey + ",", 2},
      {"", 0},
      {" , ", 0},
      {a.publicKey + ",not-a-key", 0},
      {a.publicKey.substr(0, 40), 0},
      {a.secretKey, 0},  // 64 bytes, not a public key
      {a.publicKey + a.publicKey, 0},
      {"/" + std::string(42, 'A') + "=", 1},
      {"\xC0" + std::string(42, 'A') + "=", 0},  // libsodium alone reads it as "/"
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<UpdatePublicKey> keys;
    std::string why;
    EXPECT_EQ(ParseUpdateKeys(c.text, &keys, &why), c.count > 0);
    if (c.count > 0) {
      EXPECT_EQ(keys.size(), c.count);
    } else {
      EXPECT_FALSE(why.empty());
    }
  }
}

TEST(UpdateSignature, VerifiesOnlyTheSignedBytesUnderAConfiguredKey) {
  TempDir dir;
  const KeyPair signer = NewKeys(), other = NewKeys();
  const std::string file = dir.File("launcher.bin");
  ASSERT_TRUE(WriteFileAtomically(file, std::string(300000, 'x') + "end", 0755, nullptr));
  std::string signature, why;
  ASSERT_TRUE(SignUpdateFile(file, signer.secretKey, &signature, &why)) << why;
  std::string publicKey;
  // The public key can be derived from the secret one alone, and must equal the one generated with
  // it.
  ASSERT_TRUE(PublicKeyOfSecret(signer.secretKey, &publicKey, &why)) << why;
  EXPECT_EQ(publicKey, signer.publicKey);

  std::string flipped = signature;
  // Picks a letter that differs from the present one, whatever it is. The text stays valid base64,
  // so the refusal has to come from the signature check and not from decoding.
  flipped[3] = flipped[3] == 'A' ? 'B' : 'A';
  // One matching key anywhere in the list is enough, and a line ending after the signature is
  // tolerated. The shortened signature decodes to 33 bytes at most, too few for a 64-byte
  // signature.
  const struct {
    const char* name;
    std::string signature;
    std::string keys;
    bool valid;
  } cases[] = {
      {"signer's key", signature, signer.publicKey, true},
      {"signer's key second", signature + "\r\n", other.publicKey + "," + signer.publicKey, true},
      {"another key", signature, other.publicKey, false},
      {"altered signature", flipped, signer.publicKey, false},
      {"empty signature", "", signer.publicKey, false},
      {"not base64", "!!" + signature.substr(2), signer.publicKey, false},
      {"short signature", signature.substr(0, 44), signer.publicKey, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string reason;
    EXPECT_EQ(VerifyUpdateSignature(file, c.signature, Keys(c.keys), &reason), c.valid);
    // A reason is given exactly when the signature is refused.
    EXPECT_EQ(reason.empty(), c.valid) << reason;
  }

  // One byte changed after signing.
  ASSERT_TRUE(WriteFileAtomically(file, std::string(300000, 'x') + "enD", 0755, nullptr));
  // The file has the same length as before and differs only in its last letter, so a check of the
  // size or the beginning alone would miss it.
  EXPECT_FALSE(VerifyUpdateSignature(file, signature, Keys(signer.publicKey), &why));
  EXPECT_FALSE(VerifyUpdateSignature(dir.File("missing"), signature, Keys(signer.publicKey), &why));
}

TEST(UpdateSignature, ADownloadIsCheckedThroughItsDescriptorWhichStaysWhereItWas) {
  TempDir dir;
  const KeyPair signer = NewKeys();
  const std::string head(300000, 'h'), tail = "tail";
  ASSERT_TRUE(WriteFileAtomically(dir.File("head"), head, 0644, nullptr));
  std::string signature, why;
  // The signature comes from a separate file with the same bytes, because the download itself is
  // still open and unfinished.
  ASSERT_TRUE(SignUpdateFile(dir.File("head"), signer.secretKey, &signature, &why)) << why;

  std::unique_ptr<TemporaryFile> download =
      TemporaryFile::Create(dir.Path(), "download.", 0600, &why);
  ASSERT_TRUE(download) << why;
  ASSERT_TRUE(download->Write(head.data(), head.size(), &why)) << why;
  // The writer went back to fill in a part of what it wrote.
  ASSERT_EQ(Seek(download->Fd(), 10), 10);
  // The position is 10, yet the signature covers the whole file, so the check has to read from the
  // beginning and then put the position back.
  EXPECT_TRUE(VerifyUpdateSignature(download->Fd(), "download", signature,
                                    Keys(signer.publicKey), &why))
      << why;
  // Shows where the position ended up: the four bytes must replace those at 10 to 13. Had the
  // check left it at the end, they would be appended after the 300000.
  ASSERT_TRUE(download->Write(tail.data(), tail.size(), &why)) << why;
  ASSERT_TRUE(download->CommitAs(dir.File("whole"), &why)) << why;
  download.reset();
  std::string expected = head;
  expected.replace(10, tail.size(), tail);
  // Compared inside EXPECT_TRUE so that a failure does not print both 300000-byte texts.
  EXPECT_TRUE(ReadText(dir.File("whole")) == expected) << "the part went where it was meant to";
}

TEST(UpdateSignature, RefusesAKeyFileThatHoldsNoSecretKey) {
  TempDir dir;
  ASSERT_TRUE(WriteFileAtomically(dir.File("f"), "data", 0644, nullptr));
  const KeyPair keys = NewKeys();
  // The public key is the subtle case: it is well-formed base64, but holds 32 bytes where a secret
  // key has 64.
  for (const std::string& text : {std::string(), keys.publicKey, std::string("garbage")}) {
    SCOPED_TRACE(text);
    std::string signature, publicKey, why;
    EXPECT_FALSE(SignUpdateFile(dir.File("f"), text, &signature, &why));
    EXPECT_FALSE(PublicKeyOfSecret(text, &publicKey, &why));
    EXPECT_FALSE(why.empty());
  }
}

}  // namespace
