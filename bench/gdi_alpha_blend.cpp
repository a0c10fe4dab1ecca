// AlphaBlend of a 1920 x 1080 picture with per-pixel alpha over a window-sized surface, against
// pixman's OVER on the same two buffers (the ratio of the two times is the figure reported).
// Source pixels are premultiplied with alpha spread over 0..255, so the general blend runs, not
// only the opaque and transparent shortcuts.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/gdi/gdi.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

struct Surfaces {
  Surfaces() {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    src_bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&src), nullptr, 0);
    dst_bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&dst), nullptr, 0);
    src_dc = CreateCompatibleDC(nullptr);
    dst_dc = CreateCompatibleDC(nullptr);
    SelectObject(src_dc, src_bitmap);
    SelectObject(dst_dc, dst_bitmap);
    std::mt19937 random(7);
    for (int i = 0; i < kWidth * kHeight; ++i) {
      const uint32_t v = random();
      const uint32_t a = v >> 24;
      uint32_t p = a << 24;
      for (int c = 0; c < 3; ++c) p |= (((v >> (8 * c)) & 0xFF) * a / 255) << (8 * c);
      src[i] = p;
      dst[i] = 0xFF000000u | (random() & 0xFFFFFF);
    }
  }
  ~Surfaces() {
    DeleteDC(src_dc);
    DeleteDC(dst_dc);
    DeleteObject(src_bitmap);
    DeleteObject(dst_bitmap);
  }
  uint32_t* src = nullptr;
  uint32_t* dst = nullptr;
  HBITMAP src_bitmap;
  HBITMAP dst_bitmap;
  HDC src_dc;
  HDC dst_dc;
};

Surfaces& surfaces() {
  static Surfaces s;
  return s;
}

void BM_AlphaBlendPerPixel(benchmark::State& state) {
  Surfaces& s = surfaces();
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(state.range(0)), AC_SRC_ALPHA};
  for (auto _ : state) {
    AlphaBlend(s.dst_dc, 0, 0, kWidth, kHeight, s.src_dc, 0, 0, kWidth, kHeight, blend);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_AlphaBlendPerPixel)->Arg(255)->Arg(128)->Unit(benchmark::kMillisecond);

void BM_PixmanOver(benchmark::State& state) {
  Surfaces& s = surfaces();
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, s.src, kWidth * 4);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, s.dst, kWidth * 4);
  pixman_image_t* mask = nullptr;
  if (state.range(0) != 255) {
    const pixman_color_t alpha{0, 0, 0, static_cast<uint16_t>(state.range(0) * 257)};
    mask = pixman_image_create_solid_fill(&alpha);
  }
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::ClobberMemory();
  }
  if (mask) pixman_image_unref(mask);
  pixman_image_unref(src);
  pixman_image_unref(dst);
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_PixmanOver)->Arg(255)->Arg(128)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
