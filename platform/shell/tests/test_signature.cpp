// The publisher's signature check against keys and signatures made by the openssl tool.
#include <string>

#include <gtest/gtest.h>

#include "platform/shell/signature.h"
#include "platform/text/text.h"
#include "testing/support.h"

namespace {

using vexo::testing::read_file;
using vexo::testing::run;
using vexo::testing::write_file;

class PublisherSignature : public ::testing::Test {
 protected:
  void SetUp() override {
    make_key("publisher");
    make_key("stranger");
    ASSERT_EQ(run({"/usr/bin/openssl", "pkey", "-in", dir_.file("publisher.key"), "-pubout", "-out",
                   dir_.file("publisher.pem")}).exit_code, 0);
    vexo::set_publisher_key_file(wide(dir_.file("publisher.pem")));
  }
  void TearDown() override { vexo::set_publisher_key_file(u""); }

  static std::u16string wide(const std::string& path) { return vexo::utf8_to_u16(path).value(); }

  void make_key(const std::string& name) {
    ASSERT_EQ(run({"/usr/bin/openssl", "genpkey", "-algorithm", "ed25519", "-out", dir_.file(name + ".key")}).exit_code, 0);
  }
  // Writes `bytes` as `name` and its signature by `signer` as name + ".sig".
  std::string signed_file(const std::string& name, const std::string& bytes, const std::string& signer) {
    const std::string path = dir_.file(name);
    write_file(path, bytes);
    EXPECT_EQ(run({"/usr/bin/openssl", "pkeyutl", "-sign", "-rawin", "-inkey", dir_.file(signer + ".key"), "-in", path,
                   "-out", path + ".sig"}).exit_code, 0);
    return path;
  }

  vexo::testing::TempDir dir_;
};

TEST_F(PublisherSignature, AcceptsOnlyTheWholeFileSignedByThePublisher) {
  const std::string good = signed_file("package.zip", std::string(300000, 'p') + "end", "publisher");
  EXPECT_TRUE(vexo::verify_file_signature(wide(good)));
  EXPECT_TRUE(vexo::verify_file_signature(wide(signed_file("one", "1", "publisher"))));

  const std::string stranger = signed_file("other.zip", "payload", "stranger");
  EXPECT_FALSE(vexo::verify_file_signature(wide(stranger)));

  const std::string changed = signed_file("changed.zip", "payload", "publisher");
  write_file(changed, "payloaD");
  EXPECT_FALSE(vexo::verify_file_signature(wide(changed)));

  const std::string cut = signed_file("cut.zip", "payload", "publisher");
  write_file(cut, "paylo");
  EXPECT_FALSE(vexo::verify_file_signature(wide(cut)));

  const std::string signature = read_file(good + ".sig");
  ASSERT_EQ(signature.size(), 64u);
  for (const std::string& bad : {signature.substr(0, 63), signature + "x", std::string()}) {
    write_file(good + ".sig", bad);
    EXPECT_FALSE(vexo::verify_file_signature(wide(good))) << bad.size();
  }
  std::string flipped = signature;
  flipped[10] = static_cast<char>(flipped[10] ^ 1);
  write_file(good + ".sig", flipped);
  EXPECT_FALSE(vexo::verify_file_signature(wide(good)));

  const std::string unsigned_file = dir_.file("plain.zip");
  write_file(unsigned_file, "payload");
  EXPECT_FALSE(vexo::verify_file_signature(wide(unsigned_file)));
  EXPECT_FALSE(vexo::verify_file_signature(wide(dir_.file("missing.zip"))));
}

TEST_F(PublisherSignature, FailsWithoutAUsablePublisherKey) {
  const std::string good = signed_file("package.zip", "payload", "publisher");
  ASSERT_TRUE(vexo::verify_file_signature(wide(good)));

  vexo::set_publisher_key_file(wide(dir_.file("no-such-key.pem")));
  EXPECT_FALSE(vexo::verify_file_signature(wide(good)));

  ASSERT_EQ(run({"/usr/bin/openssl", "genpkey", "-algorithm", "x25519", "-out", dir_.file("x.key")}).exit_code, 0);
  ASSERT_EQ(run({"/usr/bin/openssl", "pkey", "-in", dir_.file("x.key"), "-pubout", "-out", dir_.file("x.pem")}).exit_code, 0);
  vexo::set_publisher_key_file(wide(dir_.file("x.pem")));
  EXPECT_FALSE(vexo::verify_file_signature(wide(good)));

  write_file(dir_.file("junk.pem"), "-----BEGIN PUBLIC KEY-----\nnot a key\n-----END PUBLIC KEY-----\n");
  vexo::set_publisher_key_file(wide(dir_.file("junk.pem")));
  EXPECT_FALSE(vexo::verify_file_signature(wide(good)));
}

}  // namespace
