"""Independent peer of the order section's fee estimate and buyable quantity.

Reads the cases the C++ test wrote (JSON), computes the trade cost and the buyable quantity of
each from the rules of the trading desk, and prints every case whose C++ result differs (cost
beyond 1e-9, quantity at all). Exit status 0 when every case agrees."""
import json
import math
import sys


def trade_cost(codes, account, side, market, code, quantity, price):
    if quantity == 0:
        return 0.0
    key = "%d_%s" % (market, code)
    if key not in codes:
        return 0.0
    kind = codes[key]
    amount = quantity * price
    hundreds = int(quantity / 100) + (1 if quantity % 100 != 0 else 0)
    rate = account["sh"] if market == 0 else account["sz"]
    commission = stamp = transfer = 0.0
    if kind == 0:
        commission = max(amount * rate / 1000000.0, 5.0)
        stamp = amount * 0.001 if side == 2 else 0.0
        transfer = hundreds * 0.06 if market == 0 else 0.0
    elif kind == 1:
        commission = max(amount * rate / 1000000.0, 5.0)
    if commission <= 5.01:
        commission = 5.0
        if account["extra"] != 0:
            commission = 5.0 + amount * account["extra"] / 1000000.0
    return commission + stamp + transfer


def board(market, code):
    if market == 0 and code.startswith("6"):
        return "sh"
    if market == 1 and code.startswith("002"):
        return "sme"
    if market == 1 and code.startswith("0"):
        return "sz"
    if market == 1 and code.startswith("3"):
        return "chinext"
    return None


RATIO_INDEX = {"sh": 0, "sz": 0, "sme": 1, "chinext": 2, None: 0}
LARGEST = 2147483600


def available(codes, case):
    account, market, code, price = case["account"], case["market"], case["code"], case["price"]
    if code == "" or price == 0:
        return 0
    own = 0.0
    totals = {}
    for p in case["positions"]:
        value = p["quantity"] * p["latest"]
        if p["market"] == market and p["code"] == code:
            own += value
        else:
            b = board(p["market"], p["code"])
            totals[b] = totals.get(b, 0.0) + value
    for o in case["orders"]:
        if o["status"] in (6, 12, 10, 8, 9) or o["side"] != 1:
            continue
        value = (o["quantity"] - o["filled"]) * o["price"]
        if o["market"] == market and o["code"] == code:
            own += value
        b = board(o["market"], o["code"])
        totals[b] = totals.get(b, 0.0) + value
    own_board = board(market, code)
    single = account["single"][RATIO_INDEX[own_board]]
    limit = case["money"]
    if single < 100:
        limit = min(limit, single / 100.0 * case["assets"] - own)
    if own_board is not None:
        limit = min(limit, account["board"][RATIO_INDEX[own_board]] / 100.0 * case["assets"] - totals.get(own_board, 0.0))
    estimate = math.trunc(limit / price / 100)
    quantity = max(-LARGEST, min(LARGEST, estimate * 100))
    while quantity > 0 and limit < quantity * price + trade_cost(codes, account, 1, market, code, quantity, price):
        quantity -= 100
    return quantity


def main():
    data = json.load(open(sys.argv[1]))
    codes = data["codes"]
    bad = 0
    for i, case in enumerate(data["cases"]):
        cost = trade_cost(codes, case["account"], case["side"], case["market"], case["code"], case["quantity"], case["price"])
        if abs(cost - case["cost"]) > 1e-9:
            bad += 1
            print("case %d: cost %r, C++ %r" % (i, cost, case["cost"]))
        count = available(codes, case)
        if count != case["available"]:
            bad += 1
            print("case %d: available %d, C++ %d" % (i, count, case["available"]))
    print("%d cases, %d differ" % (len(data["cases"]), bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
