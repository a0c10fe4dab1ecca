// Fuzz target of the window library's readers of outside files: the page files of the paged
// record lists and the ini values the configuration functions split and convert.
//
// Byte 0 picks the reader. Pages: byte 1 picks the record size (12, 88 or 181) and byte 2 the
// records per block (1 … 8); then up to four pages, each described by one byte (records = b / 8,
// plus one stray byte when b % 8 == 7) and filled from the rest of the input. Every record the
// list reads back must be the bytes of its page. Ini: the rest is the file, read and then edited.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/text/text.h"
#include "ui/windowbase/modules/dynamic_link_memory.h"
#include "ui/windowbase/modules/ini_functions.h"

namespace {

template <size_t N>
struct Record {
  uint8_t bytes[N];
};

const std::string& folder() {
  static const std::string path = [] {
    char pattern[] = "/tmp/vexo_fuzz_windowbaseXXXXXX";
    return std::string(mkdtemp(pattern));
  }();
  return path;
}

void write(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// Bytes of the input taken in turn, zeros once it runs out.
struct Cursor {
  const uint8_t* data;
  size_t size;
  uint8_t next() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
};

template <size_t N>
void pages(Cursor in) {
  const int per_block = in.next() % 8 + 1;
  const int page_count = in.next() % 4 + 1;
  std::vector<uint8_t> layout(static_cast<size_t>(page_count));
  for (uint8_t& b : layout) b = in.next();
  std::vector<std::vector<uint8_t>> written;
  for (int k = 0; k < page_count; ++k) {
    const size_t bytes = (layout[k] / 8) * N + (layout[k] % 8 == 7 ? 1 : 0);
    std::vector<uint8_t> page(bytes);
    for (uint8_t& b : page) b = in.next();
    write(folder() + "/" + std::to_string(k) + ".cache", page);
    written.push_back(std::move(page));
  }
  unlink((folder() + "/" + std::to_string(page_count) + ".cache").c_str());

  vexo_dynamic_link_memory<Record<N>> list;
  list.perBlock = per_block;
  list.SetFileName(vexo::utf8_to_u16(folder()).value().c_str());
  list.ReadHisStrategyFile();
  const int32_t length = list.Length();
  if (length < 0 || length > per_block * page_count) std::abort();
  for (int32_t i = 0; i < length; ++i) {
    const Record<N> r = list.at(i);
    const std::vector<uint8_t>& page = written[static_cast<size_t>(i / per_block)];
    const size_t offset = static_cast<size_t>(i % per_block) * N;
    if (offset + N > page.size() || std::memcmp(r.bytes, page.data() + offset, N) != 0) std::abort();
  }
  list.LoadShowData(0, 1);
  for (int b = 0; b <= page_count; ++b) {
    Record<N>* copy = nullptr;
    int n = 0;
    list.GetData(b, copy, n);
    if (n < 0 || n > per_block) std::abort();
    delete[] copy;
  }
  Record<N> extra = {};
  for (int i = 0; i < 3; ++i) {
    extra.bytes[0] = static_cast<uint8_t>(0xA0 + i);
    list.AddObject(extra);
  }
  list.SaveHisStrategyFile();
}

void ini(Cursor in) {
  const std::string path = folder() + "/in.ini";
  write(path, std::vector<uint8_t>(in.data, in.data + in.size));
  const std::u16string file = vexo::utf8_to_u16(path).value();
  WCHAR buffer[200];
  COLORREF colours[3];
  vexoLoadColor(u"s", u"k", buffer, file.c_str(), 3, &colours[0], &colours[1], &colours[2]);
  for (COLORREF c : colours) {
    if (c > 0xFFFFFF) std::abort();
  }
  RECT rect;
  vexoLoadRect(u"s", u"k", buffer, file.c_str(), &rect);
  vexoReadBigInt(u"s", u"k", 0, file.c_str());
  vexoReadInt(u"s", u"k", 0, -5, 5, file.c_str());
  if (vexoDeleteKeyNode(u"s", u"k", file.c_str()) == 1) vexoDeleteKeyNode(u"s", u"k", file.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Cursor in{data, size};
  const uint8_t kind = in.next();
  if (kind % 2 == 1) {
    ini(in);
    return 0;
  }
  switch (in.next() % 3) {
    case 0:
      pages<12>(in);
      break;
    case 1:
      pages<88>(in);
      break;
    default:
      pages<181>(in);
      break;
  }
  return 0;
}
