// StrategyDataFeed: the strategy chart's market data for the instruments overlaid on a run and
// for one custom code computed by formula over its related codes. It drives the data engine in
// two stages: the window's request pre-handler (vexoDataPreHandle) first completes the requested
// history in the bar files, then a data processor (vexoDataProcessor) replays that history and
// the live pushes through OnSubQuote. Each published tick or minute record becomes an overlay
// value of its instrument's node, and the records of the custom code's related codes become the
// custom code's formula values (with the values already stored in the custom code's own bar
// files read first by LoadCustomPoints).
//
// Nodes: one FeedCodeNode per overlaid instrument under its key text "<market>_<code>"
// (0_600000). The node's two paged lists keep their page files in the node's folder
// "<home><user>\<name>\<key>", made only when the user name, the strategy name and the key are
// each one safe path component; ClearFeedData deletes only the node folders the feed made, and
// the strategy's folder when that is then empty.
//
// Threads: every operation runs on the chart's window thread except OnSubQuote, which the
// processor calls on its publish thread. `lock` guards code_nodes, the custom overlay's members,
// the custom-code definitions the feed keeps and the working state of the custom points; it is
// held by whichever thread handles a record for the whole record, and by the window thread while
// it adds or clears nodes, loads stored points or walks the nodes to draw them (VisitNodes). It
// is never held while the processor is stopped or started. The node lists carry their own locks.
// The callback reaches the feed only while the feed is alive: the destructor stops the processor
// and withdraws the feed from the callbacks' registry before it frees anything.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/dataengine/consumer_records.h"
#include "data/dataengine/custom_code_manager.h"
#include "data/dataengine/custom_formula.h"
#include "data/dataengine/data_processor.h"
#include "platform/kernel/kernel.h"
#include "platform/types.h"
#include "shared/export.h"
#include "shared/market_records.h"
#include "ui/windowbase/modules/dynamic_link_memory.h"

#pragma pack(push, 1)
// One overlay value of an instrument, 12 bytes.
struct tagOverlayData {
  int32_t date;   // 0: YYYYMMDD
  int32_t time;   // 4: HHMMSS followed by a tenths digit
  int32_t price;  // 8: the price times 10 to the power of the instrument's price decimals
};
#pragma pack(pop)
static_assert(sizeof(tagOverlayData) == 12);

// One overlaid instrument of the feed.
struct VEXO_EXPORT FeedCodeNode {
  tagStockBaseIndex item{};
  vexo_dynamic_link_memory<tagOverlayData> overlay_values;
  vexo_dynamic_link_memory<tagCustomFormulaValue> formula_values;
  int32_t reserved_int = 0;
  double reserved_double = 0.0;
};

namespace strategy_feed {

// 10 to the power d for d = 0 .. 7 (the price decimals of an instrument's key).
VEXO_EXPORT int64_t power_of_ten(int32_t decimals);
// `value` times 10^decimals (and times `extra` more) truncated toward zero into an int32: values
// beyond the int32 range give its nearest end, not a number gives 0.
VEXO_EXPORT int32_t scale_price(double value, int32_t decimals, int32_t extra = 1);
// The published tick record as the quote store's snapshot and the published minute record as a
// minute bar (zeroed first; prices scaled with the instrument's decimals `d`).
VEXO_EXPORT void tick_to_market(const tagAnsCPlusSubQuoteTick& tick, int32_t d, tagMARKETDATABase& out);
VEXO_EXPORT void minute_to_bar(const tagAnsCPlusSubQuoteMinute& minute, int32_t d, tagMinuteDataBase& out);
// Writes `names` comma-separated into the field (size bytes with its terminator), leaving out
// each whole name that does not fit; the names left out are returned.
VEXO_EXPORT std::vector<std::string> write_code_list(const std::vector<std::string>& names, char* field,
                                                     size_t size);
// "<market>_<code>" of an instrument, the market being the low byte of its key.
VEXO_EXPORT std::string key_text(const tagStockBaseIndex& item);

}  // namespace strategy_feed

class VEXO_EXPORT StrategyDataFeed {
 public:
  // Download statuses the feed keeps from the download program's WM_COPYDATA (dwData 1 written,
  // 2 failed, as the pre-handler reads them) in its own numbering.
  static constexpr int32_t kDownloadWritten = 0;
  static constexpr int32_t kDownloadFailed = 1;
  static constexpr int32_t kStrategyNameChars = 30;
  static constexpr int32_t kRequestNameBytes = 30;

  // Empty nodes, no run (done 1), a zeroed request, the processor made.
  StrategyDataFeed();
  // Deletes the window's pre-handler, stops and deletes the processor, then ClearFeedData.
  ~StrategyDataFeed();
  StrategyDataFeed(const StrategyDataFeed&) = delete;
  StrategyDataFeed& operator=(const StrategyDataFeed&) = delete;

  // Adds (or replaces) the node of one overlaid instrument; a custom code becomes the custom
  // overlay when its definition is known.
  void AddOverlayCode(const tagStockBaseIndex& item);
  // Deletes the node folders the feed made (and the strategy's folder when it is then empty),
  // every node, and the custom overlay.
  void ClearFeedData();
  // Starts the pre-handling of the nodes' codes: 0; -1 (nothing changed) without a node or when
  // no pre-handler could be made.
  int32_t RequestHistory();
  // The chart's forwarded messages (WM_VEXO_COLLECTOR_NOTICE, WM_VEXO_PREHANDLE_REPORT,
  // WM_COPYDATA, WM_VEXO_DOWNLOAD_STATUS, WM_VEXO_PUBLISH_DONE, WM_VEXO_SOCKET_ANSWER).
  int32_t OnFeedMessage(UINT msg, WPARAM wParam, LPARAM lParam);

  // The processor's callback (its publish thread): OnQuoteRecord of the feed given as context;
  // 1 for a null context or a feed that has gone.
  static int32_t OnSubQuote(void* context, uint32_t code, intptr_t record, int32_t last);
  // One published record: code = kind in the low 16 bits (0 tick, 1 minute, 2 daily) and the
  // update flags above. 0; -1 for a null record.
  int32_t OnQuoteRecord(uint32_t code, const void* record, int32_t last);
  // -1 unrelated, 1 an overlay's own code, 2 a related code of a custom overlay, 3 both.
  // Require: lock held.
  int32_t ClassifyCode(const std::string& key, const std::string& code);
  // Turns `pending` into custom points. Require: lock held.
  void ComputeCustomPoints();
  // Appends the stored points of the custom instrument's dates [first, last] to its node's
  // formula values; stored_date and stored_time become the last point's date and time (left
  // alone when no point is read). Files whose length is not a whole number of points load their
  // whole points and the rest is logged with the file's name.
  void LoadCustomPoints(const tagStockBaseIndex& custom, int32_t first, int32_t last, int32_t& storedDate,
                        int32_t& storedTime);

  // Runs visit(code_nodes) with the lock held (the chart's drawing walks the nodes this way).
  template <class Visit>
  void VisitNodes(Visit&& visit) {
    vexo::CriticalSectionLock hold(lock);
    visit(static_cast<const std::map<std::string, FeedCodeNode*>&>(code_nodes));
  }

  // --- Members, in order -------------------------------------------------------------------
  HWND hwnd = nullptr;
  std::map<std::string, FeedCodeNode*> code_nodes;  // owned
  int32_t begin_date = 0;
  int32_t end_date = 0;
  int32_t begin_time = 0;
  int32_t end_time = 0;
  int32_t frequency = 0;
  WCHAR name[kStrategyNameChars] = {};
  int32_t download_status = -1;
  int32_t processor_state = 0;
  int32_t download_watch = 0;
  vexoDataProcessor* processor = nullptr;   // owned
  tagCPlusSubscribeQuote* request = nullptr;  // owned
  int32_t done = 1;
  CreateCustomCode formula;
  char first_related_code[20] = {};
  tagStockBaseIndex custom_item{};
  vexoCustomManager custom_manager;
  int32_t related_count = 0;
  std::map<std::string, tagMARKETDATABase> last_ticks;
  std::map<std::string, tagMinuteDataBase> last_minutes;
  std::vector<tagRelateCodeInfo> pending;
  int32_t stored_date = 0;
  int32_t stored_time = 0;
  CRITICAL_SECTION lock;

 private:
  // The processor run once the pre-handler has reported every code ready.
  void StartProcessorRun();
  // Rewrites the copy's code list with the custom codes replaced by their related codes.
  void ExpandCustomCodes(tagCPlusSubscribeQuote& copy);
  // The socket answers of the processor's commands and the pushes.
  void OnProcessorAnswer(uint32_t command, LPARAM buffer);
  // Deletes the window's pre-handler (none without a window).
  void DropPreHandler();
  // "<home><user>\<name>" and "<home><user>\<name>\<key>"; empty when a component is empty or
  // not one safe path component.
  std::u16string FeedFolder() const;
  std::u16string NodeFolder(const std::string& key) const;

  // The related codes of each custom node's definition, by key (read when the node is added, so
  // the publish thread never reads the shared custom-code table). Guarded by `lock`.
  std::map<std::string, std::vector<std::string>> m_related;
  // Node folders the feed created (ClearFeedData deletes these only). Window thread.
  std::set<std::u16string> m_madeFolders;
};
