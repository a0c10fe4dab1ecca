// The quote detail panel as the headless display paints it: for a rising stock, a falling index and
// a futures contract, PIL reads the PNG and finds the rise and fall colours of the skin where the
// last price, the bid and ask levels and the index list stand, and only there.
#include <cstdlib>

#include "terminal/panels/tests/chart_position_fixture.h"

namespace panels_test {
namespace {

// PIL probe: argv = png, then boxes "x0,y0,x1,y1,colour,want" (colour red/green, want 1 = present,
// 0 = absent). Prints "ok" or the first box that disagrees.
constexpr const char* kProbe = R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert('RGB')
colours = {'red': (255, 51, 51), 'green': (84, 178, 74)}
def near(p, c):
    return all(abs(a - b) <= 40 for a, b in zip(p, c))
for box in sys.argv[2:]:
    x0, y0, x1, y1, colour, want = box.split(',')
    found = any(near(im.getpixel((x, y)), colours[colour])
                for x in range(int(x0), int(x1)) for y in range(int(y0), int(y1)))
    if found != (want == '1'):
        print('box %s: %s %s' % (box, colour, 'missing' if want == '1' else 'present'))
        sys.exit(0)
print('ok')
)";

class PositionPixels : public PositionHome {
 protected:
  std::string probe(const std::string& name, const std::vector<std::string>& boxes) {
    const std::string png = dir_.file(name + ".png");
    EXPECT_TRUE(vexo::testing::save_window_png(view_, wide(png)));
    if (const char* keep = std::getenv("VEXO_KEEP_PNG")) {
      vexo::testing::save_window_png(view_, wide(std::string(keep) + "/" + name + ".png"));
    }
    std::vector<std::string> args = {png};
    args.insert(args.end(), boxes.begin(), boxes.end());
    const vexo::testing::RunResult r = vexo::testing::run_python(kProbe, args);
    return r.out.substr(0, r.out.find_last_not_of('\n') + 1);
  }
};

TEST_F(PositionPixels, RisingStockFallingIndexAndFuturesShowTheirColoursWhereTheyBelong) {
  const tagStockBaseIndex stock = instrument(0, "600000");
  tagMARKETDATABase s{};
  s.pre_close = 1000;
  s.open = 1000;
  s.high = 1100;
  s.low = 1000;
  s.last = 1100;
  s.volume = 250000;
  s.amount = 2700000;
  for (int i = 0; i < 5; ++i) {
    s.bid_price[i] = 1010 - i * 10;  // 10.10, 10.00, then below the reference 10.00
    s.bid_volume[i] = 1000;
    s.ask_price[i] = 1100 + i;
    s.ask_volume[i] = 500;
  }
  _dataQuote->SetMarketSnapShotByIndex(0, stock.list_index, s);
  show(stock);
  vexo::testing::run_until_idle();
  // Last price (red), the five asks (red), the falling bids 3 to 5 (green), nothing green on top.
  EXPECT_EQ(probe("stock", {"0,30,120,62,red,1", "0,0,260,62,green,0", "40,246,140,346,red,1",
                            "40,370,140,432,green,1",
                            "40,330,140,350,green,0"}),
            "ok");

  const tagStockBaseIndex index = instrument(0, "000001");
  tagMARKETDATABase i{};
  i.pre_close = 300000;
  i.last = 297000;
  i.high = 301000;
  i.low = 296000;
  _dataQuote->SetMarketSnapShotByIndex(0, index.list_index, i);
  show(index);
  tagMARKETDATABase line{};
  line.pre_close = 990000;
  line.last = 1010000;
  tick(instrument(1, "399001"), line);  // line 8 rises
  vexo::testing::run_until_idle();
  EXPECT_EQ(probe("index", {"0,30,120,62,green,1", "0,30,120,62,red,0", "96,390,256,720,red,1"}), "ok");

  const tagStockBaseIndex future = instrument(2, "IF1506");
  tagMARKETDATABase f{};
  f.pre_settle = 35000;
  f.last = 34000;
  f.bid_price[0] = 33990;
  f.ask_price[0] = 34000;
  _dataQuote->SetMarketSnapShotByIndex(2, future.list_index, f);
  show(future);
  vexo::testing::run_until_idle();
  EXPECT_EQ(probe("futures", {"0,30,120,62,green,1", "0,30,260,110,red,0"}), "ok");
}

}  // namespace
}  // namespace panels_test
