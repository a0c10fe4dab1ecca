// GDI objects and DCs: handles and their generations, selection and deletion, what GetObjectW
// reports for each kind of bitmap, stock objects, clip and viewport, DCs on window surfaces.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/gdi/draw.h"
#include "platform/gdi/font.h"
#include "platform/gdi/internal/surface_dc.h"
#include "platform/gdi/region.h"
#include "platform/gdi/tests/gdi_test_util.h"

namespace {

using gdi_test::px;
using gdi_test::Surface;

TEST(GdiObjects, DeletedHandleStaysInvalidAfterItsSlotIsReused) {
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
  ASSERT_NE(pen, nullptr);
  EXPECT_EQ(GetObjectType(pen), OBJ_PEN);
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_EQ(GetObjectType(pen), 0u);
  EXPECT_FALSE(DeleteObject(pen));
  std::vector<HBRUSH> brushes;
  for (int i = 0; i < 64; ++i) brushes.push_back(CreateSolidBrush(RGB(i, 0, 0)));
  for (HBRUSH b : brushes) {
    EXPECT_NE(static_cast<void*>(b), static_cast<void*>(pen));
    EXPECT_EQ(GetObjectType(b), OBJ_BRUSH);
  }
  EXPECT_EQ(GetObjectType(pen), 0u) << "a new object in the old slot is not reached by the old handle";
  for (HBRUSH b : brushes) EXPECT_TRUE(DeleteObject(b));
  EXPECT_EQ(GetObjectType(nullptr), 0u);
  EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(0x12345)), 0u);
}

TEST(GdiObjects, SelectedObjectsAreNotDeletedUntilSelectedOut) {
  HDC dc = CreateCompatibleDC(nullptr);
  HPEN pen = CreatePen(PS_DASH, 1, RGB(9, 9, 9));
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 4);
  HGDIOBJ old_pen = SelectObject(dc, pen);
  HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
  EXPECT_EQ(old_pen, GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), bitmap);
  EXPECT_FALSE(DeleteObject(pen));
  EXPECT_FALSE(DeleteObject(bitmap));

  HDC other = CreateCompatibleDC(nullptr);
  EXPECT_EQ(SelectObject(other, bitmap), nullptr) << "a bitmap is selected into one DC at a time";
  EXPECT_EQ(SelectObject(other, pen), GetStockObject(BLACK_PEN)) << "a pen may be in several";
  SelectObject(other, GetStockObject(BLACK_PEN));
  EXPECT_TRUE(DeleteDC(other));

  EXPECT_EQ(SelectObject(dc, old_pen), pen);
  EXPECT_EQ(SelectObject(dc, old_bitmap), bitmap);
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_FALSE(DeleteDC(dc));
}

TEST(GdiObjects, DeletingADcLetsGoOfItsSelections) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 4);
  HBRUSH brush = CreateSolidBrush(RGB(1, 1, 1));
  SelectObject(dc, bitmap);
  SelectObject(dc, brush);
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_TRUE(DeleteObject(brush));
}

TEST(GdiObjects, StockObjectsSurviveDeleteObject) {
  const struct {
    int index;
    DWORD type;
  } cases[] = {{WHITE_BRUSH, OBJ_BRUSH}, {BLACK_BRUSH, OBJ_BRUSH}, {NULL_BRUSH, OBJ_BRUSH}, {BLACK_PEN, OBJ_PEN},
               {NULL_PEN, OBJ_PEN},      {SYSTEM_FONT, OBJ_FONT},  {DEFAULT_GUI_FONT, OBJ_FONT}};
  for (const auto& c : cases) {
    HGDIOBJ o = GetStockObject(c.index);
    EXPECT_EQ(GetObjectType(o), c.type) << c.index;
    EXPECT_TRUE(DeleteObject(o));
    EXPECT_EQ(GetObjectType(o), c.type) << "stock " << c.index << " still there";
  }
  EXPECT_EQ(GetStockObject(9), nullptr);
  LOGBRUSH lb{};
  ASSERT_EQ(GetObjectW(GetStockObject(NULL_BRUSH), sizeof lb, &lb), static_cast<int>(sizeof lb));
  EXPECT_EQ(lb.lbStyle, BS_NULL);
  LOGFONTW lf{};
  ASSERT_EQ(GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf), static_cast<int>(sizeof lf));
  EXPECT_EQ(lf.lfHeight, -12);
}

TEST(GdiObjects, GetObjectReportsTheTrueFormatOfEveryBitmap) {
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 5, 3, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits24 = nullptr;
  HBITMAP bottom_up = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits24, nullptr, 0);
  info.bmiHeader.biHeight = -3;
  info.bmiHeader.biBitCount = 32;
  void* bits32 = nullptr;
  HBITMAP top_down = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits32, nullptr, 0);
  HBITMAP compatible = CreateCompatibleBitmap(nullptr, 7, 2);
  const uint8_t mono_bits[4] = {0xF0, 0, 0x0F, 0};
  HBITMAP mono = CreateBitmap(9, 2, 1, 1, mono_bits);

  const struct {
    HBITMAP bitmap;
    LONG width, height, row_bytes, bih_height;
    WORD bpp;
  } cases[] = {
      {bottom_up, 5, 3, 16, 3, 24},
      {top_down, 5, 3, 20, -3, 32},
      {compatible, 7, 2, 28, -2, 32},
      {mono, 9, 2, 2, -2, 1},
  };
  for (const auto& c : cases) {
    DIBSECTION ds{};
    EXPECT_EQ(GetObjectW(c.bitmap, 0, nullptr), static_cast<int>(sizeof(DIBSECTION)));
    ASSERT_EQ(GetObjectW(c.bitmap, sizeof ds, &ds), static_cast<int>(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmWidth, c.width);
    EXPECT_EQ(ds.dsBm.bmHeight, c.height);
    EXPECT_EQ(ds.dsBm.bmWidthBytes, c.row_bytes);
    EXPECT_EQ(ds.dsBm.bmBitsPixel, c.bpp);
    EXPECT_NE(ds.dsBm.bmBits, nullptr);
    EXPECT_EQ(ds.dsBmih.biHeight, c.bih_height);
    BITMAP bm{};
    EXPECT_EQ(GetObjectW(c.bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(GetObjectW(c.bitmap, sizeof bm - 1, &bm), 0) << "a buffer too small for the record";
  }
  DIBSECTION ds{};
  GetObjectW(top_down, sizeof ds, &ds);
  EXPECT_EQ(ds.dsBm.bmBits, bits32);
  // What a text routine reads of a DC's current bitmap: its real size, depth and pixels.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, compatible);
  BITMAP current{};
  ASSERT_EQ(GetObjectW(GetCurrentObject(dc, OBJ_BITMAP), sizeof current, &current), static_cast<int>(sizeof current));
  EXPECT_EQ(current.bmWidth, 7);
  EXPECT_EQ(current.bmBitsPixel, 32);
  EXPECT_NE(current.bmBits, nullptr);
  SelectObject(dc, old);
  DeleteDC(dc);
  GetObjectW(mono, sizeof ds, &ds);
  EXPECT_EQ(static_cast<uint8_t*>(ds.dsBm.bmBits)[2], 0x0F) << "CreateBitmap copies rows of 2-byte units";
  for (const auto& c : cases) EXPECT_TRUE(DeleteObject(c.bitmap));
}

TEST(GdiObjects, BitmapSizesAndFormatsOutsideTheLimitsAreRefused) {
  EXPECT_EQ(CreateCompatibleBitmap(nullptr, 0, 5), nullptr);
  EXPECT_EQ(CreateCompatibleBitmap(nullptr, 5, -1), nullptr);
  EXPECT_EQ(CreateCompatibleBitmap(nullptr, 16385, 1), nullptr);
  EXPECT_EQ(CreateCompatibleBitmap(nullptr, 16384, 16384), nullptr) << "1 GiB of pixels";
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, 4, 1, 16, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = reinterpret_cast<void*>(1);
  EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(bits, nullptr);
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biHeight = INT32_MIN;
  EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(CreateBitmap(4, 4, 1, 8, nullptr), nullptr);
}

TEST(GdiDc, ViewportAndClipRegionLimitFills) {
  Surface s(20, 20);
  SetViewportOrgEx(s.dc(), 5, 5, nullptr);
  HRGN clip = CreateRectRgn(2, 3, 12, 8);  // device coordinates
  EXPECT_EQ(SelectClipRgn(s.dc(), clip), SIMPLEREGION);
  DeleteObject(clip);  // the DC keeps its own copy
  RECT box;
  EXPECT_EQ(GetClipBox(s.dc(), &box), SIMPLEREGION);
  EXPECT_EQ(box.left, -3);
  EXPECT_EQ(box.top, -2);
  EXPECT_EQ(box.right, 7);
  EXPECT_EQ(box.bottom, 3);
  HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
  RECT all{-100, -100, 100, 100};
  FillRect(s.dc(), &all, brush);
  EXPECT_EQ(s.count(px(RGB(255, 0, 0))), 10 * 5);
  EXPECT_EQ(s.at(2, 3), px(RGB(255, 0, 0)));
  EXPECT_EQ(s.at(11, 7), px(RGB(255, 0, 0)));
  EXPECT_EQ(s.at(12, 7), 0u);
  EXPECT_EQ(SelectClipRgn(s.dc(), nullptr), SIMPLEREGION);
  EXPECT_EQ(GetClipBox(s.dc(), &box), SIMPLEREGION);
  EXPECT_EQ(box.left, -5);
  EXPECT_EQ(box.right, 15);
  DeleteObject(brush);
}

TEST(GdiDc, AttributesKeepTheirPreviousValues) {
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(SetTextColor(dc, RGB(1, 2, 3)), RGB(0, 0, 0));
  EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
  EXPECT_EQ(SetBkColor(dc, RGB(4, 5, 6)), RGB(255, 255, 255));
  EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
  EXPECT_EQ(SetBkMode(dc, 7), 0);
  EXPECT_EQ(SetROP2(dc, R2_NOTXORPEN), R2_COPYPEN);
  EXPECT_EQ(GetROP2(dc), R2_NOTXORPEN);
  EXPECT_EQ(SetPolyFillMode(dc, WINDING), ALTERNATE);
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
  EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(51, 153, 255));
  EXPECT_EQ(GetSysColor(COLOR_GRAYTEXT), RGB(109, 109, 109));
  DeleteDC(dc);
  EXPECT_EQ(SetTextColor(dc, 0), CLR_INVALID);
}

TEST(GdiDc, SurfaceDcDrawsOnlyIntoItsVisiblePartAndOutlivesTheSurfaceHandle) {
  HBITMAP surface = CreateCompatibleBitmap(nullptr, 20, 10);
  BITMAP bm{};
  GetObjectW(surface, sizeof bm, &bm);
  auto* bits = static_cast<uint32_t*>(bm.bmBits);
  HRGN visible = CreateRectRgn(5, 2, 15, 10);  // surface coordinates
  HDC dc = vexo::gdi::create_surface_dc(surface, POINT{3, 2}, visible);
  DeleteObject(visible);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetObjectType(dc), OBJ_DC);
  HDC memory = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), GetCurrentObject(memory, OBJ_BITMAP)) << "the default 1 x 1 bitmap";
  DeleteDC(memory);
  EXPECT_EQ(SelectObject(dc, CreateCompatibleBitmap(nullptr, 2, 2)), nullptr) << "only memory DCs take bitmaps";
  RECT box;
  GetClipBox(dc, &box);
  EXPECT_EQ(box.left, 2);
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.right, 12);
  EXPECT_EQ(box.bottom, 8);
  HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
  RECT all{-50, -50, 50, 50};
  FillRect(dc, &all, brush);
  int filled = 0;
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 20; ++x) {
      const bool inside = x >= 5 && x < 15 && y >= 2;
      filled += bits[y * 20 + x] == px(RGB(0, 0, 255));
      EXPECT_EQ(bits[y * 20 + x] != 0, inside) << x << "," << y;
    }
  }
  EXPECT_EQ(filled, 80);

  HRGN strip = CreateRectRgn(0, 0, 20, 1);
  EXPECT_TRUE(vexo::gdi::set_surface_dc_area(dc, POINT{0, 0}, strip));
  DeleteObject(strip);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  EXPECT_TRUE(DeleteObject(surface)) << "the window layer may drop the surface while a DC is out";
  FillRect(dc, &all, red);
  EXPECT_EQ(GetObjectType(surface), 0u);
  EXPECT_TRUE(DeleteDC(dc));
  DeleteObject(brush);
  DeleteObject(red);
}

TEST(GdiObjects, ObjectsMadeAndDeletedOnManyThreads) {
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&failures, t] {
      Surface s(16, 16);
      for (int i = 0; i < 200; ++i) {
        HBRUSH b = CreateSolidBrush(RGB(t, i & 0xFF, 0));
        HGDIOBJ old = SelectObject(s.dc(), b);
        RECT r{0, 0, 16, 16};
        FillRect(s.dc(), &r, b);
        if (s.at(5, 5) != px(RGB(t, i & 0xFF, 0))) ++failures;
        SelectObject(s.dc(), old);
        if (!DeleteObject(b)) ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
