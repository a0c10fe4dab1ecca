#include "data/datacache/csv_reader.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/memoryfactory/vexo_log.h"
#include "platform/files/files.h"
#include "platform/kernel/kernel.h"
#include "platform/text/text.h"
#include "shared/record_io.h"

namespace {

// The first kCsvMaxBytes of the file, cut after its last line end when the file is longer.
bool read_text(LPCWSTR file, std::string& text) {
  HANDLE handle = CreateFileW(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  text.resize(vexo::kCsvMaxBytes + 1);
  DWORD got = 0;
  const BOOL ok = ReadFile(handle, text.data(), static_cast<DWORD>(text.size()), &got, nullptr);
  CloseHandle(handle);
  if (!ok) return false;
  text.resize(got);
  if (text.size() > static_cast<std::size_t>(vexo::kCsvMaxBytes)) {
    text.resize(vexo::kCsvMaxBytes);
    const std::size_t end = text.find_last_of("\r\n");
    text.resize(end == std::string::npos ? 0 : end);
    write_log(u"vexoReadCSVFile: %s is longer than %d bytes; the rest is not read", file,
              vexo::kCsvMaxBytes);
  }
  return true;
}

using Row = std::vector<std::string>;

// Splits UTF-8 text into rows of fields (rules in csv_reader.h); blank lines give no row.
std::vector<Row> split_rows(std::string_view text, std::size_t max_rows) {
  std::vector<Row> rows;
  std::size_t i = 0;
  while (i < text.size() && rows.size() < max_rows) {
    if (text[i] == '\r' || text[i] == '\n') {
      ++i;
      continue;
    }
    Row row;
    std::string field;
    bool row_done = false;
    while (!row_done) {
      if (i < text.size() && text[i] == '"') {
        ++i;
        while (i < text.size()) {
          if (text[i] == '"') {
            if (i + 1 < text.size() && text[i + 1] == '"') {
              field += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          field += text[i++];
        }
      }
      while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') field += text[i++];
      row.push_back(std::move(field));
      field.clear();
      if (i < text.size() && text[i] == ',') {
        ++i;
      } else {
        row_done = true;
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

int32_t vexoReadCSVFile(LPCWSTR file, tagCSVCommonData* out, int32_t max_rows) {
  if (file == nullptr || out == nullptr || max_rows <= 0) return 0;
  std::string text;
  if (!read_text(file, text)) return 0;
  std::string_view body(text);
  if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
  if (!vexo::utf8_to_u16(body)) {
    write_log(u"vexoReadCSVFile: %s is not UTF-8 text", file);
    return 0;
  }
  const std::vector<Row> rows = split_rows(body, static_cast<std::size_t>(max_rows));
  for (std::size_t r = 0; r < rows.size(); ++r) {
    tagCSVCommonData& row = out[r];
    std::memset(&row, 0, sizeof(row));
    for (std::size_t f = 0; f < rows[r].size() && f < static_cast<std::size_t>(vexo::kCsvFields); ++f) {
      const std::optional<std::u16string> wide = vexo::utf8_to_u16(rows[r][f]);
      const std::optional<std::string> gbk =
          wide ? vexo::u16_to_gbk(*wide, vexo::OnInvalid::replace) : std::nullopt;
      if (gbk) vexo::set_text_field(row.field[f], *gbk);
    }
  }
  return static_cast<int32_t>(rows.size());
}
