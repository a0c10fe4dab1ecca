# The embedded files the installer tests carry:
#   app.zip    a stub terminal "vexoTrader" that records its command line (JSON) to
#              $VEXO_STUB_RECORD, a configuration file and a skin folder
#   Fonts.zip  the font file of fonts-wqy-microhei
#   uninstall  a stub uninstaller
#   make_test_install.py <folder>
import os, sys, zipfile

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
when = (2024, 1, 2, 9, 30, 10)
stub = b'''#!/usr/bin/python3
import json, os, sys
with open(os.environ['VEXO_STUB_RECORD'], 'w') as f:
    json.dump(sys.argv, f)
'''

def add(z, name, data, mode):
    info = zipfile.ZipInfo(name, when)
    info.external_attr = mode << 16 | (0x10 if name.endswith('/') else 0)
    info.compress_type = zipfile.ZIP_DEFLATED
    z.writestr(info, data)

with zipfile.ZipFile(os.path.join(out, 'app.zip'), 'w') as z:
    add(z, 'vexoTrader', stub, 0o100755)
    add(z, 'config/', b'', 0o40755)
    add(z, 'config/vexotrader.conf', b'[remote]\r\nurl=127.0.0.1\r\n', 0o100644)
    add(z, 'eskin/', b'', 0o40755)
    add(z, 'eskin/config.xml', b'<skin/>\n' * 50, 0o100644)
    add(z, 'readme.txt', b'read only\n', 0o100444)
with zipfile.ZipFile(os.path.join(out, 'Fonts.zip'), 'w') as z:
    with open('/usr/share/fonts/truetype/wqy/wqy-microhei.ttc', 'rb') as f:
        add(z, 'wqy-microhei.ttc', f.read(), 0o100644)
with open(os.path.join(out, 'uninstall'), 'wb') as f:
    f.write(b'#!/bin/sh\nexit 0\n')
