// The statistic pictures: BMP files read back with Python's struct (size, background, where the
// series lie), the labels the panes were given, and the sizes and names that are refused.
#include <string>

#include "testing/support.h"
#include "ui/windowbase/chart/chart_base.h"
#include "ui/windowbase/chart/fesko_statis_pic.h"
#include "ui/windowbase/modules/tests/windowbase_test_util.h"

namespace {

// Exports statistic pictures into a temporary folder and checks them from outside: a Python script
// parses the BMP bytes, and its printed line must equal one computed separately from the layout.
// The first test takes the money pane through folder, init, name, data and export, then reads the
// labels and range the pane kept. The second checks that refused input changes no name and writes
// no file, and that the same object can still export. The script reads rows bottom-up, padded to 4
// bytes, and swaps red and blue of the colour argument: bb7c49 is searched for as 497cbb.
const char* kReadBmp = R"(
import struct, sys
path, colour = sys.argv[1], int(sys.argv[2], 16)
data = open(path, 'rb').read()
assert data[:2] == b'BM'
offset, = struct.unpack_from('<I', data, 10)
width, height, planes, bits = struct.unpack_from('<iiHH', data, 18)
assert bits == 24
stride = (width * 3 + 3) & ~3
def pixel(x, y):
    b, g, r = data[offset + (height - 1 - y) * stride + 3 * x: offset + (height - 1 - y) * stride + 3 * x + 3]
    return (r << 16) | (g << 8) | b
want = ((colour & 0xFF) << 16) | (colour & 0xFF00) | (colour >> 16)
xs = [x for y in range(height) for x in range(width) if pixel(x, y) == want]
print(width, height, '%06x' % pixel(1, 1), min(xs), max(xs))
)";

// The columns the money line must span for 5 records laid out as 20: slots 595 / 21 wide.
std::string expected_money_picture() {
  // With s = 28.33 the first centre is 60 + 7.08 + 10.63 = 77.71 and the fifth lies 113.33
  // further, at 191.04. Cut to whole pixels, the expected line is "715 262 ffffff 77 191".
  return wb_test::python(R"(
s = 595 / 21
centre = lambda i: 60 + s / 4 + (s * 3 / 4) / 2 + i * s
print(715, 262, 'ffffff', int(centre(0)), int(centre(4)))
)");
}

TEST(FeskoStatisPic, MoneyPictureIsWrittenAsABmpOfTheGivenData) {
  vexo::testing::TempDir dir;
  vexoFeskoStatisPic pic;
  const std::u16string folder = wb_test::u16(dir.path());
  ASSERT_TRUE(pic.SetFilePath(folder.c_str()));
  EXPECT_FALSE(pic.ExportAgentMoneyBmpPicture()) << "no pane before its init";
  // The height comes first, so the file must be 715 wide and 262 high.
  ASSERT_TRUE(pic.InitAgentMoneyWnd(262, 715));
  ASSERT_TRUE(pic.SetAgentMoneyOutFileName(u"report"));
  const statis_normal_data data[5] = {{20150301, 100}, {20150302, 150}, {20150303, 200}, {20150304, 120}, {20150305, 180}};
  pic.SetAgentMoneyShowData(5, data);
  ASSERT_TRUE(pic.ExportAgentMoneyBmpPicture());
  vexo::testing::run({"/bin/cp", dir.path() + "/report.bmp", wb_test::picture_dir() + "/statis_money.bmp"});
  EXPECT_EQ(wb_test::python(kReadBmp, {dir.path() + "/report.bmp", "bb7c49"}), expected_money_picture());

  const vexoChartBase& pane = *pic.m_money.m_pane;
  ASSERT_EQ(pane.m_timeLabelCount, 2);
  EXPECT_EQ(std::u16string(pane.m_timeLabels[0].text), u"2015-03-01");
  EXPECT_EQ(pane.m_timeLabels[0].index, 1);
  EXPECT_EQ(std::u16string(pane.m_timeLabels[1].text), u"2015-03-05");
  EXPECT_EQ(pane.m_timeLabels[1].index, 5);
  // The data runs from 100 to 200; the axis leaves 20 free on both sides.
  EXPECT_DOUBLE_EQ(pane.m_minValue, 80);
  EXPECT_DOUBLE_EQ(pane.m_maxValue, 220);
  std::string labels;
  for (int j = 0; j < pane.m_priceLabelCount; ++j) labels += wb_test::utf8(pane.m_priceLabels[j].left) + " ";
  // Six labels from top to bottom, 140 / 5 = 28 apart: 220.00, 192.00, 164.00, 136.00, 108.00,
  // 80.00. The number of decimals follows the top value, not the label's own.
  EXPECT_EQ(labels, wb_test::python(R"(
top, bottom = 220.0, 80.0
def fmt(v, ref):
    sign = '-' if v < 0 else ''
    v = abs(v)
    if ref < 0.001: return sign + '%.04f' % v
    if ref < 0.1: return sign + '%.03f' % v
    if ref < 10000: return sign + '%.02f' % v
    if ref < 10000000: return sign + '%.02f万' % (v / 10000)
    return sign + '%.04f亿' % (v / 100000000)
print(''.join(fmt(top - j * (top - bottom) / 5, top) + ' ' for j in range(6)), end='')
)"));
}

TEST(FeskoStatisPic, RefusedSizesAndNamesWriteNothing) {
  vexo::testing::TempDir dir;
  vexoFeskoStatisPic pic;
  const std::u16string folder = wb_test::u16(dir.path());
  ASSERT_TRUE(pic.SetFilePath(folder.c_str()));
  const statis_normal_data data[1] = {{20150301, 0}};
  // Set before any init has succeeded; the export at the end of the test runs without setting it
  // again.
  pic.SetAgentCommiShowData(1, data);
  EXPECT_FALSE(pic.InitAgentCommiWnd(164, 120)) << "a plot 0 pixels wide";
  EXPECT_FALSE(pic.ExportAgentCommiBmpPicture());
  EXPECT_FALSE(pic.InitAgentCommiWnd(0, 715));
  for (const char16_t* name : {u"../escape", u"a/b", u"", u".."}) EXPECT_FALSE(pic.SetAgentCommiOutFileName(name));
  EXPECT_FALSE(pic.SetAgentCommiOutFileName(std::u16string(300, u'x').c_str()));
  EXPECT_FALSE(pic.SetFilePath(std::u16string(300, u'x').c_str()));
  // The default name must survive the refused ones.
  EXPECT_EQ(std::u16string(pic.m_commission.m_fileName), u"commi.bmp");
  EXPECT_EQ(wb_test::python("import os, sys\nprint(sorted(os.listdir(sys.argv[1])))", {dir.path()}), "[]\n");
  // Commission values all 0: the axis runs from 0 to 1.1e-05.
  ASSERT_TRUE(pic.InitAgentCommiWnd(164, 715));
  ASSERT_TRUE(pic.ExportAgentCommiBmpPicture());
  // Equal values still need an axis of nonzero height.
  EXPECT_DOUBLE_EQ(pic.m_commission.m_pane->m_maxValue, 1.1e-05);
  EXPECT_DOUBLE_EQ(pic.m_commission.m_pane->m_minValue, 0.0);
}

}  // namespace
