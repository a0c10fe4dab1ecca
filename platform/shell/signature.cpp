#include "platform/shell/signature.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/path.h"
#include "platform/kernel/kernel.h"
#include "platform/text/text.h"

namespace vexo {

namespace {

// Largest file whose signature is checked (the largest download is 10 MiB).
constexpr std::streamoff kMaxSignedFile = 256LL << 20;

std::mutex& key_lock() {
  static auto* lock = new std::mutex;
  return *lock;
}
std::u16string& key_override() {
  static auto* path = new std::u16string;
  return *path;
}

std::u16string key_path() {
  {
    std::lock_guard<std::mutex> hold(key_lock());
    if (!key_override().empty()) return key_override();
  }
  WCHAR program[MAX_PATH * 4] = {};
  const DWORD length = GetModuleFileNameW(nullptr, program, static_cast<DWORD>(std::size(program)));
  std::u16string folder(program, length);
  folder = folder.substr(0, folder.rfind(u'/') + 1);
  return path_join(folder, kPublisherKeyFile);
}

// The whole file, or nullopt when it cannot be read or is larger than `limit` bytes.
std::optional<std::vector<unsigned char>> read_whole(const std::u16string& path, std::streamoff limit) {
  const std::optional<std::string> native = native_path(path);
  if (!native) return std::nullopt;
  std::ifstream in(*native, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  const std::streamoff size = in.tellg();
  if (size < 0 || size > limit) return std::nullopt;
  std::vector<unsigned char> bytes(static_cast<size_t>(size));
  in.seekg(0);
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) return std::nullopt;
  return bytes;
}

struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

std::unique_ptr<EVP_PKEY, PkeyFree> load_key(const std::u16string& path) {
  const std::optional<std::vector<unsigned char>> pem = read_whole(path, 64 * 1024);
  if (!pem) return nullptr;
  BIO* bio = BIO_new_mem_buf(pem->data(), static_cast<int>(pem->size()));
  if (bio == nullptr) return nullptr;
  std::unique_ptr<EVP_PKEY, PkeyFree> key(PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr));
  BIO_free(bio);
  if (key && EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) key.reset();
  return key;
}

bool fail(const std::u16string& path, const char* why) {
  debug_output("verify_file_signature: " + u16_to_utf8(path, OnInvalid::replace).value_or("") + ": " + why);
  return false;
}

}  // namespace

bool verify_file_signature(const std::u16string& path) {
  const std::optional<std::vector<unsigned char>> data = read_whole(path, kMaxSignedFile);
  if (!data) return fail(path, "the file cannot be read");
  const std::optional<std::vector<unsigned char>> signature = read_whole(path + u".sig", kSignatureBytes + 1);
  if (!signature || signature->size() != kSignatureBytes) return fail(path, "no signature of 64 bytes");
  const std::unique_ptr<EVP_PKEY, PkeyFree> key = load_key(key_path());
  if (!key) return fail(path, "no Ed25519 publisher key");
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
    return fail(path, "the check cannot start");
  }
  if (EVP_DigestVerify(context.get(), signature->data(), signature->size(), data->data(), data->size()) != 1) {
    return fail(path, "the signature does not verify");
  }
  return true;
}

void set_publisher_key_file(const std::u16string& path) {
  std::lock_guard<std::mutex> hold(key_lock());
  key_override() = path;
}

}  // namespace vexo
