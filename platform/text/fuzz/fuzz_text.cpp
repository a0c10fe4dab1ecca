// Fuzz target for the text functions that take outside input: 8-bit text in GBK and UTF-8,
// UTF-16 text, file-name patterns and path components. The first byte picks what the rest is
// fed to; each branch also checks the properties the callers rely on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/files/files.h"
#include "platform/files/path.h"
#include "platform/text/text.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

std::u16string as_units(std::string_view bytes) {
  std::u16string out;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                        (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  }
  return out;
}

void eight_bit(UINT code_page, std::string_view in, size_t small) {
  if (in.empty()) return;
  int len = static_cast<int>(in.size());
  int need = MultiByteToWideChar(code_page, 0, in.data(), len, nullptr, 0);
  check(need > 0);  // lenient conversion never fails
  std::u16string lenient(static_cast<size_t>(need), u'\0');
  check(MultiByteToWideChar(code_page, 0, in.data(), len, lenient.data(), need) == need);
  std::u16string cut(small, u'\0');
  int r = MultiByteToWideChar(code_page, 0, in.data(), len, cut.data(), static_cast<int>(small));
  check(small == 0 ? r == need : (r == need || (r == 0 && GetLastError() == ERROR_INSUFFICIENT_BUFFER)));
  std::optional<std::u16string> strict =
      code_page == CP_UTF8 ? vexo::utf8_to_u16(in) : vexo::gbk_to_u16(in);
  if (strict) {
    check(*strict == lenient);
    if (code_page == CP_UTF8) check(vexo::u16_to_utf8(*strict) == std::string(in));
  }
}

void wide(std::u16string_view in) {
  if (in.empty()) return;
  int len = static_cast<int>(in.size());
  for (UINT code_page : {CP_ACP, CP_UTF8}) {
    int need = WideCharToMultiByte(code_page, 0, in.data(), len, nullptr, 0, nullptr, nullptr);
    check(need > 0);
    std::string out(static_cast<size_t>(need), '\0');
    check(WideCharToMultiByte(code_page, 0, in.data(), len, out.data(), need, nullptr, nullptr) == need);
  }
  if (std::optional<std::string> utf8 = vexo::u16_to_utf8(in)) check(vexo::utf8_to_u16(*utf8) == in);
  std::u16string text(in);
  std::string narrow = *vexo::u16_to_gbk(in, vexo::OnInvalid::replace);
  // Outside text only ever travels as an argument.
  std::u16string formatted = vexo::format(u"%s|%.5s|%10S|%-3s", text.c_str(), text.c_str(), narrow.c_str(), text.c_str());
  check(formatted.size() >= 3);
  char16_t buf[16];
  int n = vexo::swprintf(buf, 16, u"%s", text.c_str());
  check(n < 16 && vexo::wlen(buf) < 16);
}

void names(std::u16string_view in) {
  size_t cut = in.find(u'|');
  std::u16string_view pattern = in.substr(0, cut);
  std::u16string_view name = cut == std::u16string_view::npos ? std::u16string_view() : in.substr(cut + 1);
  vexo::match_file_pattern(pattern, name);
  if (vexo::is_safe_component(name)) {
    std::u16string joined = *vexo::path_join_safe(u"/base", name);
    check(joined.size() == 6 + name.size() && joined.rfind(u'/') == 5);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  std::string_view payload(reinterpret_cast<const char*>(data + 2), size - 2);
  switch (data[0] % 4) {
    case 0: eight_bit(CP_ACP, payload, data[1] % 8); break;
    case 1: eight_bit(CP_UTF8, payload, data[1] % 8); break;
    case 2: wide(as_units(payload)); break;
    case 3: names(as_units(payload)); break;
  }
  return 0;
}
