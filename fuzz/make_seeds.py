#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into seeds/<target>/.

The card files are made here from first principles (MD5, the XOR block cipher;
libsodium called directly for the strong ones) rather than with the card store
itself, so a seed also cross-checks the writer.
Deterministic: running it again gives the same files.
"""
import ctypes
import ctypes.util
import hashlib
import os
import random
import struct

SHIFT = 0x37
HERE = os.path.dirname(os.path.abspath(__file__))


def key_table(password: bytes):
    d1 = hashlib.md5(password).digest()
    d2 = hashlib.md5(password + bytes((b - SHIFT) % 256 for b in password)).digest()
    return [int.from_bytes(d[4 * i:4 * i + 4], "big") for d in (d1, d2) for i in range(4)]


def encipher(text: bytes, key) -> bytes:
    padded = text + bytes(8 - len(text) % 8)
    out = bytearray()
    for n in range(len(padded) // 8):
        k = key[n % 8].to_bytes(8, "little")
        out += bytes(a ^ b for a, b in zip(padded[8 * n:8 * n + 8], k))
    return bytes(out)


def card_text(sections) -> list:
    lines = [str(len(sections))]
    for i, (parent, name, rows, notes, expanded) in enumerate(sections):
        lines += [name, f"{i + 1}:{parent}", str(len(rows))]
        for field, value, attr in rows:
            lines += [field, value, str(attr)]
        lines += [str(len(notes))] + notes + ["1" if expanded else "0"]
    return lines


def card_file(lines, password: bytes, rng) -> bytes:
    check = "".join(hashlib.md5(str(rng.randrange(999999)).encode()).hexdigest() for _ in range(3))
    all_lines = [hashlib.md5(check.encode()).hexdigest(), check] + lines
    return encipher("".join(line + "\n" for line in all_lines).encode(), key_table(password))


def strong_file(lines, password: bytes, rng) -> bytes:
    """A strong card file with libsodium's smallest Argon2id parameters, which
    only the fuzz build accepts."""
    sodium = ctypes.CDLL(ctypes.util.find_library("sodium"))
    assert sodium.sodium_init() >= 0
    ops, mem = 1, 8192
    salt = bytes(rng.randrange(256) for _ in range(16))
    nonce = bytes(rng.randrange(256) for _ in range(24))
    header = (b"\x89KVS\r\n\x1a\n" + struct.pack("<IIQI", 1, ops, mem, 1) + salt + nonce)
    key = ctypes.create_string_buffer(32)
    assert sodium.crypto_pwhash(key, ctypes.c_ulonglong(32), password, ctypes.c_ulonglong(len(password)),
                                salt, ctypes.c_ulonglong(ops), ctypes.c_size_t(mem), 2) == 0
    text = "".join(line + "\n" for line in lines).encode()
    out = ctypes.create_string_buffer(len(text) + 16)
    out_len = ctypes.c_ulonglong(0)
    assert sodium.crypto_aead_xchacha20poly1305_ietf_encrypt(
        out, ctypes.byref(out_len), text, ctypes.c_ulonglong(len(text)), header,
        ctypes.c_ulonglong(len(header)), None, nonce, key) == 0
    return header + out.raw[:out_len.value]


TABLES = {
    "empty": [],
    "example": [
        (0, "Почта", [("Логин", "ivan", 0), ("Телефон", "123-45-67", 1)], ["первая строка", "вторая"], True),
        (1, "Работа", [("Офис", "", 0)], [], False),
    ],
    "tree": [
        (0, "Alpha", [("url", "https://example.org", 2)], [], False),
        (0, "Beta", [("", "", 0)], ["", "x"], True),
        (2, "Gamma", [("pin", "0000", 3), ("other", "255", 255)], ["one"], True),
        (3, "Delta", [], [], False),
        (9, "Orphan", [("a", "b", 0)], [], False),
    ],
}


def main():
    rng = random.Random(20240601)
    text_dir = os.path.join(HERE, "seeds", "fuzz_cardtext")
    file_dir = os.path.join(HERE, "seeds", "fuzz_cardfile")
    strong_dir = os.path.join(HERE, "seeds", "fuzz_strongfile")
    os.makedirs(text_dir, exist_ok=True)
    os.makedirs(file_dir, exist_ok=True)
    os.makedirs(strong_dir, exist_ok=True)
    for name, table in TABLES.items():
        lines = card_text(table)
        with open(os.path.join(text_dir, name), "wb") as f:
            f.write("".join(line + "\n" for line in lines).encode())
        for password in (b"secret", "пароль".encode()[:16]):
            # The first byte picks the password length: 1 + byte % 16.
            data = bytes([len(password) - 1]) + password + card_file(lines, password, rng)
            with open(os.path.join(file_dir, f"{name}-{len(password)}"), "wb") as f:
                f.write(data)
    # Strong seeds draw from a generator of their own, so the old seeds stay as they were.
    strong_rng = random.Random(20261216)
    for name, table in TABLES.items():
        for password in (b"secret", "пароль".encode()[:16]):
            data = bytes([len(password) - 1]) + password + strong_file(card_text(table), password, strong_rng)
            with open(os.path.join(strong_dir, f"{name}-{len(password)}"), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
