#!/usr/bin/python3
"""Reference figure of the replay benchmark: the tick files named one per line in the list file
read with numpy.fromfile and their records put in (date, day kind, time) order, sources in list
order on equal keys. Prints the seconds taken and the records ordered."""
import sys
import time

import numpy as np

TICK = np.dtype({'names': ['day_kind', 'time', 'trade_date'],
                 'formats': ['u1', '<i4', '<i4'],
                 'offsets': [0, 1, 346],
                 'itemsize': 492})

files = [line for line in open(sys.argv[1]).read().split('\n') if line]
start = time.perf_counter()
records = np.concatenate([np.fromfile(name, dtype=TICK) for name in files])
order = np.lexsort((records['time'], records['day_kind'], records['trade_date']))
elapsed = time.perf_counter() - start
print(f'{elapsed:.6f} {len(order)}')
