// Minute items and packed daily bars: round trips for every market section and security
// type, the format's edge cases, and short or malformed bodies.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "link/zipunit/zip_bars.h"
#include "link/zipunit/zip_field.h"

namespace {

// Passed to unzip_minutedata as its date and stored by random_bar as trade_date; the round trip
// compares whole records byte for byte, so both must use the same number.
constexpr int kDate = 20240315;

// Mixes magnitudes so that encodings of different lengths occur: a quarter of the draws span the
// full 32-bit range, a quarter are 0, and half lie between -10000 and 9999. The cast comes before
// the subtraction so that the small values can be negative.
int32_t value(std::mt19937& rng) {
  switch (rng() % 4) {
    case 0: return static_cast<int32_t>(rng());
    case 1: return 0;
    default: return static_cast<int32_t>(rng() % 20000) - 10000;
  }
}

// A third of the draws use all 64 bits and may be negative; the others stay between 0 and 999999.
// Widening to uint64_t before the shift keeps the upper half.
int64_t total(std::mt19937& rng) {
  return rng() % 3 == 0 ? static_cast<int64_t>((uint64_t{rng()} << 32) | rng()) : rng() % 1000000;
}

// The length runs from 0 to width inclusive, so a field can be empty or completely full with no
// terminating zero. The unused tail stays zero, which the byte comparison relies on.
void text(std::mt19937& rng, char* field, size_t width) {
  std::memset(field, 0, width);
  const size_t n = rng() % (width + 1);
  for (size_t i = 0; i < n; ++i) field[i] = static_cast<char>('a' + rng() % 26);
}

// A bar holding what `market` and `security_type` carry; `date` and day kind as decoded.
tagMinuteDataBase random_bar(std::mt19937& rng, int market, int security_type) {
  tagMinuteDataBase b;
  // Fields that this market or type does not carry stay 0 and so match the zeroed record the round
  // trip decodes into.
  std::memset(&b, 0, sizeof b);
  // The day kind a decoded bar must show when its item carries none; markets 6 to 9 replace it
  // below with 1, 2 or 3.
  b.day_kind = 2;
  b.time = value(rng);
  b.status = static_cast<uint8_t>(rng());
  b.ref_price = value(rng);
  b.open = value(rng);
  b.high = value(rng);
  b.low = value(rng);
  b.close = value(rng);
  // Items of type 3 do not carry the average, so a random value here could never come back.
  if (security_type != 3) b.average = value(rng);
  b.volume = total(rng);
  b.amount = total(rng);
  b.total_volume = total(rng);
  b.total_amount = total(rng);
  b.trade_date = kDate;
  if (market >= 2 && market <= 12) {
    b.pre_settle = value(rng);
    b.settle = value(rng);
    b.third_figure = value(rng);
  }
  if (market >= 2 && market <= 6) {
    b.future.open_interest = value(rng);
    b.future.flags[0] = static_cast<uint8_t>(rng() % 3);
    b.future.flags[1] = static_cast<uint8_t>(rng());
    b.future.flags[2] = static_cast<uint8_t>(rng());
    if (b.future.flags[0] != 0) {
      text(rng, b.future.text1, sizeof b.future.text1);
      text(rng, b.future.text2, sizeof b.future.text2);
      // Depends on text2 being filled just before: a value beside an empty text2 would not survive
      // the round trip.
      if (b.future.text2[0] != 0) b.future.text2_value = value(rng);
    }
    if (market == 6) b.day_kind = static_cast<uint8_t>(1 + rng() % 3);
  } else if (market >= 7 && market <= 9) {
    b.day_kind = static_cast<uint8_t>(1 + rng() % 3);
  } else if (market >= 10 && market <= 12) {
    b.option.figure = value(rng);  // travels as a 32-bit number
    b.option.open_interest = value(rng);
    text(rng, reinterpret_cast<char*>(b.option.raw), sizeof b.option.raw);
  }
  return b;
}

// Encodes one bar into a worst-case buffer and trims it to the length reported. An item with
// content must be longer than the 4 bytes of an empty item; a failed encoding is reported and
// yields an empty string, so no negative length reaches resize.
std::string encode_minute(int market, int position, int type, int index, const tagMinuteDataBase& bar) {
  std::string out(ZIP_MINUTE_ITEM_MAX, '\0');
  const int n = zip_minutedata(market, position, type, index, &bar, out.data());
  EXPECT_GT(n, 4);
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

TEST(MinuteBars, RoundTripEveryMarketAndSecurityType) {
  std::mt19937 rng(21);
  for (int market = 0; market < 30; ++market) {
    for (int type = 0; type <= 12; ++type) {
      // A day of items in one body, walked by the bytes each one consumed.
      std::vector<tagMinuteDataBase> bars;
      std::string body;
      for (int minute = 0; minute < 20; ++minute) {
        bars.push_back(random_bar(rng, market, type));
        // The position is 100 ahead of the index, so a decoder that returned the position in place
        // of the index would fail the check below.
        body += encode_minute(market, 100 + minute, type, minute, bars.back());
      }
      size_t offset = 0;
      for (int minute = 0; minute < 20; ++minute) {
        SCOPED_TRACE(testing::Message() << "market " << market << " type " << type << " minute " << minute);
        tagMinuteDataBase back;
        std::memset(&back, 0, sizeof back);
        int index = -1;
        // The limit is the end of the whole body, not of this item, so the decoder has to find
        // each item's end by itself.
        const int used = unzip_minutedata(market, type, &back, kDate, &index, body.data() + offset,
                                          body.data() + body.size());
        // Stops the test on a refusal, because adding a negative result to the unsigned offset
        // would ruin the rest of the walk.
        ASSERT_GT(used, 4);
        offset += static_cast<size_t>(used);
        EXPECT_EQ(index, minute);
        EXPECT_EQ(std::memcmp(&back, &bars[static_cast<size_t>(minute)], sizeof back), 0);
      }
      EXPECT_EQ(offset, body.size());
    }
  }
}

TEST(MinuteBars, FormatEdgeCases) {
  std::mt19937 rng(22);
  // An index bar carries no average: the bar keeps the one it had.
  tagMinuteDataBase bar = random_bar(rng, 0, 3);
  const std::string index_item = encode_minute(0, 1, 3, 7, bar);
  tagMinuteDataBase back;
  std::memset(&back, 0, sizeof back);
  back.average = 777;
  int index = 0;
  ASSERT_EQ(unzip_minutedata(0, 3, &back, kDate, &index, index_item.data(), index_item.data() + index_item.size()),
            static_cast<int>(index_item.size()));
  EXPECT_EQ(+back.average, 777);
  EXPECT_EQ(index, 7);

  // Market 6 ends with the day kind, market 5 does not.
  tagMinuteDataBase f = random_bar(rng, 5, 5);
  // The same bar is encoded for both markets, so its random contents cannot explain the difference
  // of one byte.
  EXPECT_EQ(encode_minute(6, 1, 5, 0, f).size(), encode_minute(5, 1, 5, 0, f).size() + 1);

  // The empty item: 4 bytes, nothing changes.
  char empty[4];
  ASSERT_EQ(zip_empty_minutedata(4, 17, empty), 4);
  back.close = 55;
  // A marker no valid item here would give; it must survive the empty item and both refusals
  // below.
  index = -9;
  EXPECT_EQ(unzip_minutedata(4, 5, &back, kDate, &index, empty, empty + 4), 4);
  EXPECT_EQ(+back.close, 55);
  EXPECT_EQ(index, -9);

  // A market outside the slots, and an item cut short: refused, bar untouched.
  const std::string item = encode_minute(2, 1, 5, 3, f);
  tagMinuteDataBase keep = back;
  // The item is complete, so the market number alone causes this refusal; 29 is the highest market
  // the round trip accepts.
  EXPECT_EQ(unzip_minutedata(30, 5, &back, kDate, &index, item.data(), item.data() + item.size()), ZIP_E_MARKET);
  EXPECT_EQ(unzip_minutedata(2, 5, &back, kDate, &index, item.data(), item.data() + item.size() - 1), ZIP_E_SHORT);
  EXPECT_EQ(std::memcmp(&back, &keep, sizeof back), 0);
  EXPECT_EQ(index, -9);
}

tagHistoryData random_day(std::mt19937& rng, int type) {
  tagHistoryData d;
  std::memset(&d, 0, sizeof d);
  // Gives numbers from 19900101 to 20300100, many of them not calendar dates; the date only has to
  // survive as a number.
  d.date = 19900101 + rng() % 400000;
  d.status = static_cast<uint8_t>(rng());
  d.close = value(rng);
  d.open = value(rng);
  d.high = value(rng);
  d.low = value(rng);
  d.pre_close = value(rng);
  d.further_price = value(rng);
  // Types 1 and 5 to 8 carry the settlement pair; for other types it must stay 0 to match the
  // decoded bar.
  if (type == 1 || (type >= 5 && type <= 8)) {
    d.pre_settle = value(rng);
    d.settle = value(rng);
  }
  if (type >= 5 && type <= 8) {
    d.pre_open_interest = value(rng);
    d.future.open_interest = value(rng);
    d.future.flags[0] = static_cast<uint8_t>(rng() % 2);
    d.future.flags[1] = static_cast<uint8_t>(rng());
    if (d.future.flags[0] != 0) {
      text(rng, d.future.text1, sizeof d.future.text1);
      text(rng, d.future.text2, sizeof d.future.text2);
      if (d.future.text2[0] != 0) d.future.text2_value = value(rng);
    }
  }
  d.amount = total(rng);
  d.volume = total(rng);
  d.total3 = total(rng);
  d.total4 = total(rng);
  d.total5 = total(rng);
  return d;
}

std::string encode_days(int type, const std::vector<tagHistoryData>& days) {
  // Reserves the largest size for each record, then cuts the string to the bytes written.
  std::string out(days.size() * ZIP_HISDATA_RECORD_MAX + 1, '\0');
  out.resize(static_cast<size_t>(zip_hisdata(type, days.data(), static_cast<int>(days.size()), out.data())));
  return out;
}

TEST(DailyBars, RoundTripEverySecurityType) {
  std::mt19937 rng(23);
  for (int type = 0; type <= 12; ++type) {
    SCOPED_TRACE(type);
    std::vector<tagHistoryData> days;
    for (int i = 0; i < 200; ++i) days.push_back(random_day(rng, type));
    const std::string packed = encode_days(type, days);
    std::vector<tagHistoryData> back(days.size());
    int consumed = -1;
    ASSERT_EQ(unzip_hisdata(type, back.data(), static_cast<int>(back.size()), packed.data(),
                            packed.data() + packed.size(), &consumed),
              static_cast<int>(days.size()));
    EXPECT_EQ(consumed, static_cast<int>(packed.size()));
    EXPECT_EQ(std::memcmp(back.data(), days.data(), days.size() * sizeof(tagHistoryData)), 0);
  }
}

TEST(DailyBars, FundValuesAndShortBodies) {
  // A fund's bar: date, close 100, five differences 0, then 33 = 50 and 29 = 33 + 5.
  std::string fund;
  unsigned char b[ZIP_NUMBER_MAX];
  for (long long v : {20240102LL, 100LL, 0LL, 0LL, 0LL, 0LL, 0LL, 50LL, 5LL, 0LL, 0LL}) {
    fund.append(reinterpret_cast<const char*>(b), static_cast<size_t>(zip_int2buffer(v, b)));
  }
  // The explicit length is needed because the literal contains zero bytes; without it the string
  // would end after the 7.
  fund += std::string("\x07\x00\x00\x00", 4);  // status 7, three totals 0
  tagHistoryData day;
  ASSERT_EQ(unzip_hisdata(1, &day, 1, fund.data(), fund.data() + fund.size(), nullptr), 1);
  EXPECT_EQ(+day.settle, 50);
  EXPECT_EQ(+day.pre_settle, 55);
  EXPECT_EQ(+day.status, 7);
  EXPECT_EQ(+day.date, 20240102u);
  // A bond (type 2) carries neither the fund's nor the futures' fields: 50 and 5 are read as
  // its amount and volume.
  EXPECT_EQ(unzip_hisdata(2, &day, 1, fund.data(), fund.data() + fund.size(), nullptr), 1);
  // The record still held 50 from the decode as type 1, so 0 here shows that the decoder clears
  // old contents.
  EXPECT_EQ(+day.settle, 0);
  EXPECT_EQ(+day.amount, 50);
  EXPECT_EQ(+day.volume, 5);

  // Count 0 writes nothing and returns 0.
  tagHistoryData untouched;
  // A non-zero fill exposes any write, even one that merely clears the record.
  std::memset(&untouched, 0x5A, sizeof untouched);
  const tagHistoryData copy = untouched;
  int consumed = -1;
  EXPECT_EQ(unzip_hisdata(5, &untouched, 0, fund.data(), fund.data() + fund.size(), &consumed), 0);
  EXPECT_EQ(std::memcmp(&untouched, &copy, sizeof copy), 0);
  EXPECT_EQ(consumed, 0);

  // Three bars with the last one cut: two decode, the consumed bytes end after them, the
  // third bar stays cleared.
  std::mt19937 rng(24);
  std::vector<tagHistoryData> days = {random_day(rng, 6), random_day(rng, 6), random_day(rng, 6)};
  // Packing the first two bars alone gives the exact byte count expected when the third is cut.
  const std::string two = encode_days(6, {days[0], days[1]});
  const std::string three = encode_days(6, days);
  std::vector<tagHistoryData> back(3);
  std::memset(static_cast<void*>(back.data()), 0x5A, 3 * sizeof(tagHistoryData));
  // Only the last byte is withheld, so the third bar fails after nearly all of it has been read;
  // the fill above proves that its zeros come from the decoder.
  EXPECT_EQ(unzip_hisdata(6, back.data(), 3, three.data(), three.data() + three.size() - 1, &consumed), 2);
  EXPECT_EQ(consumed, static_cast<int>(two.size()));
  EXPECT_EQ(std::memcmp(&back[1], &days[1], sizeof days[1]), 0);
  tagHistoryData zero;
  std::memset(&zero, 0, sizeof zero);
  EXPECT_EQ(std::memcmp(&back[2], &zero, sizeof zero), 0);
}

}  // namespace
