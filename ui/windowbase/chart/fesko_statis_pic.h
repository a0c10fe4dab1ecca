// vexoFeskoStatisPic: three statistic charts drawn off screen with chart panes and saved as BMP
// files: the agent money curve, the agent commission columns and the net worth chart with two
// series. Offered to outside callers; nothing in the terminal calls it.
//
// Ownership: the object owns its three panes; the data arrays stay the caller's and must live
// until the export that reads them. Threads: one thread at a time.
#pragma once

#include <cstdint>

#include "shared/export.h"

class vexoChartBase;

#pragma pack(push, 1)
struct statis_normal_data {
  int32_t date;  // YYYYMMDD
  int32_t value;
};
struct perf_networth_data {
  int32_t date;  // YYYYMMDD
  int32_t value1;
  int32_t value2;
};
#pragma pack(pop)
static_assert(sizeof(statis_normal_data) == 8);
static_assert(sizeof(perf_networth_data) == 12);

class VEXO_EXPORT vexoFeskoStatisPic {
 public:
  static constexpr int kPathChars = 260;

  // One picture: its data, size, pane and file name.
  struct Block {
    int32_t m_count = 0;
    const statis_normal_data* m_data = nullptr;        // money and commission
    const perf_networth_data* m_netData = nullptr;     // net worth
    int32_t m_height = 0;
    int32_t m_width = 0;
    vexoChartBase* m_pane = nullptr;                   // owned; null until its init
    char16_t m_fileName[kPathChars] = {};
  };

  vexoFeskoStatisPic();
  ~vexoFeskoStatisPic();
  vexoFeskoStatisPic(const vexoFeskoStatisPic&) = delete;
  vexoFeskoStatisPic& operator=(const vexoFeskoStatisPic&) = delete;

  // The folder the pictures go to; false (nothing kept) for a null or too long text.
  bool SetFilePath(const char16_t* folder);

  // Store the size and make the block's pane anew. A size whose plot (width less both 60-pixel
  // margins) or height is not positive is refused: false, and the block has no pane.
  bool InitAgentMoneyWnd(int32_t height, int32_t width);
  bool InitAgentCommiWnd(int32_t height, int32_t width);
  bool InitNetWorthWnd(int32_t height, int32_t width);

  // File name "<name>.bmp"; false (unchanged) when the name is not one path component or too long.
  bool SetAgentMoneyOutFileName(const char16_t* name);
  bool SetAgentCommiOutFileName(const char16_t* name);
  bool SetNetWorthOutFileName(const char16_t* name);

  void SetAgentMoneyShowData(int32_t count, const statis_normal_data* data);
  void SetAgentCommiShowData(int32_t count, const statis_normal_data* data);
  void SetNetWorthShowData(int32_t count, const perf_networth_data* data);

  // Fill the block's pane from its data; nothing without data or pane.
  void ResetAgentMoneyData();
  void ResetAgentCommiData();
  void ResetNetWorthData();

  // Reset, paint and save "<folder>/<file name>"; true when the file was written.
  bool ExportAgentMoneyBmpPicture();
  bool ExportAgentCommiBmpPicture();
  bool ExportNetWorthBmpPicture();

  void ReleaseAgentMoney();
  void ReleaseAgentCommi();
  void ReleaseNetWorth();

  char16_t m_filePath[kPathChars] = {};
  Block m_money;
  Block m_commission;
  Block m_netWorth;
};
