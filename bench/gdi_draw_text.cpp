// A frame of 300 CJK labels drawn with DrawTextW into a 1920 x 1080 memory DC, as a quote list
// repaints: 12-pixel "微软雅黑", one line each, vertically centred in its cell.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

namespace {

std::vector<std::u16string> Labels() {
  const char16_t* names[] = {u"浦发银行", u"平安银行", u"贵州茅台", u"中国石油", u"招商银行", u"沪深300", u"螺纹钢主力", u"豆粕连续"};
  std::vector<std::u16string> labels;
  for (int i = 0; i < 300; ++i) {
    std::u16string label = names[i % 8];
    label += u" 6000";
    label += static_cast<char16_t>(u'0' + i % 10);
    label += u" 涨跌 ";
    label += static_cast<char16_t>(u'0' + (i * 7) % 10);
    label += u".";
    label += static_cast<char16_t>(u'0' + (i * 3) % 10);
    labels.push_back(label);
  }
  return labels;
}

void BM_DrawTextLabelsPerFrame(benchmark::State& state) {
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 1920, -1080, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, bitmap);
  HFONT font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"微软雅黑");
  SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 80, 80));
  const std::vector<std::u16string> labels = Labels();
  for (auto _ : state) {
    for (int i = 0; i < 300; ++i) {
      RECT cell{(i % 10) * 190, (i / 10) * 36, (i % 10) * 190 + 185, (i / 10) * 36 + 30};
      DrawTextW(dc, labels[i].c_str(), -1, &cell, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    }
  }
  state.SetItemsProcessed(state.iterations() * 300);
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
  DeleteDC(dc);
  DeleteObject(bitmap);
}
BENCHMARK(BM_DrawTextLabelsPerFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
