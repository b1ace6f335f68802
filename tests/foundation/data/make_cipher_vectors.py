#!/usr/bin/python3
"""Writes cipher_vectors.txt: test vectors for the stored-password cipher.

A transcription of PC1 (Pukall cipher 1, 128-bit key, two letters "a".."p" per byte) and of
the two-pass setting cipher made from the algorithm's description, independently of the C++
code, so that the vectors check the program rather than restate it.

Line formats (fields separated by "|", texts in hexadecimal):
  pc1|<key hex>|<plain hex>|<letters>
  setting|<seed hex>|<first key hex>|<plain hex>|<letters>
"""
import hashlib
import os

MASK = 0xFFFF


class PC1:
    def __init__(self, key):
        key = bytes(key[:16])
        self.key = list(key) + [0] * (16 - len(key))
        self.w = [0] * 8
        self.carry = 0
        self.hold = 0
        self.i = 0
        self.result = 0

    def step(self):
        d = (self.carry + self.i) & MASK
        a = self.w[self.i]
        c = 0x015A
        b = 0x4E35
        a, self.hold = self.hold, a
        a, d = d, a
        if a:
            a = (a * b) & MASK
        a, c = c, a
        if a:
            a = (a * self.hold) & MASK
            c = (a + c) & MASK
        a, self.hold = self.hold, a
        a = (a * b) & MASK
        d = (c + d) & MASK
        a = (a + 1) & MASK
        self.carry = d
        self.w[self.i] = a
        self.result = a ^ d
        self.i += 1

    def mask_byte(self):
        k = self.key
        self.w[0] = (k[0] << 8) | k[1]
        self.step()
        mix = self.result
        for j in range(1, 8):
            self.w[j] = self.w[j - 1] ^ ((k[2 * j] << 8) | k[2 * j + 1])
            self.step()
            mix ^= self.result
        self.i = 0
        return ((mix >> 8) ^ mix) & 0xFF

    def encrypt(self, plain):
        out = []
        for c in plain:
            f = self.mask_byte()
            self.key = [x ^ c for x in self.key]
            c ^= f
            out.append(chr(ord("a") + (c >> 4)) + chr(ord("a") + (c & 15)))
        return "".join(out)

    def decrypt(self, letters):
        out = bytearray()
        for p in range(0, len(letters) - 1, 2):
            c = ((ord(letters[p]) - ord("a")) * 16 + (ord(letters[p + 1]) - ord("a"))) & 0xFF
            c ^= self.mask_byte()
            self.key = [x ^ c for x in self.key]
            out.append(c)
        return bytes(out).split(b"\0")[0]


def digest_text(seed):
    h = hashlib.sha1(seed).digest()
    words = [int.from_bytes(h[4 * n:4 * n + 4], "big") for n in range(5)]
    return "".join("%08X" % words[n] for n in (3, 2, 1, 4))


def encrypt_setting(plain, seed, first_key):
    second = digest_text(seed)[1:16].encode()
    return PC1(second).encrypt(PC1(first_key).encrypt(plain).encode())


def main():
    first = b"Tq7mVa2#Kc9p&xRw"
    lines = []
    pc1_cases = [
        (first, b""),
        (first, b"a"),
        (first, b"password"),
        (first, bytes(range(256))),
        (b"short", b"Hello, world"),
        (b"ABCDEFGHIJKLMNOPQRSTUVWXYZ", b"only the first sixteen key bytes count"),
        (b"", b"\xff\x00\x80zero inside"),
    ]
    for key, plain in pc1_cases:
        letters = PC1(key).encrypt(plain)
        assert PC1(key).decrypt(letters) == plain.split(b"\0")[0]
        lines.append("pc1|%s|%s|%s" % (key.hex(), plain.hex(), letters))
    seeds = [b"", bytes(range(200)), b"Support.dat seed " * 8]
    for seed in seeds:
        for plain in (b"", b"secret12", "pässwörd".encode("utf-8"), b"x" * 100):
            lines.append("setting|%s|%s|%s|%s" % (seed.hex(), first.hex(), plain.hex(),
                                                encrypt_setting(plain, seed, first)))
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "cipher_vectors.txt"), "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
