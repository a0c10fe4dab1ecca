// What the minute chart puts on the screen: a full SH day rendered headless to an 800 x 600 PNG,
// checked against the scale, lines and bars Python computes on its own from the day file.
#include <gtest/gtest.h>

#include "ui/windowbase/minute/tests/minute_fixture.h"

namespace minute_test {
namespace {

// Python: reads the day file, computes the price scale (reference, widest swing of price and
// average, half rows of 11 grid rows), maps every tenth slot of the price line and of the
// average line into the price pane (plot from x 60 to 740, y 30 to 400; polyline positions one
// pixel in) and the volume bars into the volume pane (y 400 + 0 to 600 - 14), then probes the PNG
// and prints one line per miss.
constexpr const char* kMinutePictureProbe = R"(
import struct, sys
from PIL import Image
data = open(sys.argv[1], 'rb').read()
img = Image.open(sys.argv[2]).convert('RGB')
n = len(data) // 227
field = lambda fmt, off: [struct.unpack_from(fmt, data, k * 227 + off)[0] for k in range(n)]
bars, avgs, vols = field('<i', 18), field('<i', 22), field('<q', 26)
ref = struct.unpack_from('<i', data, 70)[0]
hi = max(bars + [a // 10 for a in avgs]); lo = min(bars + [a // 10 for a in avgs])
spread = max(abs(hi - ref), abs(lo - ref), 6)
half = int(ref * (spread / ref + 0.001) + 0.5)
misses = []
for i in range(0, n, 10):
    if not near(img, x_of(i, n), y_of(bars[i], ref + half, ref - half, 30, 400), (0xE1, 0xE1, 0xE1)):
        misses.append('price %d' % i)
    if i > 10 and not near(img, x_of(i, n), y_of(avgs[i] / 10, ref + half, ref - half, 30, 400), (0xFF, 0xCC, 0x00)):
        misses.append('average %d' % i)
misses += volume_misses(img, vols, n) + grid_misses(img, n)
print(' '.join(misses))
)";


using MinutePicture = MinuteTest;

TEST_F(MinutePicture, FullDayMatchesTheScaleAndLinesComputedFromTheFile) {
  show(stock(0, 0));
  write_bars(today_file("SH600000"), sh_day(kToday, 253));
  chart_->GetMinuteData(chart_->m_pStock, kToday);
  vexo::testing::run_until_idle();
  const std::string png = wb_test::picture_dir() + "/minute_full_day.png";
  ASSERT_TRUE(vexo::testing::save_window_png(host_, wb_test::u16(png)));
  EXPECT_EQ(wb_test::python(with_pixel_helpers(kMinutePictureProbe), {today_file("SH600000"), png}), "\n");
}

}  // namespace
}  // namespace minute_test
