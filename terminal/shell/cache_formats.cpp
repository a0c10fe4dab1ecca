#include "terminal/shell/cache_formats.h"

#include <zlib.h>

#include <cstring>
#include <map>

#include "link/zipunit/zip_codelist.h"
#include "link/zipunit/zip_snapshot.h"

namespace vexo::shell {

namespace {

int32_t get32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
int32_t get32(std::string_view bytes, size_t at) {
  int32_t v;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}
void put32(std::string& out, int32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }

template <size_t N>
void copy_bytes(std::array<uint8_t, N>& out, std::string_view bytes, size_t at) {
  std::memcpy(out.data(), bytes.data() + at, N);
}
template <size_t N>
void append_bytes(std::string& out, const std::array<uint8_t, N>& bytes) {
  out.append(reinterpret_cast<const char*>(bytes.data()), N);
}
template <class Record>
void append_records(std::string& out, const std::vector<Record>& records) {
  if (!records.empty()) out.append(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(Record));
}

bool count_fits(int32_t count, int32_t capacity) {
  return count >= 0 && count <= kMaxListCount && capacity >= count && capacity <= kMaxListCapacity;
}

// Inflates a zlib stream of at most `limit` bytes; nullopt when it is damaged, incomplete or
// larger.
std::optional<std::string> inflate_bounded(std::string_view stream, size_t limit) {
  std::string out(limit + 1, '\0');
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return std::nullopt;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&z, Z_FINISH);
  const size_t produced = out.size() - z.avail_out;
  inflateEnd(&z);
  if (result != Z_STREAM_END || produced > limit) return std::nullopt;
  out.resize(produced);
  return out;
}

}  // namespace

// --- Code lists --------------------------------------------------------------------------------

int32_t CodeListEntry::version() const { return get32(request.data() + 1); }
int32_t CodeListEntry::capacity() const { return get32(header.data() + 6); }

CodeListFile ReadCodeListFile(std::string_view bytes) {
  CodeListFile file;
  if (bytes.size() < 2) return file;
  file.count_text = {bytes[0], bytes[1]};
  int32_t n = 0;
  for (char c : std::string_view(bytes.data(), 2)) {
    if (c == '\0') break;
    if (c < '0' || c > '9') {
      file.valid = false;
      return file;
    }
    n = n * 10 + (c - '0');
  }
  const size_t fixed = static_cast<size_t>(n) * 24 + 2;
  if (n > kCacheMarkets || fixed >= bytes.size() || (bytes.size() - fixed) % sizeof(tagStockBaseIndex) != 0) {
    file.valid = false;
    return file;
  }
  size_t at = 2;
  for (int market = 0; market < kCacheMarkets && bytes.size() - at >= kCodeListRequestBytes + kCodeListKeptHeader; ++market) {
    CodeListEntry entry;
    copy_bytes(entry.request, bytes, at);
    copy_bytes(entry.header, bytes, at + kCodeListRequestBytes);
    at += kCodeListRequestBytes + kCodeListKeptHeader;
    const int32_t count = get32(entry.header.data() + 10);
    if (count > kMaxListCount) break;
    if (count < 0 || static_cast<size_t>(count) > (bytes.size() - at) / sizeof(tagStockBaseIndex) ||
        entry.capacity() < count || entry.capacity() > kMaxListCapacity || entry.request[0] != market) {
      file.valid = false;
      break;
    }
    entry.records.resize(static_cast<size_t>(count));
    if (count > 0) std::memcpy(entry.records.data(), bytes.data() + at, static_cast<size_t>(count) * sizeof(tagStockBaseIndex));
    at += static_cast<size_t>(count) * sizeof(tagStockBaseIndex);
    if (count > 0 && entry.records.back().list_index != 0 && entry.records.back().list_index != count - 1) {
      file.valid = false;
      break;
    }
    file.entries.push_back(std::move(entry));
  }
  return file;
}

std::string WriteCodeListFile(const CodeListFile& file) {
  std::string out(file.count_text.data(), 2);
  for (const CodeListEntry& entry : file.entries) {
    append_bytes(out, entry.request);
    append_bytes(out, entry.header);
    append_records(out, entry.records);
  }
  return out;
}

std::optional<CodeListAnswer> ParseCodeListAnswer(std::string_view answer) {
  if (answer.size() < kCodeListHeaderBytes) return std::nullopt;
  CodeListAnswer parsed;
  parsed.market = static_cast<uint8_t>(answer[0]);
  parsed.kind = static_cast<uint8_t>(answer[1]);
  parsed.version = get32(answer, 2);
  parsed.capacity = get32(answer, 6);
  parsed.count = get32(answer, 10);
  const int32_t packed = get32(answer, 14);
  if (parsed.market >= kCacheMarkets || !count_fits(parsed.count, parsed.capacity) || packed < 0 ||
      static_cast<size_t>(packed) > answer.size() - kCodeListHeaderBytes) {
    return std::nullopt;
  }
  parsed.packed = answer.substr(kCodeListHeaderBytes, static_cast<size_t>(packed));
  std::memcpy(parsed.header.data(), answer.data(), std::min(answer.size(), kCodeListKeptHeader));
  return parsed;
}

std::optional<std::vector<tagStockBaseIndex>> UnpackCodeList(const CodeListAnswer& answer) {
  std::vector<tagStockBaseIndex> records(static_cast<size_t>(answer.count));
  if (!records.empty()) std::memset(records.data(), 0, records.size() * sizeof(tagStockBaseIndex));
  if (answer.count == 0) return records;
  const int used = unzip_codelist(answer.market, records.data(), sizeof(tagStockBaseIndex), answer.count,
                                  answer.packed.data(), answer.packed.data() + answer.packed.size());
  if (used < 0) return std::nullopt;
  return records;
}

// --- Last snapshots ----------------------------------------------------------------------------

int32_t LastMarketEntry::first_version() const { return get32(request.data() + 1); }
int32_t LastMarketEntry::second_version() const { return get32(request.data() + 5); }
int32_t LastMarketEntry::capacity() const { return get32(header.data() + 13); }

LastMarketFile ReadLastMarketFile(std::string_view bytes) {
  LastMarketFile file;
  size_t at = 0;
  for (int market = 0; market < kCacheMarkets && at < bytes.size(); ++market) {
    LastMarketEntry entry;
    if (bytes.size() - at < kMarketAllRequestBytes + kMarketAllKeptHeader) {
      file.valid = false;
      break;
    }
    copy_bytes(entry.request, bytes, at);
    copy_bytes(entry.header, bytes, at + kMarketAllRequestBytes);
    at += kMarketAllRequestBytes + kMarketAllKeptHeader;
    const int32_t count = get32(entry.header.data() + 9);
    if (!count_fits(count, entry.capacity()) ||
        static_cast<size_t>(count) > (bytes.size() - at) / sizeof(tagMARKETDATABase) ||
        (entry.request[0] != market && entry.first_version() != 0)) {
      file.valid = false;
      break;
    }
    entry.records.resize(static_cast<size_t>(count));
    if (count > 0) std::memcpy(entry.records.data(), bytes.data() + at, static_cast<size_t>(count) * sizeof(tagMARKETDATABase));
    at += static_cast<size_t>(count) * sizeof(tagMARKETDATABase);
    file.entries.push_back(std::move(entry));
  }
  return file;
}

std::string WriteLastMarketFile(const LastMarketFile& file) {
  std::string out;
  for (const LastMarketEntry& entry : file.entries) {
    append_bytes(out, entry.request);
    append_bytes(out, entry.header);
    append_records(out, entry.records);
  }
  return out;
}

std::optional<MarketAllAnswer> ParseMarketAllAnswer(std::string_view answer) {
  if (answer.size() < kMarketAllHeaderBytes) return std::nullopt;
  MarketAllAnswer parsed;
  parsed.market = static_cast<uint8_t>(answer[0]);
  parsed.first_version = get32(answer, 1);
  parsed.second_version = get32(answer, 5);
  const int32_t count = get32(answer, 9);
  parsed.capacity = get32(answer, 13);
  if (parsed.market >= kCacheMarkets || !count_fits(count, parsed.capacity)) return std::nullopt;
  parsed.records.resize(static_cast<size_t>(count));
  if (count > 0) std::memset(parsed.records.data(), 0, parsed.records.size() * sizeof(tagMARKETDATABase));
  const char* at = answer.data() + kMarketAllHeaderBytes;
  const char* end = answer.data() + answer.size();
  for (tagMARKETDATABase& record : parsed.records) {
    const int used = unzip_marketdata_spohlc(at, end, &record);
    if (used <= 0) return std::nullopt;
    at += used;
  }
  std::memcpy(parsed.header.data(), answer.data(), std::min(answer.size(), kMarketAllKeptHeader));
  return parsed;
}

// --- Master codes ------------------------------------------------------------------------------

std::optional<MasterCodeFile> ParseMasterCodes(std::string_view bytes) {
  if (bytes.size() < kMasterHeaderBytes) return std::nullopt;
  MasterCodeFile file;
  size_t at = kMasterHeaderBytes;
  for (int p = 0; p < kMasterParts; ++p) {
    file.versions[static_cast<size_t>(p)] = get32(bytes, static_cast<size_t>(p) * 4);
    const int32_t length = get32(bytes, 40 + static_cast<size_t>(p) * 4);
    if (length < 0 || static_cast<size_t>(length) > bytes.size() - at) return std::nullopt;
    file.parts[static_cast<size_t>(p)] = std::string(bytes.substr(at, static_cast<size_t>(length)));
    at += static_cast<size_t>(length);
  }
  return file;
}

std::string WriteMasterCodeFile(const MasterCodeFile& file) {
  std::string out(kMasterHeaderBytes, '\0');
  for (int p = 0; p < kMasterParts; ++p) {
    const int32_t version = file.versions[static_cast<size_t>(p)];
    const int32_t length = static_cast<int32_t>(file.parts[static_cast<size_t>(p)].size());
    std::memcpy(out.data() + p * 4, &version, 4);
    std::memcpy(out.data() + 40 + p * 4, &length, 4);
  }
  for (const std::string& part : file.parts) out += part;
  return out;
}

std::optional<std::string> InflateMasterPart(std::string_view part) {
  std::optional<std::string> records = inflate_bounded(part, kMaxInflatedPart);
  if (!records || records->size() % kMasterRecordBytes != 0) return std::nullopt;
  return records;
}

// --- Seeds and dividends -----------------------------------------------------------------------

void ReadEventFile(std::string_view bytes, EventBuffer& buffer) {
  buffer.version = 0;
  buffer.records.clear();
  if (bytes.size() <= 4 || (bytes.size() - 4) % buffer.record_bytes != 0 || bytes.size() - 4 > kMaxEventBytes) return;
  buffer.version = get32(bytes, 0);
  buffer.records.assign(bytes.substr(4));
}

std::optional<EventPacketHeader> ParseEventPacket(std::string_view packet) {
  if (packet.size() < kEventHeaderBytes) return std::nullopt;
  EventPacketHeader header;
  header.version = get32(packet, 0);
  header.more = packet[4] != 0;
  const int32_t length = get32(packet, 5);
  if (length < 0 || static_cast<size_t>(length) > packet.size() - kEventHeaderBytes) return std::nullopt;
  header.stream = packet.substr(kEventHeaderBytes, static_cast<size_t>(length));
  return header;
}

EventPacket AppendEventPacket(std::string_view packet, EventBuffer& buffer) {
  const std::optional<EventPacketHeader> header = ParseEventPacket(packet);
  if (!header) return EventPacket::refused;
  if (header->version == -1) return EventPacket::restart;
  if (!header->stream.empty()) {
    const std::optional<std::string> records = inflate_bounded(header->stream, kMaxInflatedPart);
    if (!records || records->size() % buffer.record_bytes != 0 ||
        buffer.records.size() + records->size() > kMaxEventBytes) {
      return EventPacket::refused;
    }
    buffer.records += *records;
  }
  buffer.version = header->version;
  return header->more ? EventPacket::more : EventPacket::last;
}

std::vector<EventGroup> GroupEvents(const EventBuffer& buffer) {
  std::vector<EventGroup> groups;
  const size_t size = buffer.record_bytes;
  for (size_t at = 0; at + size <= buffer.records.size(); at += size) {
    const char* record = buffer.records.data() + at;
    const int32_t market = get32(reinterpret_cast<const uint8_t*>(record));
    const std::string code(record + 4, strnlen(record + 4, 15));
    if (groups.empty() || groups.back().market != market || groups.back().code != code) {
      groups.push_back(EventGroup{market, code, {}});
    }
    groups.back().records.append(record, size);
  }
  return groups;
}

std::string WriteEventFile(const EventBuffer& buffer, const std::vector<EventGroup>& groups) {
  std::map<std::pair<int32_t, std::string>, const EventGroup*> latest;
  for (const EventGroup& group : groups) latest[{group.market, group.code}] = &group;
  std::string out;
  put32(out, buffer.version);
  for (const auto& [key, group] : latest) out += group->records;
  return out;
}

}  // namespace vexo::shell
