# Writes hostile archives for the archive-layer tests:
#   make_hostile.py <folder>
import os, struct, sys, zipfile, zlib

out = sys.argv[1]
when = (2024, 1, 2, 9, 30, 0)

def unix(name, mode, data=b'', method=zipfile.ZIP_STORED):
    info = zipfile.ZipInfo(name, when)
    info.create_system = 3
    info.external_attr = mode << 16
    info.compress_type = method
    return info, data

def write(name, entries):
    with zipfile.ZipFile(os.path.join(out, name), 'w') as z:
        for info, data in entries:
            z.writestr(info, data)

write('traversal.zip', [unix('../x', 0o100644, b'one'), unix('a/../../x', 0o100644, b'two'),
                        unix('C:\\x', 0o100644, b'three'), unix('/etc/x', 0o100644, b'four')])
write('longname.zip', [unix('n' * 300, 0o100644, b'long'), unix('d/' + 'n' * 280, 0o100644, b'long'),
                       unix('ok.txt', 0o100644, b'ok')])
write('bad_names.zip', [unix('a/..', 0o100644, b'dots'), unix('tab\there', 0o100644, b'ctl'),
                        unix('', 0o100644, b'empty'), unix('ok.txt', 0o100644, b'ok')])
write('links_devices_fifos.zip', [unix('link', 0o120777, b'../outside'), unix('link/evil.txt', 0o100644, b'through'),
                      unix('dev', 0o020644, b''), unix('fifo', 0o010644, b''), unix('sock', 0o140644, b''),
                      unix('ok.txt', 0o100644, b'ok')])
write('placed.zip', [unix('sub/x.txt', 0o100644, b'through the link'), unix('f.txt', 0o100644, b'replaces the link')])

# Thirty central entries over one local entry of 100 MB of zeros: 3 GB declared.
with zipfile.ZipFile(os.path.join(out, 'bomb.zip'), 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('zeros', b'\0' * (100 << 20))
data = open(os.path.join(out, 'bomb.zip'), 'rb').read()
eocd = data.rindex(b'PK\x05\x06')
cd_size, cd_offset = struct.unpack('<II', data[eocd + 12:eocd + 20])
central = data[cd_offset:cd_offset + cd_size]
copies = b''.join(central[:46] + b'z%04d' % i + central[46 + 5:] for i in range(30))
# each copy renames the entry (same name length as "zeros") and points at the same data
bomb = data[:cd_offset] + copies + struct.pack('<4sHHHHIIH', b'PK\x05\x06', 0, 0, 30, 30, len(copies), cd_offset, 0)
open(os.path.join(out, 'bomb.zip'), 'wb').write(bomb)

# One stored entry whose zip64 sizes declare 10 GB; the data is three bytes.
name = b'huge.bin'
payload = b'abc'
crc = zlib.crc32(payload)
size = 10 * 1000 ** 3
local_extra = struct.pack('<HHQQ', 1, 16, size, len(payload))
local = struct.pack('<4sHHHHHIIIHH', b'PK\x03\x04', 45, 0, 0, 0, 0x5822, crc, 0xFFFFFFFF, 0xFFFFFFFF,
                    len(name), len(local_extra)) + name + local_extra + payload
central_extra = struct.pack('<HHQQ', 1, 16, size, len(payload))
central = struct.pack('<4sHHHHHHIIIHHHHHII', b'PK\x01\x02', 0x031e, 45, 0, 0, 0, 0x5822, crc, 0xFFFFFFFF,
                      0xFFFFFFFF, len(name), len(central_extra), 0, 0, 0, 0o100644 << 16, 0) + name + central_extra
end = struct.pack('<4sHHHHIIH', b'PK\x05\x06', 0, 0, 1, 1, len(central), len(local), 0)
open(os.path.join(out, 'forged10g.zip'), 'wb').write(local + central + end)

# A deflated entry whose CRC-32 (local and central) is wrong, and a good one after it.
write('badcrc.zip', [unix('bad.txt', 0o100644, b'bad crc ' * 100, zipfile.ZIP_DEFLATED),
                     unix('good.txt', 0o100644, b'good', zipfile.ZIP_DEFLATED)])
data = bytearray(open(os.path.join(out, 'badcrc.zip'), 'rb').read())
with zipfile.ZipFile(os.path.join(out, 'badcrc.zip')) as z:
    info = z.getinfo('bad.txt')
    wrong = struct.pack('<I', info.CRC ^ 0x1)
    data[info.header_offset + 14:info.header_offset + 18] = wrong
    cd = data.index(b'PK\x01\x02')
    data[cd + 16:cd + 20] = wrong
open(os.path.join(out, 'badcrc.zip'), 'wb').write(bytes(data))

# A deflated entry that declares 10 bytes (local and central) and inflates to 800.
write('shortdecl.zip', [unix('more.txt', 0o100644, b'more than declared ' * 42, zipfile.ZIP_DEFLATED)])
data = bytearray(open(os.path.join(out, 'shortdecl.zip'), 'rb').read())
data[22:26] = struct.pack('<I', 10)
cd = data.index(b'PK\x01\x02')
data[cd + 24:cd + 28] = struct.pack('<I', 10)
open(os.path.join(out, 'shortdecl.zip'), 'wb').write(bytes(data))

# An archive cut in half, and one whose data ends before its central directory says.
write('whole.zip', [unix('text.txt', 0o100644, os.urandom(20000), zipfile.ZIP_DEFLATED)])
whole = open(os.path.join(out, 'whole.zip'), 'rb').read()
open(os.path.join(out, 'truncated.zip'), 'wb').write(whole[:len(whole) // 2])
with zipfile.ZipFile(os.path.join(out, 'whole.zip')) as z:
    info = z.getinfo('text.txt')
    start = info.header_offset + 30 + len(info.filename) + len(info.extra)
cut = whole[:start + 100] + whole[start + info.compress_size:]
cd = cut.index(b'PK\x01\x02')
cut = cut[:-6] + struct.pack('<IH', cd, 0)  # the directory's offset moves with the cut
open(os.path.join(out, 'shortdata.zip'), 'wb').write(cut)
os.remove(os.path.join(out, 'whole.zip'))
