#include "terminal/shell/logon_answer.h"

#include <cstring>
#include <ctime>

#include "data/datacache/datacache_globals.h"
#include "data/datacache/folder_utils.h"
#include "platform/text/text.h"
#include "shared/command_codes.h"
#include "terminal/shell/codec_base64.h"

tagUserLogonAnswer* _logonAnswer = nullptr;

namespace {

// The calendar fields of a local time.
std::tm calendar_of(const SYSTEMTIME& t) {
  std::tm out{};
  out.tm_year = t.wYear - 1900;
  out.tm_mon = t.wMonth - 1;
  out.tm_mday = t.wDay;
  out.tm_hour = t.wHour;
  out.tm_min = t.wMinute;
  out.tm_sec = t.wSecond;
  return out;
}

}  // namespace

bool LogonAnswerUsable(const tagUserLogonAnswer& answer) {
  return answer.server_version != 0 && answer.block_length >= 0 && answer.block_length <= kLogonBlockChars;
}

void StoreLogonAnswer(const tagUserLogonAnswer& answer) {
  auto* copy = new tagUserLogonAnswer(answer);
  char text[kLogonBlockChars];
  std::memcpy(text, answer.block, sizeof text);
  std::memset(copy->block, 0, sizeof copy->block);
  uint8_t decoded[kLogonBlockBytes + 1];
  const int length = Base64Decode(decoded, text, answer.block_length, kLogonBlockBytes);
  std::memcpy(copy->block, decoded, static_cast<size_t>(length));
  delete _logonAnswer;
  _logonAnswer = copy;
}

bool EndDateNear(uint32_t end_date, const SYSTEMTIME& now) {
  if (end_date <= 19900101) return false;
  std::tm end{};
  end.tm_year = static_cast<int>(end_date / 10000) - 1900;
  end.tm_mon = static_cast<int>(end_date / 100 % 100) - 1;
  end.tm_mday = static_cast<int>(end_date % 100);
  end.tm_hour = 8;
  std::tm local = calendar_of(now);
  // Both are local wall times: their difference is taken as if both were UTC.
  const long long span = static_cast<long long>(timegm(&end)) - static_cast<long long>(timegm(&local));
  if (span < 0) return false;
  return span / 86400 <= 2;
}

void SetServerDateTime(int32_t server_time) {
  const std::time_t when = server_time;
  std::tm local{};
  if (localtime_r(&when, &local) == nullptr) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    local = calendar_of(now);
  }
  InterlockedExchange(&_vexoServerDate, (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday);
  InterlockedExchange(&_vexoServerTime, local.tm_hour * 10000 + local.tm_min * 100 + local.tm_sec);
}

void SetMarketTradeTimes(const int32_t (&seconds)[30]) {
  for (int market = 0; market < 30; ++market) {
    const uint32_t s = static_cast<uint32_t>(seconds[market]);
    const int32_t hhmmss = static_cast<int32_t>(s / 3600 * 10000 + s % 3600 / 60 * 100 + s % 60);
    int32_t section = hhmmss == 0 ? 0 : 2;
    if ((market == 6 || market == 7) && hhmmss > 170000) section = 1;
    if (market == 8 && hhmmss != 0 && hhmmss < 50000) section = 3;
    _vexoMarketTradeTime[market] = hhmmss;
    _vexoMarketTMSection[market] = section;
  }
}

void ClearDataAndCache() {
  vexoClearFiles(vexo::format(u"%sdata", __main_home__).c_str());
  vexoClearFiles(vexo::format(u"%scache", __main_home__).c_str());
  // Today's bar files live in these two; they come back at once.
  vexoCreateFolder(vexo::format(u"%scache\\market", __main_home__));
  vexoCreateFolder(vexo::format(u"%scache\\minute", __main_home__));
}

std::u16string ServerErrorMessage(int32_t code) {
  const char16_t* text = vexo::server_error_text(static_cast<uint32_t>(code));
  return text != nullptr ? std::u16string(text) : vexo::format(vexo::kServerErrorDefaultFormat, code);
}
