# The setup archive the setup tests carry: a stub installer that writes its command line (JSON)
# to $VEXO_STUB_RECORD, a small skin file, and an empty file, with fixed times.
#   make_test_setup.py <output.zip>
import sys, zipfile

when = (2024, 1, 2, 9, 30, 10)
stub = b'''#!/usr/bin/python3
import json, os, sys
with open(os.environ['VEXO_STUB_RECORD'], 'w') as f:
    json.dump(sys.argv, f)
'''
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    def add(name, data, mode):
        info = zipfile.ZipInfo(name, when)
        info.external_attr = mode << 16 | (0x10 if name.endswith('/') else 0)
        info.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(info, data)
    add('feskoTradeInstall', stub, 0o100755)
    add('fesko_trade_install_skin/', b'', 0o40755)
    add('fesko_trade_install_skin/config.xml', b'<skin/>' * 20, 0o100644)
    add('empty.txt', b'', 0o100644)
