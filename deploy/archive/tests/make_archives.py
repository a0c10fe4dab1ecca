# Writes the archives the archive-layer tests read, with Info-ZIP zip and Python's zipfile, and
# describes every item as Python's ZipInfo reads it (JSON), for the tests to compare with.
#   make_archives.py <folder>
import json, os, random, struct, subprocess, sys, time, zipfile, zlib

out = sys.argv[1]
src = os.path.join(out, 'src')

def make_tree():
    os.makedirs(os.path.join(src, 'sub', 'emptydir'))
    rnd = random.Random(7)
    with open(os.path.join(src, 'text.txt'), 'w') as f:
        f.write('行情 quote line\n' * 4000)
    with open(os.path.join(src, 'sub', 'random.bin'), 'wb') as f:
        f.write(bytes(rnd.getrandbits(8) for _ in range(50000)))
    open(os.path.join(src, 'empty'), 'wb').close()
    with open(os.path.join(src, 'ro.txt'), 'w') as f:
        f.write('read only\n' * 100)
    os.chmod(os.path.join(src, 'ro.txt'), 0o444)
    with open(os.path.join(src, 'run.sh'), 'w') as f:
        f.write('#!/bin/sh\necho run\n')
    os.chmod(os.path.join(src, 'run.sh'), 0o755)
    stamp = time.mktime((2023, 5, 6, 7, 8, 31, 0, 0, -1))
    for root, dirs, files in os.walk(src):
        for name in files + dirs:
            os.utime(os.path.join(root, name), (stamp - 3600, stamp))

def zip_tool(name, *flags):
    subprocess.run(['zip', '-q', '-r', *flags, os.path.join(out, name), '.'], cwd=src, check=True)

def python_archives():
    when = (2022, 12, 31, 23, 59, 58)
    with zipfile.ZipFile(os.path.join(out, 'utf8.zip'), 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr(zipfile.ZipInfo('行情/数据.txt', when), '数据' * 300)
        folder = zipfile.ZipInfo('行情/', when)
        folder.external_attr = (0o40755 << 16) | 0x10
        z.writestr(folder, '')
    class GbkInfo(zipfile.ZipInfo):
        def _encodeFilenameFlags(self):
            return self.filename.encode('gbk'), self.flag_bits
    with zipfile.ZipFile(os.path.join(out, 'gbk.zip'), 'w', zipfile.ZIP_DEFLATED) as z:
        info = GbkInfo('配置/账户.txt', when)
        info.external_attr = 0o100644 << 16
        z.writestr(info, 'gbk name')
    with zipfile.ZipFile(os.path.join(out, 'zip64.zip'), 'w', zipfile.ZIP_DEFLATED) as z:
        info = zipfile.ZipInfo('big/forced.txt', when)
        info.external_attr = 0o100640 << 16
        with z.open(info, 'w', force_zip64=True) as f:
            f.write(b'zip64 entry\n' * 1000)
    # "UT" with the modification time alone (flags 1), and names the extraction must clean: drive
    # letters, backslashes, leading separators and climbing components.
    with zipfile.ZipFile(os.path.join(out, 'names.zip'), 'w') as z:
        for name in ['C:\\x1.txt', '\\x2.txt', 'a\\..\\..\\x3.txt', '../x4.txt', 'a/b/../../../x5.txt']:
            info = zipfile.ZipInfo(name, when)
            info.create_system = 0
            info.external_attr = 0x21
            z.writestr(info, name)
        info = zipfile.ZipInfo('ut.txt', when)
        info.external_attr = 0o100600 << 16
        info.extra = struct.pack('<HHBi', 0x5455, 5, 1, 1600000000)
        z.writestr(info, 'ut')

def local_ut(path, info):
    # The modification, access and creation times of the local header's "UT" block (None: absent).
    with open(path, 'rb') as f:
        f.seek(info.header_offset)
        header = f.read(30)
        name_len, extra_len = struct.unpack('<HH', header[26:30])
        f.seek(info.header_offset + 30 + name_len)
        extra = f.read(extra_len)
    at = 0
    while at + 4 <= len(extra):
        tag, size = struct.unpack('<HH', extra[at:at + 4])
        if tag == 0x5455:
            flags = extra[at + 4]
            times, pos = [None, None, None], at + 5
            for bit in range(3):
                if flags & (1 << bit):
                    times[bit] = struct.unpack('<i', extra[pos:pos + 4])[0]
                    pos += 4
            return times
        at += 4 + size
    return [None, None, None]

def describe(path):
    items = []
    with zipfile.ZipFile(path) as z:
        for i in z.infolist():
            name = i.filename
            if not (i.flag_bits & 0x800):
                name = name.encode('cp437').decode('gbk')
            items.append({'name': name, 'create_system': i.create_system, 'external_attr': i.external_attr,
                          'file_size': i.file_size, 'compress_size': i.compress_size,
                          'dos_epoch': int(time.mktime(i.date_time + (0, 0, -1))),
                          'local_ut': local_ut(path, i)})
    return items

make_tree()
zip_tool('unix_ut.zip')
zip_tool('unix_plain.zip', '-X')
zip_tool('unix_stored.zip', '-0')
zip_tool('dos_ut.zip', '-k')
zip_tool('dos_plain.zip', '-k', '-X')
python_archives()
json.dump({n: describe(os.path.join(out, n)) for n in sorted(os.listdir(out)) if n.endswith('.zip')},
          open(os.path.join(out, 'items.json'), 'w'), ensure_ascii=False)
