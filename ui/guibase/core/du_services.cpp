#include "ui/guibase/core/du_services.h"

#include <atomic>
#include <cstdarg>
#include <random>

#include "platform/kernel/kernel.h"
#include "platform/text/text.h"

int InitBitmapInfo32(BITMAPINFO* info, int w, int h) {
  if (info == nullptr || w <= 0 || h <= 0) return 0;
  info->bmiHeader = BITMAPINFOHEADER{};
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biWidth = w;
  info->bmiHeader.biHeight = -h;
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = 32;
  info->bmiHeader.biCompression = BI_RGB;
  return 1;
}

namespace {

std::atomic<int> g_debug_lines{0};
std::atomic<int> g_next_timer_id{DU_FIRST_TIMER_ID};

}  // namespace

void DebugPrint(const char16_t* format, ...) {
  if (format == nullptr) return;
  char16_t message[512];
  va_list args;
  va_start(args, format);
  vexo::vswprintf(message, 512, format, args);
  va_end(args);
  const std::u16string line = vexo::format(u"[%d]%s", g_debug_lines.fetch_add(1), message);
  OutputDebugStringW(line.c_str());
}

int AllocTimerId() { return g_next_timer_id.fetch_add(1); }

std::u16string MakeRandomName() {
  static constexpr char16_t kAlphabet[] =
      u"0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  thread_local std::mt19937_64 generator{std::random_device{}()};
  std::uniform_int_distribution<int> pick(0, 61);
  std::u16string name(100, u'0');
  for (char16_t& c : name) c = kAlphabet[pick(generator)];
  return name;
}
