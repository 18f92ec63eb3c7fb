#!/usr/bin/env python3
# Drumlet2's chunk in an Ardour session file, for both formats: a VST 2.x plug-in's state is its chunk
# in base64; a VST 3 plug-in's is a VST 3 preset in base64: "VST3", a version, the class ID as 32
# digits, the offset of a list of the parts that follow (the component's "Comp", which holds the
# chunk, and the controller's "Cont"), each listed by tag, offset and size.
# usage: ardour-chunk.py put SESSION CHUNK [KIND]   puts CHUNK as the state of both Drumlet2s, or of
#                                                   the one of KIND (lxvst or vst3) alone
#        ardour-chunk.py get SESSION OUT             writes OUT.vst2 and OUT.vst3, the chunks Ardour saved
import base64
import re
import struct
import sys


def processor(text, kind):
    # Up to its chunk: a side-chain input is a processor inside it, before the chunk.
    found = re.search(r'<Processor [^>]*name="Drumlet2"[^>]*type="%s".*?</chunk>' % kind, text, re.S)
    if not found:
        sys.exit("no %s Drumlet2 in the session" % kind)
    return found.group(0)


def chunk_text(block):
    return re.search(r"<chunk[^>]*>([^<]*)</chunk>", block).group(1)


def parts(preset):
    if preset[:4] != b"VST3":
        sys.exit("the VST 3 state is no VST 3 preset")
    offset = struct.unpack_from("<q", preset, 40)[0]
    if preset[offset:offset + 4] != b"List":
        sys.exit("the VST 3 preset has no list of its parts")
    count = struct.unpack_from("<i", preset, offset + 4)[0]
    listed = {}
    for k in range(count):
        tag, at, size = struct.unpack_from("<4sqq", preset, offset + 8 + 20 * k)
        listed[tag] = preset[at:at + size]
    return preset[:40], listed


def preset_of(head, listed):
    body, listing, at = b"", b"", 48
    for tag, data in listed.items():
        listing += struct.pack("<4sqq", tag, at, len(data))
        body += data
        at += len(data)
    return head + struct.pack("<q", at) + body + b"List" + struct.pack("<i", len(listed)) + listing


mode, session = sys.argv[1], sys.argv[2]
text = open(session).read()
kinds = sys.argv[4:5] if mode == "put" and len(sys.argv) > 4 else ["lxvst", "vst3"]
vst2 = processor(text, "lxvst") if "lxvst" in kinds else None
vst3 = processor(text, "vst3") if "vst3" in kinds else None
if mode == "put":
    chunk = open(sys.argv[3], "rb").read()
    if vst3:
        head, listed = parts(base64.b64decode(chunk_text(vst3)))
        listed[b"Comp"] = chunk
        text = text.replace(vst3, vst3.replace(chunk_text(vst3), base64.b64encode(preset_of(head, listed)).decode()))
    if vst2:
        text = text.replace(vst2, vst2.replace(chunk_text(vst2), base64.b64encode(chunk).decode()))
    open(session, "w").write(text)
elif mode == "get":
    open(sys.argv[3] + ".vst2", "wb").write(base64.b64decode(chunk_text(vst2)))
    open(sys.argv[3] + ".vst3", "wb").write(parts(base64.b64decode(chunk_text(vst3)))[1][b"Comp"])
else:
    sys.exit("usage: ardour-chunk.py put SESSION CHUNK | get SESSION OUT")
