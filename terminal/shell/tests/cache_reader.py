# Reads the terminal's five market cache files with struct and zlib and compares them byte for
# byte with the records the simulated server exported (simserver "export <folder>").
# Usage: cache_reader.py <cache folder> <export folder> <market with codes>...
# Prints "ok" or one line per difference found.
import os
import struct
import sys
import zlib

cache, export = sys.argv[1], sys.argv[2]
markets_with_codes = [int(m) for m in sys.argv[3:]]
problems = []


def read(folder, name):
    path = os.path.join(folder, name)
    return open(path, 'rb').read() if os.path.exists(path) else b''


def check(condition, text):
    if not condition:
        problems.append(text)


# codelist.cache: count text, then per market request (5), kept header (19), count x 172.
data = read(cache, 'codelist.cache')
check(data[:2] == b'30', 'codelist.cache count text %r' % data[:2])
at = 2
for market in range(30):
    m, version = struct.unpack_from('<Bi', data, at)
    header = data[at + 5:at + 24]
    hm, kind, hversion, capacity, count, packed = struct.unpack_from('<BBiiii', header, 0)
    at += 24
    records = data[at:at + 172 * count]
    at += 172 * count
    expected = read(export, 'list_%d.bin' % market)
    check(m == market and hm == market and kind == 0, 'codelist market %d: header %r' % (market, header))
    check(version == hversion and version != 0, 'codelist market %d: versions %d / %d' % (market, version, hversion))
    check(records == expected, 'codelist market %d: %d records differ from the server\'s %d'
          % (market, count, len(expected) // 172))
    check(capacity >= count, 'codelist market %d: capacity %d below %d' % (market, capacity, count))
    for i in range(count):
        position, = struct.unpack_from('<H', records, i * 172 + 170)
        check(position == i, 'codelist market %d record %d: position %d' % (market, i, position))
check(at == len(data), 'codelist.cache: %d bytes after the last entry' % (len(data) - at))

# lastmarket.cache: per market request (9), kept header (22), count x 492.
data = read(cache, 'lastmarket.cache')
at = 0
for market in range(30):
    m, first, second = struct.unpack_from('<Bii', data, at)
    hm, hfirst, hsecond, count, capacity = struct.unpack_from('<Biiii', data, at + 9)
    at += 31
    records = data[at:at + 492 * count]
    at += 492 * count
    check(m == market and hm == market and (first, second) == (hfirst, hsecond),
          'lastmarket market %d: request and header disagree' % market)
    check(records == read(export, 'snapshots_%d.bin' % market), 'lastmarket market %d: snapshots differ' % market)
check(at == len(data), 'lastmarket.cache: %d bytes after the last entry' % (len(data) - at))

# mastercode.cache: 3 versions, 28 zero bytes, 3 lengths, 28 zero bytes, the zlib parts.
data = read(cache, 'mastercode.cache')
versions = struct.unpack_from('<3i', data, 0)
lengths = struct.unpack_from('<3i', data, 40)
check(data[12:40] == bytes(28) and data[52:80] == bytes(28), 'mastercode.cache: reserved bytes not zero')
at = 80
for part in range(3):
    records = zlib.decompress(data[at:at + lengths[part]])
    at += lengths[part]
    check(records == read(export, 'master_%d.bin' % part), 'mastercode part %d differs' % part)
    check(versions[part] != 0, 'mastercode part %d: version 0' % part)
check(at == len(data), 'mastercode.cache: %d bytes after the parts' % (len(data) - at))


# The event files: version, then the groups ordered by market and code, each as sent.
def check_events(name, exported, size):
    data = read(cache, name)
    records = read(export, exported)
    groups = {}
    for i in range(0, len(records), size):
        market, = struct.unpack_from('<i', records, i)
        code = records[i + 4:i + 19].split(b'\0')[0]
        groups.setdefault((market, code), b'')
        groups[(market, code)] += records[i:i + size]
    expected = b''.join(groups[key] for key in sorted(groups))
    version, = struct.unpack_from('<i', data, 0)
    check(version != 0, '%s: version 0' % name)
    check(data[4:] == expected, '%s: %d record bytes differ from the %d expected' % (name, len(data) - 4, len(expected)))


check_events('stockseed.cache', 'seeds.bin', 39)
check_events('stockdividend.cache', 'dividends.bin', 55)
print('\n'.join(problems) if problems else 'ok')
