// The quote detail panel's fields: for each kind of instrument a snapshot in the cache and a
// code-list record, shown with reason 1, and every element's text and style read from the skin.
#include <functional>
#include <map>
#include <random>
#include <sstream>

#include "terminal/panels/tests/chart_position_fixture.h"

namespace panels_test {
namespace {

// Checks the texts and styles the panel puts into its elements, in two ways. Hand-written table
// cases alter a code-list record and a zeroed snapshot, store both in the cache, show the
// instrument and compare the wanted elements. A random test passes records and snapshots straight
// to the panel and takes the wanted values from a Python script that reads the same bytes. Two
// smaller tests cover the last-price icon and the mapping from instrument type to layout. The
// cases of one test share one panel, so text left over from the case before shows up as a
// mismatch.
constexpr const char* R14 = "right_align_14_red_style";
constexpr const char* G14 = "right_align_14_green_style";
constexpr const char* T14 = "right_align_14_text_style";
constexpr const char* R22 = "right_align_22_red_style";
constexpr const char* G22 = "right_align_22_green_style";
constexpr const char* T22 = "right_align_22_text_style";

struct Want {
  std::u16string element;  // full element name
  std::string text;
  std::string style;  // "" leaves the style unchecked
};

struct FieldCase {
  const char* what;
  int market;
  const char* code;
  // Receives a zeroed snapshot and the record as install_codes() made it, so a case sets only what
  // differs: a snapshot field it leaves out is 0, and the record keeps its previous close from the
  // list.
  std::function<void(tagMARKETDATABase&, tagStockBaseIndex&)> set;
  std::vector<Want> want;
};

// A rising stock: previous close 10.00, last 11.00, depth on two bid levels and one ask level.
void rising_stock(tagMARKETDATABase& s, tagStockBaseIndex&) {
  // Prices are whole numbers scaled by the record's decimals: with 2 decimals 1100 shows as 11.00.
  // The change is 1100 - 1000 = +1.00, or +10.00%, and the amplitude is (1100 - 990) / 1000 =
  // 11.00%.
  s.pre_close = 1000;
  s.open = 1000;
  s.high = 1100;
  s.low = 990;
  s.last = 1100;
  // Volume is shown in hundreds, 250000 as 2500. The average price is amount over volume, 2650000
  // / 250000 = 10.60.
  s.volume = 250000;
  s.amount = 2650000;
  s.bid_price[0] = 1090;
  // Depth rounds up where the totals do not: 14850 is 148.5 hundreds and shows 149, and 150 shows
  // 2. The order difference comes from the raw sums, (14850 + 150 - 5000) / 100 = 100; adding the
  // rounded levels would give 101. The ratio is 10000 / 20000 = +50.00%.
  s.bid_volume[0] = 14850;
  s.bid_price[1] = 1080;
  s.bid_volume[1] = 150;
  s.ask_price[0] = 1100;
  s.ask_volume[0] = 5000;
  s.outer_volume = 120000;
  // 130050 is 1300.5 hundreds and must show 1300, so this total is cut, unlike the depth levels.
  s.inner_volume = 130050;
}

// Builds a full element name from a field key and a layout name: "last_price" and u"stock" give
// static_detail_part_last_price_num_stock. The key is widened one char at a time, which is right
// for ASCII keys only.
std::u16string d(const char* key, const char16_t* layout) {
  std::string k(key);
  return u"static_detail_part_" + std::u16string(k.begin(), k.end()) + u"_num_" + layout;
}

// The table is built once, on the first call, and returned by reference. Each row names a market
// and code that install_codes() has put in the code list; an unknown code would fail in
// instrument().
const std::vector<FieldCase>& cases() {
  static const std::vector<FieldCase> table = {
      {"rising stock", 0, "600000", rising_stock,
       {{d("last_price", u"stock"), "11.00", R22}, {d("mixed", u"stock"), "+1.00", R14},
        {d("range", u"stock"), "+10.00%", R14}, {d("pre_price", u"stock"), "10.00", ""},
        {d("open_price", u"stock"), "10.00", T14}, {d("high_price", u"stock"), "11.00", R14},
        {d("low_price", u"stock"), "9.90", G14}, {d("amplitude", u"stock"), "11.00%", ""},
        {d("fold", u"stock"), "10.60", R14}, {d("total", u"stock"), "2500", ""},
        {d("money", u"stock"), "265.00万", ""}, {d("increase_stop", u"stock"), "11.00", ""},
        {d("decrease_stop", u"stock"), "9.00", ""}, {d("foreign", u"stock"), "1200", ""},
        {d("disk", u"stock"), "1300", ""}, {u"static_bid_price_1_number_stock", "10.90", R14},
        {u"static_bid_price_1_amount_stock", "149", ""}, {u"static_bid_price_2_amount_stock", "2", ""},
        {u"static_ask_price_1_number_stock", "11.00", R14}, {u"static_ask_price_1_amount_stock", "50", ""},
        {u"static_ask_price_2_number_stock", "-", T14}, {u"static_ask_price_2_amount_stock", "-", ""},
        {u"static_entrust_ratio_num_stock", "+50.00%", R14}, {u"static_entrust_differ_num_stock", "100", R14},
        {u"static_position_data_wnd_name_stock", "PFYH", ""}, {u"static_position_data_wnd_spell_stock", "600000", ""}}},
      {"halted stock", 0, "600000",
       [](tagMARKETDATABase& s, tagStockBaseIndex& r) {
         rising_stock(s, r);
         // The prices and depth of the rising stock stay in the snapshot, so the dashes must come
         // from the status and not from missing data. The order difference is the exception: it
         // shows 0 in the neutral style.
         s.status = 1;
       },
       {{d("last_price", u"stock"), "-", T22}, {d("open_price", u"stock"), "-", T14}, {d("mixed", u"stock"), "-", T14},
        {d("high_price", u"stock"), "-", T14}, {d("range", u"stock"), "-", T14}, {d("low_price", u"stock"), "-", T14},
        {d("amplitude", u"stock"), "-", ""}, {d("foreign", u"stock"), "-", ""}, {d("disk", u"stock"), "-", ""},
        {u"static_entrust_ratio_num_stock", "-", T14}, {u"static_entrust_differ_num_stock", "0", T14}}},
      {"ST limits from the computed rule", 0, "600001", rising_stock,
       {{d("increase_stop", u"stock"), "10.50", ""}, {d("decrease_stop", u"stock"), "9.50", ""}}},
      {"limits are cut, not rounded", 0, "600000",
       [](tagMARKETDATABase& s, tagStockBaseIndex& r) {
         rising_stock(s, r);
         // The limits start from the record's previous close, not the snapshot's 1000: 1235 * 1.1
         // = 1358.5 shows 13.58 and 1235 * 0.9 = 1111.5 shows 11.11. Rounding would give 13.59 and
         // 11.12.
         r.pre_close = 1235;
       },
       {{d("increase_stop", u"stock"), "13.58", ""}, {d("decrease_stop", u"stock"), "11.11", ""}}},
      {"the code list's limits win over the computed ones", 0, "600000",
       [](tagMARKETDATABase& s, tagStockBaseIndex& r) {
         rising_stock(s, r);
         r.pre_close = 1235;
         // Each value is one step above what the computed rule gives for 1235 (1358 and 1111), so
         // the two sources can be told apart.
         r.up_limit = 1359;
         r.down_limit = 1112;
       },
       {{d("increase_stop", u"stock"), "13.59", ""}, {d("decrease_stop", u"stock"), "11.12", ""}}},
      {"bond depth in tens, rounded up", 0, "010107",
       [](tagMARKETDATABase& s, tagStockBaseIndex&) {
         s.pre_close = 10000;
         s.last = 10010;
         s.bid_price[0] = 10005;
         // 35 is 3.5 tens. The depth level rounds it up to 4, while the order difference, 35
         // against no asks, is cut to 3. The volume 1234 is cut to 123 in the same way.
         s.bid_volume[0] = 35;
         s.volume = 1234;
         s.outer_volume = 100;
       },
       {{u"static_bid_price_1_amount_stock", "4", ""}, {d("total", u"stock"), "123", ""},
        {d("foreign", u"stock"), "10", ""}, {u"static_entrust_differ_num_stock", "3", R14},
        {d("last_price", u"stock"), "10.010", R22}}},
      {"fund in SZ: net values divided by 100", 1, "150001",
       [](tagMARKETDATABase& s, tagStockBaseIndex&) {
         s.pre_close = 1200;
         s.last = 1210;
         // The net_value element reads pre_settle, and pre_net_value reads settle. Here 123400 /
         // 100 = 1234 shows as 1.234 with 3 decimals, red because it is above the previous close
         // 1200. A settle of 0 shows 0.000 in the neutral style.
         s.pre_settle = 123400;
         s.settle = 0;
       },
       {{d("net_value", u"fund"), "1.234", R14}, {d("pre_net_value", u"fund"), "0.000", T14},
        {d("last_price", u"fund"), "1.210", R22}}},
      {"fund in SH keeps its net value", 0, "510050",
       [](tagMARKETDATABase& s, tagStockBaseIndex&) {
         s.pre_close = 2500;
         s.last = 2400;
         // No division in this market: 2400 shows as 2.400. Both values are coloured against the
         // previous close 2500, so 2400 is green and 2600 is red.
         s.pre_settle = 2400;
         s.settle = 2600;
       },
       {{d("net_value", u"fund"), "2.400", G14}, {d("pre_net_value", u"fund"), "2.600", R14},
        {d("mixed", u"fund"), "-0.100", G14}, {d("range", u"fund"), "-4.00%", G14}}},
      {"index", 0, "000001",
       [](tagMARKETDATABase& s, tagStockBaseIndex&) {
         s.pre_close = 300000;
         s.last = 297000;
         s.high = 301000;
         s.low = 296000;
         // Hundreds come first and then the unit of ten thousand: 123456789 / 100 = 1234567.89,
         // shown as 123.46万. The amount is not divided by 100 and goes straight to units of a
         // hundred million, 987.65亿.
         s.volume = 123456789;
         s.amount = 98765432100;
       },
       {{d("last_price", u"exponent"), "2970.00", G22}, {d("total", u"exponent"), "123.46万", ""},
        {d("money", u"exponent"), "987.65亿", ""}, {d("amplitude", u"exponent"), "1.67%", ""},
        {d("high_price", u"exponent"), "3010.00", R14}, {d("range", u"exponent"), "-1.00%", G14}}},
      {"futures against the settlement reference", 2, "IF1506",
       [](tagMARKETDATABase& s, tagStockBaseIndex& r) {
         r.up_limit = 38500;
         r.down_limit = 31500;
         r.pre_open_interest = 1000;
         // Previous close and settlement lie on either side of the last price 35500, so the wrong
         // reference would turn the rise into a fall. Against 35000 the change is +50.0 and 500 /
         // 35000 = +1.43%.
         s.pre_close = 36000;
         s.pre_settle = 35000;
         s.open = 34900;
         s.high = 35600;
         s.low = 34800;
         s.last = 35500;
         s.bid_price[0] = 35490;
         // Equal to the settlement reference, which checks the neutral style on a price that is
         // present.
         s.ask_price[0] = 35000;
         s.bid_volume[0] = 12;
         s.ask_volume[0] = 3;
         s.volume = 5000;
         s.current_volume = 7;
         // The current volume takes its colour from side, not from a price: 1 gives green although
         // the last price is up.
         s.side = 1;
         // The open interest change is measured against the record's pre_open_interest: 1200 -
         // 1000 = 200.
         s.future.open_interest = 1200;
         s.outer_volume = 2400;
       },
       {{d("last_price", u"futures"), "3550.0", R22}, {d("open_price", u"futures"), "3490.0", G14},
        {d("high_price", u"futures"), "3560.0", R14}, {d("mixed", u"futures"), "+50.0", R14},
        {d("range", u"futures"), "+1.43%", R14}, {d("pre_price", u"futures"), "3500.0", ""},
        {d("increase_stop", u"futures"), "3850.0", ""}, {d("decrease_stop", u"futures"), "3150.0", ""},
        {d("total", u"futures"), "5000", ""}, {d("hand_now", u"futures"), "7", G14},
        {d("foreign", u"futures"), "2400", ""}, {d("position", u"futures"), "1200", ""},
        {d("position_diff", u"futures"), "200", ""}, {d("accounts", u"futures"), "-", ""},
        {u"static_amount_nuy_part_number_1_futures", "3549.0", R22},
        {u"static_amount_sell_part_number_1_futures", "3500.0", T22},
        {u"static_amount_buy_part_number_2_futures", "12", ""}, {u"static_amount_sell_part_number_2_futures", "3", ""}}},
      {"futures kind 10 shows no limits or open interest", 2, "TF1506",
       [](tagMARKETDATABase& s, tagStockBaseIndex& r) {
         // The limit and the open interest are filled in on purpose, so the dashes prove that the
         // kind hides them and not that the data is absent.
         r.up_limit = 101000;
         s.pre_settle = 99000;
         s.last = 99500;
         s.future.open_interest = 10;
       },
       {{d("increase_stop", u"futures"), "-", ""}, {d("decrease_stop", u"futures"), "-", ""},
        {d("position", u"futures"), "-", ""}, {d("position_diff", u"futures"), "-", ""}}},
      {"dorlamp: high against the code list, the rest against the settlement", 2, "DL1506",
       [](tagMARKETDATABase& s, tagStockBaseIndex& r) {
         // Three different references, 1200 in the record, 1000 as previous close and 1100 as
         // settlement, show which one each field uses. High and open are both 1150, yet high is
         // green against 1200 and open is red against 1100.
         r.pre_close = 1200;
         s.pre_close = 1000;
         s.pre_settle = 1100;
         s.open = 1150;
         s.high = 1150;
         s.low = 1050;
         s.last = 1100;
         s.bid_price[0] = 1090;
         s.ask_price[0] = 1120;
       },
       {{d("high_price", u"dorlamp"), "11.50", G14}, {d("open_price", u"dorlamp"), "11.50", R14},
        {d("low_price", u"dorlamp"), "10.50", G14}, {d("last_price", u"dorlamp"), "11.00", T22},
        {d("pre_price", u"dorlamp"), "10.00", G14}, {u"static_detail_part_last_price_1", "10.90", G22},
        {u"static_detail_part_last_price_2", "11.20", "left_align_22_red_style"}}},
      {"last price 0", 0, "600000",
       [](tagMARKETDATABase& s, tagStockBaseIndex&) { s.pre_close = 1000; },
       {{d("last_price", u"stock"), "0.00", T22}, {d("mixed", u"stock"), "0.00", T14},
        {d("range", u"stock"), "0.00%", T14}, {d("fold", u"stock"), "-", T14}}},
      {"previous close 0", 0, "600000",
       [](tagMARKETDATABase& s, tagStockBaseIndex&) { s.last = 1000; },
       {{d("range", u"stock"), "-", T14}, {d("amplitude", u"stock"), "0.00%", ""}}},
      {"volume 0: average is the reference price", 0, "600000",
       [](tagMARKETDATABase& s, tagStockBaseIndex&) {
         // With no volume there is nothing to divide by, so the average falls back to 10.00 and
         // not to the last price 10.10. In the case with last price 0 the same field shows a dash
         // instead.
         s.pre_close = 1000;
         s.last = 1010;
       },
       {{d("fold", u"stock"), "10.00", T14}, {u"static_entrust_ratio_num_stock", "-", ""}}},
  };
  return table;
}

class PositionFields : public PositionHome {};

// Runs the table through the cache and one panel, checking for each case that the group of its
// layout is visible and the other four are hidden.
TEST_F(PositionFields, EveryKindShowsItsFieldsInItsLayout) {
  const std::map<std::string, std::u16string> groups = {
      {"stock", u"layout_position_data_wnd_stock"},     {"fund", u"layout_position_data_wnd_fund"},
      {"exponent", u"layout_position_data_wnd_exponent"}, {"futures", u"layout_position_data_wnd_futures"},
      {"dorlamp", u"layout_position_data_wnd_dorlamp"}};
  for (const FieldCase& c : cases()) {
    SCOPED_TRACE(c.what);
    tagStockBaseIndex r = instrument(c.market, c.code);
    tagMARKETDATABase s{};
    c.set(s, r);
    // The record must go in before the snapshot, because replace() also calls SetMarketSnapShot
    // with no data for the whole market. show() comes last, since the panel reads what is stored
    // by then.
    replace(r);
    _dataQuote->SetMarketSnapShotByIndex(r.market(), r.list_index, s);
    show(r);
    const std::string layout = skin_fixture::utf8(panel_->m_szLayout);
    for (const auto& [name, group] : groups) EXPECT_EQ(visible(group), name == layout) << name;
    for (const Want& w : c.want) {
      EXPECT_EQ(text(w.element), w.text) << skin_fixture::utf8(w.element.c_str());
      if (!w.style.empty()) {
        EXPECT_EQ(style(w.element), w.style) << skin_fixture::utf8(w.element.c_str());
      }
    }
    // Puts the original code list back. Several cases edit the record of 600000, and the next one
    // would otherwise start from the edited previous close or limits.
    install_codes();
  }
}

TEST_F(PositionFields, LastPriceIconFollowsTheChangeAndHidesWhenHalted) {
  const tagStockBaseIndex r = instrument(0, "600000");
  const std::u16string icon_name = u"static_detail_part_last_price_icon_stock";
  const struct {
    int32_t last;
    // A halt hides the icon even though 1100 is a rise, and so does a last price of 0, which would
    // otherwise count as a fall from 1000.
    uint8_t status;
    const char* icon;  // null: hidden
  } rows[] = {{1100, 0, "chart_control_increase"}, {900, 0, "chart_control_lose"}, {1000, 0, "chart_control_equal"},
              {1100, 1, nullptr}, {0, 0, nullptr}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.last);
    tagMARKETDATABase s{};
    s.pre_close = 1000;
    s.last = row.last;
    s.status = row.status;
    _dataQuote->SetMarketSnapShotByIndex(0, r.list_index, s);
    show(r);
    EXPECT_EQ(visible(icon_name), row.icon != nullptr);
    if (row.icon) {
      EXPECT_EQ(icon(icon_name), row.icon);
    }
  }
}

// Several types share a layout name but not always an index: 5, 9 and 10 all use the futures
// elements, yet 10 has index 5 where the others have 4. For a type without a layout only the false
// result is checked, not the two outputs.
TEST_F(PositionFields, LayoutsOfEveryKind) {
  const struct {
    int32_t type;
    bool changes;
    int32_t index;
    std::u16string name;
  } rows[] = {{0, true, 0, u"stock"},   {1, true, 3, u"fund"},     {2, true, 0, u"stock"},
              {3, true, 1, u"exponent"}, {5, true, 4, u"futures"}, {9, true, 4, u"futures"},
              {10, true, 5, u"futures"}, {11, true, 6, u"dorlamp"}, {4, false, 0, u""},
              {12, false, 0, u""},       {200, false, 0, u""}};
  for (const auto& row : rows) {
    int32_t index = -7;
    std::u16string name;
    EXPECT_EQ(PositionLayoutOf(row.type, index, name), row.changes) << row.type;
    if (row.changes) {
      EXPECT_EQ(index, row.index) << row.type;
      EXPECT_EQ(name, row.name) << row.type;
    }
  }
}


// A few hundred random records and snapshots of every kind: the texts and styles a Python reader
// computes from their bytes are the ones the panel shows.
TEST_F(PositionFields, RandomSnapshotsAgreeWithAnIndependentReader) {
  // The fixed seed repeats the same cases with the same build. Another standard library may draw
  // other numbers, which does no harm because the expected values are computed from the bytes
  // drawn here.
  std::mt19937 rng(20150615);
  auto pick = [&](int64_t low, int64_t high) { return std::uniform_int_distribution<int64_t>(low, high)(rng); };
  // Turns about one value in six into 0, so that the branches for absent prices, volumes and
  // previous closes are reached often.
  auto sometimes_zero = [&](int64_t v) { return pick(0, 5) == 0 ? 0 : v; };
  // Type 4 is left out because PositionLayoutOf() gives it no layout, and the ASSERT_TRUE below
  // would end the test. With 200 cases over 11 kinds, each kind comes up at least 18 times.
  const uint8_t kinds[] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11};
  struct Shown {
    tagStockBaseIndex record;
    tagMARKETDATABase snapshot;
  };
  std::vector<Shown> shown;
  for (int n = 0; n < 200; ++n) {
    const uint8_t kind = kinds[n % std::size(kinds)];
    const uint8_t market = kind <= 3 ? static_cast<uint8_t>(pick(0, 1)) : 2;
    tagStockBaseIndex r = make(market, kind, "T" , pick(0, 3) == 0 ? "*ST TEST" : "TEST", 0,
                               static_cast<uint8_t>(pick(0, 3)));
    r.pre_close = static_cast<int32_t>(sometimes_zero(pick(100, 50000)));
    // Half of the records carry their own limits, up to 2 steps away from the plain ten percent,
    // so they can differ from the computed ones. For 1235 the upper limit is 1358 to 1360. The
    // other half has 0 and leaves the limits to the computed rule.
    r.up_limit = static_cast<int32_t>(pick(0, 1) ? r.pre_close * 11 / 10 + pick(0, 2) : 0);
    r.down_limit = static_cast<int32_t>(r.up_limit ? r.pre_close * 9 / 10 - pick(0, 2) : 0);
    r.multiplier = static_cast<int32_t>(pick(0, 2) == 0 ? 0 : pick(0, 1) ? 1 : 100);
    r.pre_open_interest = static_cast<int32_t>(pick(0, 100000));
    tagMARKETDATABase s{};
    // A record without a previous close still needs a price level, so one is drawn for it. Around
    // a base of 1000, near() gives 875 to 1125, or 0.
    const int64_t base = r.pre_close ? r.pre_close : pick(100, 50000);
    auto near = [&] { return static_cast<int32_t>(sometimes_zero(base + pick(-base / 8, base / 8))); };
    // Up to 3 steps away from the record's previous close, so a field that reads the wrong one of
    // the two usually shows another text or colour.
    s.pre_close = static_cast<int32_t>(sometimes_zero(base + pick(-3, 3)));
    s.open = near();
    s.high = near();
    s.low = near();
    s.last = near();
    for (int i = 0; i < 10; ++i) {
      s.bid_price[i] = near();
      s.ask_price[i] = near();
      s.bid_volume[i] = sometimes_zero(pick(1, 2000000));
      s.ask_volume[i] = sometimes_zero(pick(1, 2000000));
    }
    // The range goes beyond a signed 32-bit number, so a narrowing anywhere between the snapshot
    // and the text would show.
    s.volume = sometimes_zero(pick(1, 4000000000LL));
    s.amount = sometimes_zero(s.volume * pick(1, 60));
    s.pre_settle = near();
    s.settle = near();
    s.future.open_interest = static_cast<int32_t>(pick(0, 200000));
    s.side = static_cast<uint8_t>(pick(0, 3));
    s.status = static_cast<uint8_t>(pick(0, 9) == 0 ? pick(1, 2) : 0);
    s.inner_volume = pick(0, 3000000000LL);
    s.outer_volume = pick(0, 3000000000LL);
    s.current_volume = pick(0, 100000);
    shown.push_back({r, s});
  }
  std::ostringstream cases;
  // Writes the raw bytes of a struct, two digits each, high half first: 0x1f becomes "1f". The
  // Python script depends on the memory layout, so a changed field in either struct needs the same
  // change there.
  auto hex = [](const void* p, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
      const auto c = static_cast<const unsigned char*>(p)[i];
      out += digits[c >> 4];
      out += digits[c & 15];
    }
    return out;
  };
  for (const Shown& c : shown) cases << hex(&c.record, sizeof c.record) << ' ' << hex(&c.snapshot, sizeof c.snapshot) << '\n';
  const std::string file = dir_.file("cases.txt");
  vexo::testing::write_file(file, cases.str());
  const vexo::testing::RunResult peer = vexo::testing::run_python(
      vexo::testing::read_file(vexo::testing::source_dir() + "/terminal/panels/tests/position_fields_peer.py"), {file});
  ASSERT_EQ(peer.exit_code, 0) << peer.out;
  std::istringstream lines(peer.out);
  std::string line;
  size_t index = 0;
  bool applied = false;
  // The script prints one line per element, as name, tab, text, tab, style, and closes each case
  // with "--". Cases come back in the order written, so index alone ties a line to its record.
  while (std::getline(lines, line)) {
    ASSERT_LT(index, shown.size());
    if (line == "--") {
      ++index;
      applied = false;
      continue;
    }
    // The first line of a case loads it into the panel; the lines after it only compare. The
    // panel's methods are called directly because these random records are not in the code list.
    if (!applied) {
      const Shown& c = shown[index];
      *panel_->m_pStock = c.record;
      int32_t layout = 0;
      std::u16string name;
      ASSERT_TRUE(PositionLayoutOf(c.record.security_type(), layout, name));
      panel_->SetLayout(layout);
      // Cleared first so that a short name leaves no tail of a longer one, as "fund" after
      // "exponent" would. The copy adds no terminator and checks no length, so the name must be
      // shorter than the array.
      std::fill(std::begin(panel_->m_szLayout), std::end(panel_->m_szLayout), u'\0');
      std::copy(name.begin(), name.end(), panel_->m_szLayout);
      panel_->UpdateQuote(c.snapshot, 0, 0);
      applied = true;
    }
    // The first and the last tab split the line, which needs at least two of them.
    const size_t tab1 = line.find('\t'), tab2 = line.rfind('\t');
    const std::string element = line.substr(0, tab1), want_text = line.substr(tab1 + 1, tab2 - tab1 - 1),
                      want_style = line.substr(tab2 + 1);
    const std::u16string wide_element = wide(element);
    SCOPED_TRACE("case " + std::to_string(index) + " kind " + std::to_string(shown[index].record.security_type()));
    EXPECT_EQ(text(wide_element), want_text) << element;
    // "=" means that the script makes no statement about the style; an empty style would be
    // compared as it stands.
    if (want_style != "=") {
      EXPECT_EQ(style(wide_element), want_style) << element;
    }
  }
  // Catches output that stops early: without this check, missing cases would pass unnoticed.
  EXPECT_EQ(index, shown.size());
}

}  // namespace
}  // namespace panels_test
