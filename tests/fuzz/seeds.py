#!/usr/bin/env python3
"""Writes the hand-made seeds of the fuzz corpora (tests/fuzz/corpus/NAME/).

Every hostile name a test or a report has named goes into the offered-name
corpus, so each is a regression case of its own. Run it after adding a name;
it rewrites only the files it names ("seed-..."), never a finding kept beside
them. The receive-log seeds are valid logs that the fuzzer itself writes:
    QUORVEL_FUZZ_WRITE_SEEDS=tests/fuzz/corpus/receive_log build/fuzz/tests/fuzz/quorvel_fuzz_receive_log -runs=0
"""
import hashlib
import pathlib
import struct

CORPUS = pathlib.Path(__file__).resolve().parent / "corpus"


def units(text):
    """Every UTF-16 unit as 0xC0 and the unit, little-endian (FuzzInput.h)."""
    raw = text.encode("utf-16-le", "surrogatepass")
    return b"".join(b"\xc0" + raw[i:i + 2] for i in range(0, len(raw), 2))


def short_text(text):
    assert len(text.encode("utf-16-le", "surrogatepass")) // 2 < 256
    return bytes([len(text.encode("utf-16-le", "surrogatepass")) // 2]) + units(text)


def write(corpus, stem, data):
    folder = CORPUS / corpus
    folder.mkdir(parents=True, exist_ok=True)
    digest = hashlib.sha1(data).hexdigest()[:10]
    (folder / f"seed-{stem}-{digest}").write_bytes(data)


# Offered names, each with the first folder and file template and nothing
# standing; the nicks and numbers of chat titles and marker windows.
HOSTILE_NAMES = [
    "报价 2015(1).doc", "photos.2015", "README", "图片\U0001F600.jpg", "CONSOLE.txt", "COM10", "Makefile",
    "..\\..\\escape.txt", "../../etc/passwd", "a\\..\\..\\b.txt", "C:\\Windows\\x", "\\\\server\\share\\x",
    "a.txt:stream", "x:y.txt", "..report.txt", ".bashrc", ".txt", " .. x.txt", "..小明", "a.txt. . ", "abc. def",
    "..", ".", " . ", "", "???", "*.exe", "tab\there.txt", "\x01tab\tname", "bell\x07.txt", "del\x7f.txt",
    "c1\x85.txt", "invoice\u202etxt.exe", "\u3000a.txt\u00a0", "AUX", "aux", "nul.txt", "CON", "CON .txt",
    "COM0", "COM1", "COM\u00b9", "COM\u00b2", "lpt\u00b3.txt", "LPT9.tar.gz", "lpt0.log", "CONIN$", "conin$",
    "CLOCK$.txt", "x.lnk", "a.LOCAL", "x.url", "x.scf", "x.{20D04FE0-3AEA-1069-A2D8-08002B30309D}",
    "a\ud83d", "\ude00b.txt", "archive.tar.gz", "report.doc", "report.pdf", "合同.pdf", "报价.txt",
    "<昵称><日期>.txt", "it's; DROP TABLE RevFile;--.txt", "=cmd|' /C calc'!A0.csv", "a\x00b.txt",
    "\uff0e\uff0e\uff3cx.txt", "x" * 300 + ".txt", "图" * 200 + ".docx",
]
for i, name in enumerate(HOSTILE_NAMES):
    # storage 0, folder template 1 ("<日期>\<昵称>"), file template 0, a file offer, nothing taken
    for folder_offer in (0, 1):
        write("offered_name", f"name{i:02d}-{'folder' if folder_offer else 'file'}",
              bytes([0, 1, 0, folder_offer, 0]) + short_text("张三") + short_text("12345") + units(name))
NICKS_AND_NUMBERS = [("..", "0"), ("a/b:c?", "1"), ("张三等3人会话", ".."), ("CON", "1\\..\\.."), ("\x01x\t", "")]
for i, (nick, number) in enumerate(NICKS_AND_NUMBERS):
    write("offered_name", f"nick{i}", bytes([0, 3, 3, 0, 0]) + short_text(nick) + short_text(number) + units("a.txt"))
# Something stands at the name, its temporary name and its first number; transfers hold them too.
write("offered_name", "taken", bytes([0, 1, 0, 0, 0xFF]) + short_text("张三") + short_text("1") + units("report.doc"))
write("offered_name", "near-the-limit", bytes([5, 4, 1, 0, 0x0F]) + short_text("") + short_text("1") + units("x" * 60 + ".tar.gz"))


def settings_input(flags, ini, replies=(None, None, None)):
    out = bytes([flags])
    for data in (ini, *replies):
        out += b"\xff\xff" if data is None else struct.pack("<H", len(data)) + data
    return out


FULL_SETTINGS = ("[SETTING]\r\nckAutoRun=1\r\nckAutoStart=0\r\nEdtCkFileTime=2\r\nEdtShutWeek=-1\r\n"
                 "EdtShutDelay=0x1\r\nckStartMin=1\r\nCkStart=1\r\nckEnd=0\r\nckFail=1\r\n"
                 "GlobalStyle=<QQ>\\<日期>\\<昵称>\r\nGlobalFile=<昵称>-<文件名>\r\nckAutoShutDown=1\r\n"
                 "EdtShutTime=23:59:59\r\nGlobalPath=D:\\收件\\\r\nLogPassword=ovrq\r\n\r\n[Other]\r\nkept=yes\r\n")
write("settings_files", "full-utf8", settings_input(0, b"\xef\xbb\xbf" + FULL_SETTINGS.encode("utf-8"),
                                                    (b"\xef\xbb\xbf" + "您好\r\n<文件名>\r\n".encode("utf-8"), b"", None)))
write("settings_files", "full-utf16le", settings_input(2, b"\xff\xfe" + FULL_SETTINGS.encode("utf-16-le")))
write("settings_files", "full-utf16be", settings_input(4, b"\xfe\xff" + FULL_SETTINGS.encode("utf-16-be")))
write("settings_files", "full-gbk", settings_input(1, FULL_SETTINGS.encode("gbk"), ("收到\r\n".encode("gbk"),) * 3))
write("settings_files", "hostile", settings_input(6, (
    "garbage before\r\n[setting]\r\nCKAUTORUN = 7 \r\nEdtShutWeek=99\r\nEdtCkFileTime=-5\r\nEdtShutTime=25:61:61\r\n"
    "GlobalStyle=..\\..\\Windows\r\nGlobalFile=<文件名>.bak\r\nGlobalPath=relative\\x\r\n;comment=1\r\n"
    "[SETTING]\r\nno equals sign\r\n=empty key\r\nGlobalPath=\r\n").encode("utf-8"),
    (b"\r\r\n\n\x00after zero", b"\xff\xfe\x3d\xd8a\x00", b"\xef\xbb\xbf\xc3\x28")))
write("settings_files", "nothing-stands", settings_input(0, None, (None, None, None)))


def walk_node(flags, role, name_pick=None, text=None, kids=(), lie=None):
    """One node of the offer-walk input (offer_walk_fuzz.cpp's ReadTree)."""
    out = bytes([flags | (0x80 if lie is not None else 0), role])
    if text is not None:
        out += short_text(text)
    else:
        out += bytes([name_pick])
    if flags & 0x40:
        out += bytes([0])
    if flags & 1:  # an object: its children follow
        out += bytes([len(kids)]) + bytes(kids)
    if lie is not None:
        out += bytes([lie])
    return out


# Roles (kRoles): 0 pane, 1 list, 2 list item, 3 static text, 4 push button, 5 link.
# Names (kNames): 0 另存为, 1 继续接收, 2 MsgView, 3 搜索联系人, 4 a.txt, 5 b.zip, 6 none.
NAMED = 2 << 3
OBJ = 1 | 2  # an object with an enumerator
chat = bytes([6 - 1])  # six nodes
chat += walk_node(OBJ | NAMED, 0, 4, kids=(1, 3))        # root pane
chat += walk_node(OBJ | NAMED, 2, 4, kids=(2,))          # list item a.txt
chat += walk_node(NAMED, 4, 0)                           # 另存为
chat += walk_node(OBJ | NAMED, 2, 5, kids=(4, 5))        # list item b.zip
chat += walk_node(NAMED, 4, 1)                           # 继续接收
chat += walk_node(NAMED, 5, 0)                           # a link named 另存为
write("offer_walk", "two-offers", chat)
loop = bytes([2 - 1]) + walk_node(OBJ | NAMED, 0, 6, kids=(1, 1)) + walk_node(OBJ | NAMED, 0, 6, kids=(1, 1, 0))
write("offer_walk", "branching-loop", loop)
liar = bytes([2 - 1]) + walk_node(1 | NAMED, 0, 4, kids=(1,), lie=4) + walk_node(1 | NAMED, 2, 4, kids=(), lie=3)
write("offer_walk", "lying-counts", liar)
