// The code-list writer of the main frame's answer handler (cache_loaders.h).
#include <cstring>

#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "terminal/shell/cache_loaders.h"
#include "terminal/shell/file_replace.h"
#include "terminal/shell/logon_answer.h"

using namespace vexo::shell;

// Rewrites one market's entry in codelist.cache from what the quote object holds, not from the
// answer's packed bytes. _logonAnswer must be set, as the entry carries its market version.
bool UpdateCodeListCache(std::string_view answer, bool increment) {
  const std::optional<CodeListAnswer> parsed = ParseCodeListAnswer(answer);
  if (!parsed || _dataQuote == nullptr || _logonAnswer == nullptr) {
    write_log(u"UpdateCodeListCache: the answer is refused");
    return false;
  }
  const int32_t market = parsed->market;
  // A full answer is loaded into the quote object first, because the records are read back from
  // there below; an increment skips this step.
  if (!increment &&
      _dataQuote->mallocCache(market, parsed->count, parsed->capacity, parsed->packed.data(),
                              parsed->packed.data() + parsed->packed.size()) != 1) {
    return false;
  }
  const std::u16string path = CacheFilePath(u"codelist.cache");
  // Reads at most 64 MiB. Without the old content the other markets' entries would be lost, so a
  // failed read ends here.
  const std::optional<std::string> bytes = ReadWholeFile(path, 64u << 20);
  if (!bytes) return false;
  CodeListFile file = ReadCodeListFile(*bytes);
  CodeListEntry entry;
  entry.request[0] = static_cast<uint8_t>(market);
  std::memcpy(entry.request.data() + 1, &_logonAnswer->market_version[market], 4);
  entry.header = parsed->header;
  entry.records.resize(static_cast<size_t>(_dataQuote->GetStockNumByIndex(market)));
  if (!entry.records.empty() && _dataQuote->GetStockCodeList(market, entry.records.data()) != 1) entry.records.clear();
  const int32_t count = static_cast<int32_t>(entry.records.size());
  // The header comes from the answer, so its count at byte 10 is set to the number of records
  // really stored, 0 if they could not be read.
  std::memcpy(entry.header.data() + 10, &count, 4);
  // An entry's position is its market number. For market 3 in a file of one entry, entries 1 to 3
  // are added and the last is then replaced.
  while (file.entries.size() <= static_cast<size_t>(market)) {
    CodeListEntry empty;
    empty.request[0] = static_cast<uint8_t>(file.entries.size());
    file.entries.push_back(empty);
  }
  file.entries[static_cast<size_t>(market)] = std::move(entry);
  const int32_t entries = static_cast<int32_t>(file.entries.size());
  // The count is two characters of text: 7 becomes '7' and NUL, 12 becomes '1' and '2'.
  file.count_text = entries < 10 ? std::array<char, 2>{static_cast<char>('0' + entries), '\0'}
                                  : std::array<char, 2>{static_cast<char>('0' + entries / 10), static_cast<char>('0' + entries % 10)};
  return ReplaceFile(path, WriteCodeListFile(file));
}
