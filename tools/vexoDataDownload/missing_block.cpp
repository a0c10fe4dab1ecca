#include "tools/vexoDataDownload/missing_block.h"

#include <cstring>

#include "base/memoryfactory/vexo_log.h"
#include "data/dataengine/quote_condition.h"
#include "platform/files/path.h"
#include "platform/text/text.h"

namespace vexo::download {

namespace {

bool plausible_date(int32_t date) {
  const int32_t month = date / 100 % 100;
  const int32_t day = date % 100;
  return date >= 19000101 && date <= 99991231 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

}  // namespace

std::optional<MissingRequest> parse_missing_block(const void* data, uint32_t size) {
  if (data == nullptr || size != sizeof(tagMissingDataBlock)) {
    write_log(u"vexoDataDownload: a block of %u bytes is not a missing-data block", size);
    return std::nullopt;
  }
  tagMissingDataBlock block;
  std::memcpy(&block, data, sizeof block);
  const void* end = std::memchr(block.m_szCodes, 0, sizeof(block.m_szCodes));
  if (end == nullptr) {
    write_log(u"vexoDataDownload: the code list of the block is not terminated");
    return std::nullopt;
  }
  MissingRequest request;
  request.window = block.m_hWnd;
  request.frequency = block.m_nFrequency;
  request.from = block.m_nFromDate;
  request.to = block.m_nToDate;
  if (request.frequency != 0 && request.frequency != 1) {
    write_log(u"vexoDataDownload: frequency %d is not downloaded", request.frequency);
    return std::nullopt;
  }
  if (!plausible_date(request.from) || !plausible_date(request.to) || request.from > request.to) {
    write_log(u"vexoDataDownload: dates %d to %d are refused", request.from, request.to);
    return std::nullopt;
  }
  std::string list(block.m_szCodes, static_cast<const char*>(end) - block.m_szCodes);
  vexoGetStockNameFromCode(request.names, list.data());
  if (request.names.empty()) {
    write_log(u"vexoDataDownload: the block names no instrument");
    return std::nullopt;
  }
  for (const std::string& name : request.names) {
    auto wide = gbk_to_u16(name);
    if (!wide || wide->size() < 3 || !is_safe_component(*wide)) {
      write_log(u"vexoDataDownload: the block names an unusable instrument");
      return std::nullopt;
    }
  }
  return request;
}

}  // namespace vexo::download
