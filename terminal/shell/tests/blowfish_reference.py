# An independent transcription of the terminal's cipher for the tests: Blowfish tables from the
# hexadecimal digits of pi, the terminal's key schedule (each pair enciphers its own value),
# little-endian block halves, zero padding to whole blocks and Base64.
# Reads the key (first line) and one text per further line (hex of its bytes) from standard
# input; prints the Base64 form of each enciphered text, one per line.
import base64
import sys


def pi_words(count):
    def arctan_inv(x, one):
        total = term = one // x
        x2, n, sign = x * x, 3, -1
        while term:
            term //= x2
            total += sign * (term // n)
            sign, n = -sign, n + 2
        return total
    bits = count * 32 + 64
    one = 1 << bits
    pi = 16 * arctan_inv(5, one) - 4 * arctan_inv(239, one)
    frac = (pi - 3 * one) >> 64
    digits = format(frac, '0%dx' % (count * 8))
    return [int(digits[i * 8:i * 8 + 8], 16) for i in range(count)]


M = 0xFFFFFFFF
words = pi_words(18 + 1024)
P = words[:18]
S = [words[18 + 256 * b:18 + 256 * (b + 1)] for b in range(4)]


def F(x):
    return ((((S[0][x >> 24] + S[1][(x >> 16) & 255]) & M) ^ S[2][(x >> 8) & 255]) + S[3][x & 255]) & M


def encipher(l, r):
    l ^= P[0]
    for i in range(1, 17, 2):
        r ^= F(l) ^ P[i]
        l ^= F(r) ^ P[i + 1]
    return r ^ P[17], l


def set_key(key):
    at = 0
    for i in range(18):
        data = 0
        for _ in range(4):
            data = (data << 8) | key[at]
            at = (at + 1) % len(key)
        P[i] ^= data
    for j in range(0, 18, 2):
        P[j], P[j + 1] = encipher(P[j], P[j + 1])
    for box in S:
        for k in range(0, 256, 2):
            box[k], box[k + 1] = encipher(box[k], box[k + 1])


def encrypt_text(text):
    padded = text + b'\0' * (-len(text) % 8)
    out = b''
    for at in range(0, len(padded), 8):
        l = int.from_bytes(padded[at:at + 4], 'little')
        r = int.from_bytes(padded[at + 4:at + 8], 'little')
        l, r = encipher(l, r)
        out += l.to_bytes(4, 'little') + r.to_bytes(4, 'little')
    return base64.b64encode(out).decode()


lines = sys.stdin.read().split('\n')
set_key(lines[0].encode('ascii'))
for line in lines[1:]:
    if line:
        print(encrypt_text(bytes.fromhex(line)) if line != '-' else '')
