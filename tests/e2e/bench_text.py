"""The bytes of the program's own text files (settings, reply files) on a bench.

The program writes them in the system's ANSI code page and, where that code
page cannot hold the text (Chinese on an English Windows), as UTF-8 behind a
byte-order mark. The harness writes and reads them the same way, for the code
page of the bench's language (the LANG of its env file).
"""
import os
import re
from pathlib import Path

UTF8_BOM = b"\xef\xbb\xbf"

# Wine's ANSI code page for a locale's language, where it is not 1252.
_CODE_PAGES = {"zh_CN": "gbk", "zh_SG": "gbk", "zh_TW": "cp950", "zh_HK": "cp950", "ja": "cp932",
               "ko": "cp949", "ru": "cp1251", "uk": "cp1251", "pl": "cp1250", "cs": "cp1250"}


def bench_lang():
    """LANG of the bench named by QUORVEL_BENCH_ENV, else the one a new bench gets."""
    env_file = os.environ.get("QUORVEL_BENCH_ENV")
    if env_file and Path(env_file).is_file():
        for line in Path(env_file).read_text(encoding="utf-8").splitlines():
            match = re.match(r"export LANG='?([^'\s]+)'?", line.strip())
            if match:
                return match.group(1)
    return os.environ.get("QUORVEL_BENCH_LANG") or "zh_CN.UTF-8"


def ansi_codec(lang=None):
    locale = (lang or bench_lang()).split(".")[0]
    return _CODE_PAGES.get(locale) or _CODE_PAGES.get(locale.split("_")[0]) or "cp1252"


def program_bytes(text):
    """The bytes the program itself would write for this text on the bench."""
    try:
        return text.encode(ansi_codec())
    except UnicodeEncodeError:
        return UTF8_BOM + text.encode("utf-8")


def program_text(raw):
    """A file of the program's read as the program reads it."""
    if raw.startswith(UTF8_BOM):
        return raw[len(UTF8_BOM):].decode("utf-8", errors="replace")
    return raw.decode(ansi_codec(), errors="replace")
