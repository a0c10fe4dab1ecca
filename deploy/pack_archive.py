# Packs files and folders into a zip archive the deployment programs carry, keeping each file's
# Unix mode (deflated entries, folders as entries of their own).
#   pack_archive.py <output.zip> <name in archive>=<path> ...
import os, sys, zipfile

def add(z, name, path):
    st = os.stat(path)
    if os.path.isdir(path):
        info = zipfile.ZipInfo(name.rstrip('/') + '/')
        info.external_attr = (st.st_mode << 16) | 0x10
        z.writestr(info, b'')
        for child in sorted(os.listdir(path)):
            add(z, name.rstrip('/') + '/' + child, os.path.join(path, child))
        return
    info = zipfile.ZipInfo.from_file(path, name)
    info.compress_type = zipfile.ZIP_DEFLATED
    with open(path, 'rb') as f:
        z.writestr(info, f.read())

def pack(output, entries):
    """Writes `output` (through a temporary file) with the (name, path) pairs in order."""
    temp = output + '.tmp'
    with zipfile.ZipFile(temp, 'w') as z:
        for name, path in entries:
            add(z, name, path)
    os.replace(temp, output)

if __name__ == '__main__':
    pack(sys.argv[1], [pair.split('=', 1) for pair in sys.argv[2:]])
