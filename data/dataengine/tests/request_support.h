// Helpers of the request and collector tests: a sender that records the requests instead of
// queueing them on a link, builders of answer bodies, and a Python reader of bar files.
#pragma once

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "data/dataengine/bar_request_records.h"
#include "data/dataengine/socket_request.h"
#include "link/zipunit/tests/item_writer.h"
#include "link/zipunit/zip_bars.h"
#include "shared/market_records.h"
#include "testing/support.h"

namespace vexo::dataengine::test {

struct SentRequest {
  HWND window;
  unsigned long command;
  std::string body;
};

// Records every request; installed for the life of the object.
class RecordingSender {
 public:
  RecordingSender() { previous_ = set_socket_request(&RecordingSender::send); }
  ~RecordingSender() {
    set_socket_request(previous_);
    std::lock_guard<std::mutex> lock(mutex());
    sent().clear();
  }
  static std::vector<SentRequest> take() {
    std::lock_guard<std::mutex> lock(mutex());
    std::vector<SentRequest> out;
    out.swap(sent());
    return out;
  }

 private:
  static int send(HWND window, uint32_t command, const void* body, uint32_t length, int32_t) {
    std::lock_guard<std::mutex> lock(mutex());
    sent().push_back({window, command, std::string(static_cast<const char*>(body), length)});
    return 1;
  }
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static std::vector<SentRequest>& sent() {
    static std::vector<SentRequest> s;
    return s;
  }
  SocketRequestFn previous_;
};

template <class T>
std::string record_bytes(const T& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// Ticks of SH600000 with times, last prices, cumulative volumes and amounts; `from` is the tick
// the first one changes.
inline std::string tick_items(const std::vector<tagMARKETDATABase>& ticks, const tagMARKETDATABase& from,
                              bool suffix = false) {
  std::string out;
  tagMARKETDATABase before = from;
  for (const tagMARKETDATABase& t : ticks) {
    out += vexo::zipunit::testing::change_item(vexo::zipunit::testing::Family::stock, 0, 0, before, t);
    if (suffix) out += std::string("\xAA\xBB\xCC\xDD", 4);
    before = t;
  }
  return out;
}

inline tagMARKETDATABase stock_tick(int32_t tenths, int32_t last, int64_t volume) {
  tagMARKETDATABase t;
  std::memset(&t, 0, sizeof t);
  t.day_kind = 2;
  t.time = tenths;
  t.pre_close = 1000;
  t.last = last;
  t.volume = volume;
  t.amount = volume * last;
  return t;
}

inline std::string minute_items(const std::vector<tagMinuteDataBase>& bars, int first_slot) {
  std::string out;
  for (size_t i = 0; i < bars.size(); ++i) {
    char item[ZIP_MINUTE_ITEM_MAX];
    const int n = zip_minutedata(0, 0, 1, first_slot + static_cast<int>(i), &bars[i], item);
    out.append(item, static_cast<size_t>(n > 0 ? n : 0));
  }
  return out;
}

inline std::string daily_items(const std::vector<tagHistoryData>& bars) {
  std::string out(bars.size() * ZIP_HISDATA_RECORD_MAX + 1, '\0');
  const int n = zip_hisdata(1, bars.data(), static_cast<int>(bars.size()), out.data());
  out.resize(static_cast<size_t>(n));
  return out;
}

// Each record of a bar file as Python's struct reads it: the fields "<fmt>@<offset>" joined by
// blanks, one line per record ("" for a missing file).
inline std::vector<std::string> python_records(const std::string& path, int record_size,
                                               const std::string& fields) {
  const std::string script = R"(
import struct, sys, os
path, size, fields = sys.argv[1], int(sys.argv[2]), sys.argv[3].split()
data = open(path, 'rb').read() if os.path.exists(path) else b''
for i in range(len(data) // size):
    rec = data[i * size:(i + 1) * size]
    out = []
    for f in fields:
        fmt, off = f.split('@')
        out.append(str(struct.unpack_from('<' + fmt, rec, int(off))[0]))
    print(' '.join(out))
)";
  const vexo::testing::RunResult r =
      vexo::testing::run_python(script, {path, std::to_string(record_size), fields});
  std::vector<std::string> lines;
  std::string line;
  for (char c : r.out) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  return lines;
}

}  // namespace vexo::dataengine::test
