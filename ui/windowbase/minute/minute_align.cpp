// vexoMinuteChart: pairing an overlay's minute bars with the shown instrument's, so both series
// share one x axis. Markets whose trading day runs across midnight mark each bar with a trading
// phase (byte 0: 1, 2 or 3); a bar of the night phase may carry the date before or after the
// shown bar's.
#include <cstdint>

#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "ui/windowbase/minute/minute_chart.h"

namespace {

// The trade dates one day before and after a date in the shown market's calendar.
struct Neighbours {
  int32_t previous;
  int32_t next;
};

// A date the calendar cannot step back or forward from (its first or last day, or no calendar)
// has no neighbour on that side: -1 and INT32_MAX never equal a bar's date.
Neighbours neighbours_of(int32_t market, int32_t date) {
  int32_t previous = date;
  int32_t next = date;
  if (_dataQuote) {
    _dataQuote->GetPreTradeDate(market, date, previous, 1);
    _dataQuote->GetNextTradeDate(market, date, next, 1);
  }
  return {previous < date ? previous : -1, next > date ? next : INT32_MAX};
}

bool rule_a(const tagMinuteDataBase& s, const tagMinuteDataBase& o) {
  return o.trade_date == s.trade_date && o.time == s.time && o.day_kind == s.day_kind;
}
bool rule_b(const tagMinuteDataBase& s, const tagMinuteDataBase& o, const Neighbours& n) {
  return o.time == s.time && o.trade_date == n.previous && s.day_kind != 3 && o.day_kind == 3;
}
bool rule_c(const tagMinuteDataBase& s, const tagMinuteDataBase& o, const Neighbours& n) {
  return o.time == s.time && o.trade_date == n.next && s.day_kind != 1 && o.day_kind == 1;
}
bool rule_d(const tagMinuteDataBase& s, const tagMinuteDataBase& o, const Neighbours& n) {
  return o.time == s.time && o.trade_date == n.previous && s.day_kind == 1 && o.day_kind == 2;
}
bool rule_e(const tagMinuteDataBase& s, const tagMinuteDataBase& o, const Neighbours& n) {
  return o.time == s.time && o.trade_date == n.next && s.day_kind == 3 && o.day_kind == 2;
}

}  // namespace

void vexoMinuteChart::AlignOverlayShowData_min(const tagMinuteDataBase* shown, const tagMinuteDataBase* overlay,
                                               tagMinuteDataBase* out, int32_t n) {
  int32_t i = 0;
  int32_t j = 0;
  while (i < n && j < n) {
    const Neighbours nb = neighbours_of(m_nMarket, shown[i].trade_date);
    const tagMinuteDataBase& s = shown[i];
    const tagMinuteDataBase& o = overlay[j];
    if (rule_a(s, o) || rule_b(s, o, nb) || rule_c(s, o, nb) || rule_d(s, o, nb)) {
      out[i++] = overlay[j++];
    }
    if (i < n && j < n) {
      if (rule_e(shown[i], overlay[j], nb)) {
        out[i++] = overlay[j++];
      } else {
        getNextpos(shown, overlay, i, j, n, n, false);
      }
    }
  }
}

int32_t vexoMinuteChart::getNextpos(const tagMinuteDataBase* shown, const tagMinuteDataBase* overlay, int32_t& i,
                                    int32_t& j, int32_t shownCount, int32_t overlayCount, bool) {
  while (i < shownCount && j < overlayCount) {
    const tagMinuteDataBase& s = shown[i];
    const tagMinuteDataBase& o = overlay[j];
    const Neighbours nb = neighbours_of(m_nMarket, s.trade_date);
    if (rule_a(s, o) || rule_d(s, o, nb) || rule_e(s, o, nb)) break;
    if ((rule_b(s, o, nb) || rule_c(s, o, nb)) && s.day_kind == 2) break;
    if (o.trade_date < nb.previous) {
      ++j;
    } else if (o.trade_date == nb.previous) {
      if (o.day_kind != 3 || o.time < s.time) {
        ++j;
      } else {
        ++i;
      }
    } else if (o.trade_date == s.trade_date && o.day_kind == s.day_kind && s.time != o.time) {
      if (s.time > o.time) {
        ++j;
      } else {
        ++i;
      }
    } else if (o.trade_date == s.trade_date && o.day_kind != s.day_kind) {
      if (o.day_kind < s.day_kind) {
        ++j;
      } else {
        ++i;
      }
    } else if (o.trade_date == nb.next && o.day_kind == 1 && o.time < s.time) {
      ++j;
    } else if (o.trade_date == nb.next && (o.day_kind != 1 || o.time > s.time)) {
      ++i;
    } else if (o.trade_date > nb.next) {
      ++i;
    } else if (o.trade_date > s.trade_date) {
      // No rule places this pair: the later of the two bars waits while the other moves on.
      ++i;
    } else {
      ++j;
    }
  }
  return i > j ? i : j;
}
