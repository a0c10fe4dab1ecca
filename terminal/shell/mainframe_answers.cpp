// The main frame's answer handler: every answer addressed to the frame, or to no window, arrives
// here as WM_VEXO_SOCKET_ANSWER and is sorted by its command. Pushed quotes and order returns go
// to the workers' queues; the heartbeat keeps clocks and versions current and reloads a market
// whose code list changed; code-list, seed, dividend and daily-bar answers update the caches;
// series answers are forwarded; account answers go to mainframe_account.cpp.
//
// Every body is read inside the length the link recorded for it (vexoSocketAnswerLength); a body
// whose length is unknown, or an answer too short for what it claims, is dropped with a log line.
#include <cstring>

#include "base/memoryfactory/vexo_log.h"
#include "base/memoryfactory/vexo_memory_pool.h"
#include "data/datacache/common_data.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/market_tables.h"
#include "data/datacache/quote_data.h"
#include "link/socketcomm/request_queue.h"
#include "link/socketcomm/socket_answers.h"
#include "link/socketcomm/socket_worker.h"
#include "link/socketcomm/subscribe_queues.h"
#include "link/zipunit/zip_bars.h"
#include "platform/files/files.h"
#include "platform/files/path.h"
#include "platform/text/text.h"
#include "platform/window/window.h"
#include "shared/messages.h"
#include "terminal/shell/cache_loaders.h"
#include "terminal/shell/file_replace.h"
#include "terminal/shell/frame_bytes.h"
#include "terminal/shell/logon_answer.h"
#include "terminal/shell/mainframe.h"
#include "terminal/shell/prompt.h"
#include "terminal/shell/terminal_globals.h"
#include "terminal/shell/workers.h"

using vexo::shell::read_at;

namespace {

constexpr uint32_t kStatusRingCode = 0x80003;
constexpr UINT kMarketReadyDelayMs = 500;
constexpr int32_t kHeartbeatBytes = 264;
constexpr size_t kSerialHead = 722;       // series answer: request, snapshot slot, length word
constexpr size_t kSerialSnapshotAt = 224;
constexpr size_t kSerialTrailingAt = 718;
constexpr int32_t kMaxDailyBars = 100000;
constexpr size_t kMaxDailyFileBytes = 256u << 20;

// Short names of markets 0 to 16 in the status notices.
constexpr const char16_t* kMarketShortName[vexo::kMarketCount] = {
    u"上证", u"深证", u"中金", u"上期", u"大商", u"郑商", u"SY", u"SG", u"TG",
    u"GG",   u"HO",   u"JO",   u"ZO",   u"SO",   u"GH",   u"WH", u"QZ"};

// The short name of a market; markets without one show their number.
std::u16string market_name(int32_t market) {
  if (market >= 0 && market < vexo::kMarketCount) return kMarketShortName[market];
  return vexo::format(u"%d", market);
}

void queue_market_operation(int32_t market, uint8_t operation) {
  tagSubscribeItem item{};
  item.market = static_cast<uint8_t>(market);
  item.operation = operation;
  // The queue functions refuse an empty code only for operations 0 and 1.
  tagSubscribeItem copy = item;
  vexo_subscribeHQTick(copy);
  copy = item;
  vexo_subscribeHQMinute(copy);
  copy = item;
  vexo_subscribeMFlowTick(copy);
  copy = item;
  vexo_subscribeMFlowMinute(copy);
}

}  // namespace

LRESULT CMainFrame::OnSocketAnswer(WPARAM command_param, LPARAM body_param) {
  void* body = reinterpret_cast<void*>(body_param);
  if (body == nullptr) return 0;
  const auto command = static_cast<uint32_t>(command_param);
  const int32_t length = vexoSocketAnswerLength(body);
  switch (command) {
    case kCmdMarketSubscribe:
    case kCmdPublishMarket:
      m_workers->Push(WorkerSet::kTickQueue, command, body, length);
      return 0;
    case kCmdMinuteSubscribe:
    case kCmdPublishMinute:
      m_workers->Push(WorkerSet::kMinuteQueue, command, body, length);
      return 0;
    case kCmdOrderReturnPush:
      m_workers->Push(WorkerSet::kOrderReturnQueue, command, body, length);
      return 0;
    case kCmdMinuteNoWindow:
    case kCmdMarketNoWindow:
    case kCmdDailyForCache:
      if (_dataQuote != nullptr) {
        _dataQuote->quoteCallback(command, static_cast<char*>(body));
        return 0;
      }
      break;
    default: break;
  }
  const auto* bytes = static_cast<const uint8_t*>(body);
  if (length < 0) {
    write_log(u"answer 0x%x without a known length dropped", command);
  } else {
    switch (command) {
      case kCmdActivePing: OnHeartbeatAnswer(bytes, length); break;
      case kCmdCodeList: OnCodeListAnswer(bytes, length); break;
      case kCmdStockSeed: OnStockSeedAnswer(bytes, length); break;
      case kCmdDividend: OnStockDividendAnswer(bytes, length); break;
      case kCmdHistoryData: OnHistoryAnswer(bytes, length); break;
      case kCmdMarketSerial: OnMarketSerialAnswer(bytes, length); break;
      case kCmdKickOut: OnKickOut(bytes, length); break;
      case kCmdOrderReturnSubscribe: OnOrderReturnSubscribeAnswer(bytes, length); break;
      case kCmdQuery:
      case kCmdSettlement:
      case kCmdAccountNotice:
      case kCmdAccountInfo:
      case kCmdMoney:
      case kCmdProductInfo:
      case kCmdAgentInfo:
      case kCmdOrder:
      case kCmdCancel:
      case kCmdCancelAll: OnAccountAnswer(command, bytes, length); break;
      default: break;  // the minute series and any other answer: nothing
    }
  }
  vexoSocketAnswerRelease(body);
  return 0;
}

void CMainFrame::PostNotice(const std::u16string& text) {
  lstrcpynW(m_noticeText, text.c_str(), static_cast<int>(std::size(m_noticeText)));
  if (_commonData != nullptr) _commonData->postMainframeStatusMessage(kStatusRingCode, nullptr, m_noticeText);
}

void CMainFrame::ShowLinkBroken() {
  vexoSocketExit();
  if (elements_ == nullptr) return;
  const char16_t* element = u"btn_mainframe_status_bar_network_status";
  elements_->SetIcon(element, u"mainframe_status_bar_net_status_icon_error");
  elements_->SetText(element, u"连接断开");
  elements_->Redraw(element);
}

void CMainFrame::OnHeartbeatAnswer(const uint8_t* body, int32_t length) {
  if (length < kHeartbeatBytes) {
    write_log(u"heartbeat answer of %d bytes dropped (%d expected)", length, kHeartbeatBytes);
    return;
  }
  uint32_t system_version = 0;
  int32_t versions[kFrameMarkets];
  int32_t times[kFrameMarkets];
  int32_t server_time = 0, clearing = 0;
  read_at(body, length, 0, system_version);
  read_at(body, length, 4, versions);
  read_at(body, length, 124, times);
  read_at(body, length, 256, server_time);
  read_at(body, length, 260, clearing);
  if (m_firstClearingCheck != 0) {
    m_firstClearingCheck = 0;
    m_clearingNumber = clearing;
  } else if (clearing > m_clearingNumber) {
    ShowLinkBroken();
    ShowPrompt(m_hWnd, u"后台收盘清算完毕,请重新登录！");
  }
  SetServerDateTime(server_time);
  SetMarketTradeTimes(times);
  if (static_cast<int32_t>(system_version) != _localSystemVersion.load()) {
    _localSystemVersion = static_cast<int32_t>(system_version);
    if (_logonAnswer != nullptr) _logonAnswer->server_version = static_cast<int32_t>(system_version);
  }
  if (_dataQuote == nullptr) return;
  for (int32_t market = 0; market < kFrameMarkets; ++market) {
    if (static_cast<uint32_t>(versions[market]) == _dataQuote->GetLastMarketVersion(market)) continue;
    PostNotice(vexo::format(u"[%s]初始化开始...", market_name(market).c_str()));
    _dataQuote->releaseCache(market);
    queue_market_operation(market, 3);
    uint8_t request[5] = {static_cast<uint8_t>(market), 0, 0, 0, 0};
    Request(kCmdCodeList, request, sizeof(request));
    if (market == 0 || market == 1) ReloadSeedsAndDividends();
    break;
  }
}

// Reads the seed and dividend cache files and asks the server for what is newer.
void CMainFrame::ReloadSeedsAndDividends() {
  struct Source {
    const char16_t* file;
    size_t record;
    uint32_t command;
    std::unique_ptr<vexo::shell::EventBuffer>* buffer;
  };
  const Source sources[] = {{u"stockseed.cache", vexo::shell::kSeedRecordBytes, kCmdStockSeed, &m_seeds},
                            {u"stockdividend.cache", vexo::shell::kDividendRecordBytes, kCmdDividend, &m_dividends}};
  for (const Source& source : sources) {
    auto buffer = std::make_unique<vexo::shell::EventBuffer>(source.record);
    const std::optional<std::string> bytes = ReadWholeFile(CacheFilePath(source.file), vexo::shell::kMaxEventBytes + 4);
    if (!bytes) {
      source.buffer->reset();
      return;
    }
    vexo::shell::ReadEventFile(*bytes, *buffer);
    const int32_t version = buffer->version;
    *source.buffer = std::move(buffer);
    Request(source.command, &version, sizeof(version));
  }
}

void CMainFrame::OnCodeListAnswer(const uint8_t* body, int32_t length) {
  const std::string_view answer(reinterpret_cast<const char*>(body), static_cast<size_t>(length));
  const std::optional<vexo::shell::CodeListAnswer> parsed = vexo::shell::ParseCodeListAnswer(answer);
  if (!parsed) {
    write_log(u"code-list answer of %d bytes dropped", length);
    return;
  }
  if (parsed->packed.empty()) return;
  const int32_t market = parsed->market;
  if (market >= kFrameMarkets) {
    write_log(u"code-list answer of market %d dropped", market);
    return;
  }
  UpdateCodeListCache(answer, parsed->kind == 1);
  // A whole list the store refused (its packed records do not decode) leaves the market as the
  // heartbeat released it: its version stays unrecorded, so that the next heartbeat asks again.
  if (parsed->kind == 0 && _dataQuote != nullptr && _dataQuote->GetStockNumByIndex(market) != parsed->count) {
    write_log(u"code-list answer of market %d not installed: %d codes announced", market, parsed->count);
    return;
  }
  if (parsed->kind == 0) {
    queue_market_operation(market, 4);
    PostNotice(vexo::format(u"[%s]初始化结束", market_name(market).c_str()));
    SetTimer(kMarketReadyTimerBase + static_cast<UINT_PTR>(market), kMarketReadyDelayMs);
    if (_dataQuote != nullptr) {
      _dataQuote->SetLastMarketVersion(market, static_cast<uint32_t>(parsed->version));
      _dataQuote->SetLastTradeDate(market, static_cast<uint32_t>(parsed->version / 100));
    }
    if (_logonAnswer != nullptr) _logonAnswer->market_version[market] = parsed->version;
  } else if (parsed->kind == 1) {
    PostNotice(vexo::format(u"[%s]增量码表加载完毕", market_name(market).c_str()));
    SetTimer(kMarketReadyTimerBase + static_cast<UINT_PTR>(market), kMarketReadyDelayMs);
  }
  const uint8_t ping[4] = {};
  Request(kCmdActivePing, ping, sizeof(ping));
}

// What differs between the seed and the dividend answers.
struct CMainFrame::EventKind {
  const char16_t* name;        // in the log
  const char16_t* begin_text;  // notice before the packet is appended
  const char16_t* end_format;  // notice after it, "%s" the outcome
  size_t record_bytes;
  int32_t (*write)(const vexo::shell::EventBuffer&, std::u16string*);
};

void CMainFrame::OnStockSeedAnswer(const uint8_t* body, int32_t length) {
  static const EventKind kSeeds{u"seed", u"复权因子初始化开始", u"复权因子初始化结束:%s", vexo::shell::kSeedRecordBytes,
                                WriteStockSeedCache};
  AppendEvents(body, length, kSeeds, m_seeds);
}

void CMainFrame::OnStockDividendAnswer(const uint8_t* body, int32_t length) {
  static const EventKind kDividends{u"dividend", u"股票分送配初始化开始", u"股票分送配初始化结束:%s",
                                    vexo::shell::kDividendRecordBytes, WriteStockDividendCache};
  AppendEvents(body, length, kDividends, m_dividends);
}

// Appends one packet to the held records (a new buffer when none is held); after the last packet
// the cache file is written and the buffer let go.
void CMainFrame::AppendEvents(const uint8_t* body, int32_t length, const EventKind& kind,
                              std::unique_ptr<vexo::shell::EventBuffer>& buffer) {
  const std::string_view packet(reinterpret_cast<const char*>(body), static_cast<size_t>(length));
  const auto header = vexo::shell::ParseEventPacket(packet);
  if (!header) {
    write_log(u"%s answer of %d bytes dropped", kind.name, length);
    return;
  }
  if (header->stream.empty()) return;
  if (!buffer) buffer = std::make_unique<vexo::shell::EventBuffer>(kind.record_bytes);
  PostNotice(kind.begin_text);
  const vexo::shell::EventPacket result = vexo::shell::AppendEventPacket(packet, *buffer);
  if (result == vexo::shell::EventPacket::refused) write_log(u"%s answer of %d bytes refused", kind.name, length);
  int32_t step = result == vexo::shell::EventPacket::refused ? -1 : 0;
  if (result == vexo::shell::EventPacket::last) {
    step = kind.write(*buffer, nullptr);
    buffer.reset();
  } else if (result != vexo::shell::EventPacket::more) {
    buffer.reset();
  }
  PostNotice(vexo::format(kind.end_format, step == 0 ? u"成功" : u"异常"));
}

// Daily bars nobody asked for: appended to the instrument's daily file, but only the bars after
// the file's last date, so an answer that repeats days never doubles them.
void CMainFrame::OnHistoryAnswer(const uint8_t* body, int32_t length) {
  int32_t market = 0, count = 0, packed = 0;
  char code[24];
  if (!read_at(body, length, 0, market) || !read_at(body, length, 4, code) || !read_at(body, length, 28, count) ||
      !read_at(body, length, 32, packed)) {
    write_log(u"daily answer of %d bytes dropped", length);
    return;
  }
  if (packed <= 0 || count <= 0) return;
  if (market < 0 || market >= vexo::kMarketCount || count > kMaxDailyBars ||
      static_cast<size_t>(packed) > static_cast<size_t>(length) - 36) {
    write_log(u"daily answer of %d bytes dropped: market, count or length out of range", length);
    return;
  }
  code[sizeof(code) - 1] = 0;
  tagStockBaseIndex instrument{};
  if (_dataQuote == nullptr || _dataQuote->GetIndexAnsi(market, code, instrument) != 1) return;
  std::vector<tagHistoryData> bars(static_cast<size_t>(count));
  const char* data = reinterpret_cast<const char*>(body + 36);
  const int decoded = unzip_hisdata(instrument.security_type(), bars.data(), count, data, data + packed, nullptr);
  // Bars short of the count announced: the answer is not what it says, none of it is stored.
  if (decoded != count) {
    write_log(u"daily answer of %d bytes dropped: %d of %d bars unpacked", length, decoded, count);
    return;
  }
  const std::u16string wcode = vexo::shell::wide_text(vexo::text_field(instrument.code));
  const std::u16string prefix(vexo::market_prefix(market));
  if (decoded <= 0 || prefix.empty() || !vexo::is_safe_component(wcode)) return;
  const std::u16string folder = vexo::path_join(__main_home__, u"data", prefix + wcode);
  const std::u16string daily = vexo::path_join(folder, u"daily");
  CreateDirectoryW(vexo::path_join(__main_home__, u"data").c_str(), nullptr);
  CreateDirectoryW(folder.c_str(), nullptr);
  CreateDirectoryW(daily.c_str(), nullptr);
  const std::u16string path = vexo::path_join(daily, prefix + wcode + u".quote");
  std::optional<std::string> file = ReadWholeFile(path, kMaxDailyFileBytes);
  if (!file) return;
  file->resize(file->size() / sizeof(tagHistoryData) * sizeof(tagHistoryData));
  uint32_t last_date = 0;
  if (!file->empty()) std::memcpy(&last_date, file->data() + file->size() - sizeof(tagHistoryData), 4);
  size_t added = 0;
  for (int i = 0; i < decoded; ++i) {
    if (bars[i].date <= last_date) continue;
    file->append(reinterpret_cast<const char*>(&bars[i]), sizeof(tagHistoryData));
    last_date = bars[i].date;
    ++added;
  }
  if (added > 0) ReplaceFile(path, *file);
}

// Today's series of one instrument for the windows named in the request: forwarded only when it
// continues the stored snapshot, and only to windows the link knows as requesters.
void CMainFrame::OnMarketSerialAnswer(const uint8_t* body, int32_t length) {
  uint8_t market = 0;
  char code[15];
  int32_t serial = 0, count = 0, trailing = 0;
  if (!read_at(body, length, 0, market) || !read_at(body, length, 1, code) || !read_at(body, length, 16, serial) ||
      !read_at(body, length, 20, count) || !read_at(body, length, kSerialTrailingAt, trailing)) {
    write_log(u"series answer of %d bytes dropped", length);
    return;
  }
  if (market >= kFrameMarkets || count < 0 || count > 50 || trailing < 0 ||
      static_cast<size_t>(trailing) > static_cast<size_t>(length) - kSerialHead) {
    write_log(u"series answer of %d bytes dropped: market, windows or length out of range", length);
    return;
  }
  code[sizeof(code) - 1] = 0;
  if (_dataQuote == nullptr) return;
  const int32_t position = _dataQuote->GetStockIndex(market, code);
  tagMARKETDATABase snapshot{};
  if (position < 0 || _dataQuote->GetMarketSnapShotByIndex(market, position, snapshot) == -1) return;
  if (serial != snapshot.tick_count + 1) {
    write_log(u"接收的数据版本不匹配，放弃");
    return;
  }
  std::vector<uint8_t> copy(body, body + kSerialHead + static_cast<size_t>(trailing));
  std::memcpy(copy.data() + kSerialSnapshotAt, &snapshot, sizeof(snapshot));
  for (int32_t i = 0; i < count; ++i) {
    uint32_t value = 0;
    read_at(body, length, 24 + 4 * static_cast<size_t>(i), value);
    HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
    if (value == 0 || !IsWindow(window) || !IsWindowEnabled(window)) continue;
    vexo::deliver_answer(m_hWnd, kCmdMarketSerial, reinterpret_cast<const char*>(copy.data()),
                         static_cast<uint32_t>(copy.size()), window);
  }
}

void CMainFrame::OnKickOut(const uint8_t* body, int32_t length) {
  int32_t value = 0;
  if (!read_at(body, length, 0, value) || value != -1) return;
  ShowLinkBroken();
  ShowPrompt(m_hWnd,
             u"您被服务器踢出,请稍后重新登录!可能原因:\r\n1. 后台收盘清算\r\n2. 系统数据更新\r\n3. 客户重置密码");
}

void CMainFrame::OnOrderReturnSubscribeAnswer(const uint8_t* body, int32_t length) {
  int32_t status = -1, subscribed = 0, cancelled = 0;
  if (!read_at(body, length, 0, status) || !read_at(body, length, 4, subscribed) ||
      !read_at(body, length, 8, cancelled)) {
    write_log(u"order-return subscription answer of %d bytes dropped", length);
    return;
  }
  if (status != 0) {
    PostNotice(u"委托回报订阅失败！");
    return;
  }
  // Each subscribed key follows as its text (13 bytes) and its int32 version: an answer that
  // announces more keys than it holds, or a negative count, is not taken as a success.
  constexpr int64_t kItemsAt = 12, kItemBytes = 17;
  if (subscribed < 0 || cancelled < 0 || kItemsAt + int64_t{subscribed} * kItemBytes > length) {
    write_log(u"order-return subscription answer of %d bytes dropped: %d keys announced", length, subscribed);
    return;
  }
  if (subscribed > 0) {
    // The first item's order-return version.
    int32_t base = 0;
    if (read_at(body, length, 25, base)) m_orderReturnBase = base;
  }
  PostNotice(vexo::format(u"委托回报订阅成功，订阅数量:[%d]，取消数量:[%d]", subscribed, cancelled));
}

void CMainFrame::PostToWindowTree(HWND window, UINT message, WPARAM w, LPARAM l, bool include_frame) {
  for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    PostToWindowTree(child, message, w, l, include_frame);
  }
  if (window != _mainFrameWnd || include_frame) PostMessageW(window, message, w, l);
}
