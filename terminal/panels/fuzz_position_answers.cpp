// Fuzz target of the quote detail panel's answers: byte 0 picks the series walk (even) or the
// index statistics (odd); the rest is the body. The series is walked for list position 0 of SH
// (a stock) into a small cache; every snapshot handed on must come from bytes inside the body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "shared/record_io.h"
#include "terminal/panels/chart_position_answers.h"

namespace {

void prepare() {
  _dataQuote = new vexoQuoteData();
  tagStockBaseIndex sh[2] = {};
  for (uint16_t i = 0; i < 2; ++i) {
    sh[i].key = vexo::make_stock_key(0, 0, 2);
    vexo::set_text_field(sh[i].code, i == 0 ? "600000" : "000001");
    sh[i].list_index = i;
  }
  _dataQuote->SetStockCodeList(0, sh, 2, 4);
  _dataQuote->SetLastTradeDate(0, 20150615);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (prepare(), true);
  (void)ready;
  if (size < 1) return 0;
  // A copy of exactly the body, so that any read past it is caught.
  const std::vector<char> body(data + 1, data + size);
  const char* bytes = body.empty() ? nullptr : body.data();
  const auto length = static_cast<int32_t>(body.size());
  if (data[0] % 2 == 0) {
    int added = 0;
    const SeriesWalk walk = WalkSeriesAnswer(bytes, length, 0, 0, [&](const tagMARKETDATABase&) { ++added; });
    // Every record takes at least its 4-byte word.
    if (added > length / 4 || (added > 0 && !walk.decoded)) std::abort();
  } else {
    IndexStatistics figures;
    ReadIndexStatistics(bytes, length, "000001", figures);
  }
  return 0;
}
