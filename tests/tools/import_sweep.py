#!/usr/bin/env python3
"""Damaged model files through tobuna-model convert: every run ends by itself
with status 0 (converted) or 1 (refused, with a message), never by a signal,
and a refused one writes nothing, not even a temporary file.

The files are made here from small PLY (text and binary), Collada and glTF
(text and binary) models: cuts at spread and random places and mutants with
bytes changed, numbers replaced by extreme ones, and spans dropped or
repeated, from a fixed seed, so that every run tries the same cases.

Usage: import_sweep.py PATH-TO-TOBUNA-MODEL [--cases N]
(TOBUNA_SWEEP_KEEP=DIR keeps the files that fail there.)
"""
import os
import random
import re
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import model_fixtures  # noqa: E402

# Numbers that have broken importers: negative counts, offsets past any
# buffer, values past what the types hold.
EXTREMES = [b"-1", b"0", b"4000000000", b"2147483648", b"99999999999", b"1e308", b"-1e308",
            b"nan", b"65535", b"3"]
LIMITS = ["--import-seconds", "2", "--import-memory", "512"]


def collada(path):
    """A triangle and a quad in two nodes, one placed through a node library."""
    with open(path, "w") as out:
        out.write("""<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
<asset><unit name="meter" meter="1"/><up_axis>Y_UP</up_axis></asset>
<library_materials><material id="red" name="red"><instance_effect url="#fx"/></material></library_materials>
<library_effects><effect id="fx"><profile_COMMON><technique sid="t"><lambert>
<diffuse><color>1 0 0 1</color></diffuse></lambert></technique></profile_COMMON></effect></library_effects>
<library_geometries><geometry id="g" name="shape"><mesh>
<source id="p"><float_array id="pa" count="15">0 0 0 1 0 0 0 1 0 1 1 0 0.5 0.5 1</float_array>
<technique_common><accessor source="#pa" count="5" stride="3"><param name="X" type="float"/>
<param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
<vertices id="v"><input semantic="POSITION" source="#p"/></vertices>
<polylist count="2" material="m"><input semantic="VERTEX" source="#v" offset="0"/>
<vcount>3 4</vcount><p>0 1 4 0 1 3 2</p></polylist>
</mesh></geometry></library_geometries>
<library_nodes><node id="lib" name="libnode"><instance_geometry url="#g"/></node></library_nodes>
<library_visual_scenes><visual_scene id="s">
<node id="a" name="first"><translate>0 0 2</translate><instance_geometry url="#g">
<bind_material><technique_common><instance_material symbol="m" target="#red"/></technique_common></bind_material>
</instance_geometry></node>
<node id="b" name="second"><scale>2 2 2</scale><instance_node url="#lib"/></node>
</visual_scene></library_visual_scenes>
<scene><instance_visual_scene url="#s"/></scene>
</COLLADA>
""")


def binary_ply(path):
    """The octahedron as little-endian binary PLY."""
    header = ("ply\nformat binary_little_endian 1.0\nelement vertex %d\n"
              "property float x\nproperty float y\nproperty float z\n"
              "element face %d\nproperty list uchar int vertex_indices\nend_header\n"
              % (len(model_fixtures.OCTA), len(model_fixtures.OCTA_FACES)))
    body = b"".join(struct.pack("<3f", *v) for v in model_fixtures.OCTA)
    body += b"".join(struct.pack("<B3i", 3, *f) for f in model_fixtures.OCTA_FACES)
    with open(path, "wb") as out:
        out.write(header.encode() + body)


def seeds(folder):
    """The undamaged files, by name: their bytes."""
    makers = {"text.ply": model_fixtures.ply, "binary.ply": binary_ply, "scene.dae": collada,
              "two.gltf": model_fixtures.gltf, "two.glb": model_fixtures.gltf}
    files = {}
    for name, make in makers.items():
        path = os.path.join(folder, name)
        make(path)
        with open(path, "rb") as f:
            files[name] = f.read()
        os.remove(path)
    return files


def change(data, rng, kinds):
    """One change of a kind drawn from kinds: a number made extreme, a few
    bytes set at random, a span dropped, or a span repeated."""
    data = bytearray(data)
    kind = rng.choice(kinds)
    numbers = [m.span() for m in re.finditer(rb"-?\d+(\.\d+)?", bytes(data))]
    if kind == "number" and numbers:
        a, b = rng.choice(numbers)
        data[a:b] = rng.choice(EXTREMES)
    elif kind == "bytes":
        for _ in range(rng.randint(1, 4)):
            data[rng.randrange(len(data))] = rng.randrange(256)
    elif kind == "drop":
        a = rng.randrange(len(data))
        del data[a:a + rng.randint(1, 64)]
    elif kind == "repeat":
        a = rng.randrange(len(data))
        data[a:a] = data[a:a + rng.randint(1, 200)] * rng.randint(2, 50)
    return bytes(data)


# Mostly numbers, which keep a text file's syntax, so that the importers
# get past their parsers.
KINDS = ["number"] * 5 + ["bytes"] * 2 + ["drop", "repeat"]


def mutant(name, data, rng):
    """The file with one to three changes. A .glb's JSON and binary chunks
    are changed apart and mostly packed again with their lengths right."""
    changes = rng.choice([1] * 7 + [2] * 2 + [3])
    if not name.endswith(".glb"):
        for _ in range(changes):
            data = change(data, rng, KINDS)
        return data
    json_length = struct.unpack("<I", data[12:16])[0]
    text, rest = data[20:20 + json_length], data[20 + json_length + 8:]
    for _ in range(changes):
        if rng.random() < 0.7:
            text = change(text, rng, ["number"])
        else:
            rest = change(rest, rng, ["bytes", "drop"])
    if rng.random() < 0.2:
        return data[:20] + text + data[20 + json_length:20 + json_length + 8] + rest
    text += b" " * (-len(text) % 4)
    rest += b"\0" * (-len(rest) % 4)
    body = struct.pack("<II", len(text), 0x4E4F534A) + text
    body += struct.pack("<II", len(rest), 0x004E4942) + rest
    return struct.pack("<III", 0x46546C67, 2, 12 + len(body)) + body


def cases(files, count, rng):
    """(name, bytes) of count damaged files: a third cuts, the rest mutants."""
    names = sorted(files)
    made = []
    cuts = count // 3
    for k in range(cuts):
        name = names[k % len(names)]
        data = files[name]
        # Spread over the file, the first ones inside the header.
        at = (k // len(names)) * len(data) // max(1, cuts // len(names)) + rng.randrange(7)
        made.append(("cut%d-%s" % (k, name), data[:min(at, len(data) - 1)]))
    for k in range(count - cuts):
        name = names[k % len(names)]
        made.append(("mutant%d-%s" % (k, name), mutant(name, files[name], rng)))
    return made


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        sys.exit(2)
    tool = os.path.abspath(sys.argv[1])
    count = 300
    if len(sys.argv) == 4 and sys.argv[2] == "--cases":
        count = int(sys.argv[3])
    rng = random.Random(23)
    failures = []
    outcomes = {}
    with tempfile.TemporaryDirectory() as tmp:
        work = os.path.join(tmp, "work")
        os.mkdir(work)
        out = os.path.join(work, "out.dump")
        for name, data in cases(seeds(tmp), count, rng):
            path = os.path.join(work, name)
            with open(path, "wb") as f:
                f.write(data)
            try:
                run = subprocess.run([tool, "convert", path, out] + LIMITS, capture_output=True,
                                     timeout=300)
            except subprocess.TimeoutExpired:
                failures.append("%s: did not end within 300 s" % name)
                continue
            err = run.stderr.decode(errors="replace").strip()
            left = sorted(f for f in os.listdir(work) if f != name and f != "out.dump")
            written = os.path.exists(out)
            if run.returncode < 0:
                failures.append("%s: ended by signal %d: %s" % (name, -run.returncode, err[-300:]))
            elif run.returncode not in (0, 1):
                failures.append("%s: status %d: %s" % (name, run.returncode, err[-300:]))
            elif run.returncode == 1 and (not err or written):
                failures.append("%s: refused %s" % (name, "with a file written" if written
                                                    else "without a message"))
            elif run.returncode == 0 and not written:
                failures.append("%s: status 0 without the dump" % name)
            if left:
                failures.append("%s: left %s" % (name, left))
            keep = os.environ.get("TOBUNA_SWEEP_KEEP")
            if keep and failures and failures[-1].startswith(name):
                with open(os.path.join(keep, name), "wb") as f:
                    f.write(data)
            reason = "converted" if run.returncode == 0 else \
                "crashed" if "crashed (" in err else \
                "time" if "did not finish" in err else \
                "memory" if "more than" in err and "MiB" in err else "refused"
            outcomes[reason] = outcomes.get(reason, 0) + 1
            for f in [path, out] + [os.path.join(work, f) for f in left]:
                if os.path.exists(f):
                    os.remove(f)
    print("%d damaged files: %s" % (count, ", ".join("%d %s" % (n, r) for r, n in
                                                     sorted(outcomes.items()))))
    if failures:
        print("FAIL:\n" + "\n".join(failures[:40]))
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()
