#!/usr/bin/env python3
"""Model files for tobuna-model's tests, made rather than shipped.

model_fixtures.py KIND OUT [ARG...]:
  scan OUT.obj STACKS SLICES [corner-normals]
                               a bumpy closed surface of triangles, no normals
                               (or with a normal written for every corner,
                               as some exporters do)
  cube OUT.obj                 a cube of six quads, no normals
  parts OUT.obj FACES          two objects of closed surfaces, three groups
                               with their materials (OUT.mtl beside), about
                               FACES triangles in all, no normals
  gltf OUT.gltf|OUT.glb [textured]
                               two nodes (one moved), two materials (the
                               first with a texture image that is not there)
  ply OUT.ply                  an ASCII octahedron without normals
  stl OUT.stl                  a binary STL octahedron, facet normals
  dump-gltf IN.dump OUT.gltf   a dump model exported as glTF: a node per
                               object, a primitive per group, its materials
  damaged DIR                  files damaged as the importer library's users
                               have met them (see damaged() for the list)
"""
import base64
import json
import math
import struct
import sys


def surface(stacks, slices, radius, centre, bumps):
    """A closed surface of a sphere's topology, wrinkled like a scan."""
    cx, cy, cz = centre
    verts = [(cx, cy + radius, cz)]
    for i in range(1, stacks):
        theta = math.pi * i / stacks
        for j in range(slices):
            phi = 2 * math.pi * j / slices
            r = radius * (1 + bumps * math.sin(5 * theta) * math.cos(7 * phi))
            verts.append((cx + r * math.sin(theta) * math.cos(phi), cy + r * math.cos(theta),
                          cz + r * math.sin(theta) * math.sin(phi)))
    verts.append((cx, cy - radius, cz))
    last = len(verts) - 1
    ring = lambda i, j: 1 + (i - 1) * slices + j % slices
    faces = []
    for j in range(slices):  # counter-clockwise seen from outside
        faces.append((0, ring(1, j + 1), ring(1, j)))
        faces.append((last, ring(stacks - 1, j), ring(stacks - 1, j + 1)))
    for i in range(1, stacks - 1):
        for j in range(slices):
            a, b, c, d = ring(i, j), ring(i, j + 1), ring(i + 1, j + 1), ring(i + 1, j)
            faces.append((a, b, c))
            faces.append((a, c, d))
    return verts, faces


def write_obj(path, parts, mtllib=None, corner_normals=False):
    """parts: (object, group, material, verts, faces) with 0-based faces;
    corner_normals: each corner gets a "vn" line of its own, pointing away
    from the origin."""
    with open(path, "w") as out:
        if mtllib:
            out.write("mtllib %s\n" % mtllib)
        base = 1
        for obj, group, material, verts, faces in parts:
            if obj:
                out.write("o %s\n" % obj)
            for v in verts:
                out.write("v %.6f %.6f %.6f\n" % v)
            out.write("g %s\n" % group)
            if material:
                out.write("usemtl %s\n" % material)
            for k, f in enumerate(faces):
                if corner_normals:
                    for i in f:
                        x, y, z = verts[i]
                        r = math.sqrt(x * x + y * y + z * z)
                        out.write("vn %.6f %.6f %.6f\n" % (x / r, y / r, z / r))
                    out.write("f " + " ".join("%d//%d" % (base + i, 3 * k + c + 1)
                                              for c, i in enumerate(f)) + "\n")
                else:
                    out.write("f " + " ".join(str(base + i) for i in f) + "\n")
            base += len(verts)


def scan(path, stacks, slices, normals=None):
    verts, faces = surface(int(stacks), int(slices), 1.0, (0, 0, 0), 0.06)
    write_obj(path, [(None, "default", None, verts, faces)],
              corner_normals=normals == "corner-normals")


def cube(path):
    verts = [(x, y, z) for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)]
    quads = [(0, 1, 3, 2), (4, 6, 7, 5), (0, 4, 5, 1), (2, 3, 7, 6), (0, 2, 6, 4), (1, 5, 7, 3)]
    write_obj(path, [("cube", "sides", None, verts, quads)])


def parts(path, faces):
    """Faces split 1 : 1 : 2 between the groups."""
    def dims(n):  # stacks and slices for about n triangles
        s = max(4, int(math.sqrt(n / 2)))
        return s, max(4, n // (2 * s))
    quarter = int(faces) // 4
    body = surface(*dims(2 * quarter), 1.0, (0, 0, 0), 0.05)
    ear = surface(*dims(quarter), 0.45, (0.8, 0.9, 0), 0.0)
    ball = surface(*dims(quarter), 0.6, (2.2, 0, 0), 0.03)
    mtl = path[:-4] + ".mtl"
    with open(mtl, "w") as out:
        for name, rgb in (("grey", "0.6 0.6 0.65"), ("pink", "1 0.6 0.7"), ("red", "0.9 0.1 0.1")):
            out.write("newmtl %s\nKd %s\n" % (name, rgb))
    write_obj(path, [("creature", "skin", "grey") + body, (None, "ear", "pink") + ear,
                     ("ball", "rubber", "red") + ball], mtllib=mtl.rsplit("/", 1)[-1])


def gltf_document(nodes, meshes, materials, chunks):
    """A glTF 2.0 document over one buffer made of the chunks (bytes)."""
    buffer = b""
    views, accessors = [], []
    for data, kind, count, ctype, bounds in chunks:
        while len(buffer) % 4:
            buffer += b"\0"
        views.append({"buffer": 0, "byteOffset": len(buffer), "byteLength": len(data)})
        accessor = {"bufferView": len(views) - 1, "componentType": ctype, "count": count,
                    "type": kind}
        if bounds:
            accessor["min"], accessor["max"] = bounds
        accessors.append(accessor)
        buffer += data
    doc = {"asset": {"version": "2.0", "generator": "tobuna model tests"},
           "scene": 0, "scenes": [{"nodes": list(range(len(nodes)))}], "nodes": nodes,
           "meshes": meshes, "materials": materials, "accessors": accessors,
           "bufferViews": views, "buffers": [{"byteLength": len(buffer)}]}
    return doc, buffer


class Chunks:
    """Accessor data for primitives: positions, optional normals, indices."""
    def __init__(self):
        self.list = []

    def add_vec3(self, values):
        flat = [c for v in values for c in v]
        bounds = ([min(v[i] for v in values) for i in range(3)],
                  [max(v[i] for v in values) for i in range(3)])
        self.list.append((struct.pack("<%df" % len(flat), *flat), "VEC3", len(values), 5126,
                          bounds))
        return len(self.list) - 1

    def add_indices(self, indices):
        self.list.append((struct.pack("<%dI" % len(indices), *indices), "SCALAR", len(indices),
                          5125, None))
        return len(self.list) - 1


def save_gltf(path, doc, buffer):
    if path.endswith(".glb"):
        doc["buffers"][0].pop("uri", None)
        text = json.dumps(doc).encode()
        text += b" " * (-len(text) % 4)
        buffer += b"\0" * (-len(buffer) % 4)
        body = struct.pack("<II", len(text), 0x4E4F534A) + text
        body += struct.pack("<II", len(buffer), 0x004E4942) + buffer
        with open(path, "wb") as out:
            out.write(struct.pack("<III", 0x46546C67, 2, 12 + len(body)) + body)
    else:
        doc["buffers"][0]["uri"] = ("data:application/octet-stream;base64," +
                                    base64.b64encode(buffer).decode())
        with open(path, "w") as out:
            json.dump(doc, out)


def gltf(path, textured=None):
    """A box node and an octahedron node moved up by 2, a material each."""
    chunks = Chunks()
    box = [(x, y, z) for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)]
    box_tris = [0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3]
    octa = [(1, 0, 0), (-1, 0, 0), (0, 1, 0), (0, -1, 0), (0, 0, 1), (0, 0, -1)]
    octa_tris = [0, 2, 4, 2, 1, 4, 1, 3, 4, 3, 0, 4, 2, 0, 5, 1, 2, 5, 3, 1, 5, 0, 3, 5]
    p0, i0 = chunks.add_vec3(box), chunks.add_indices(box_tris)
    p1, i1 = chunks.add_vec3(octa), chunks.add_indices(octa_tris)
    meshes = [{"name": "box", "primitives": [{"attributes": {"POSITION": p0}, "indices": i0,
                                               "material": 0}]},
              {"name": "gem", "primitives": [{"attributes": {"POSITION": p1}, "indices": i1,
                                               "material": 1}]}]
    materials = [{"name": "blue", "pbrMetallicRoughness": {"baseColorFactor": [0.1, 0.2, 0.9, 1]}},
                 {"name": "gold", "pbrMetallicRoughness": {"baseColorFactor": [1, 0.8, 0.1, 1]}}]
    nodes = [{"name": "crate", "mesh": 0},
             {"name": "jewel", "mesh": 1, "translation": [0, 2, 0]}]
    doc, buffer = gltf_document(nodes, meshes, materials, chunks.list)
    if textured == "textured":
        doc["images"] = [{"uri": "wood.png"}]
        doc["textures"] = [{"source": 0}]
        materials[0]["pbrMetallicRoughness"]["baseColorTexture"] = {"index": 0}
    save_gltf(path, doc, buffer)


OCTA = [(1, 0, 0), (-1, 0, 0), (0, 1, 0), (0, -1, 0), (0, 0, 1), (0, 0, -1)]
OCTA_FACES = [(0, 2, 4), (2, 1, 4), (1, 3, 4), (3, 0, 4), (2, 0, 5), (1, 2, 5), (3, 1, 5), (0, 3, 5)]


def ply(path):
    with open(path, "w") as out:
        out.write("ply\nformat ascii 1.0\nelement vertex 6\nproperty float x\nproperty float y\n"
                  "property float z\nelement face 8\nproperty list uchar int vertex_indices\n"
                  "end_header\n")
        for v in OCTA:
            out.write("%g %g %g\n" % v)
        for f in OCTA_FACES:
            out.write("3 %d %d %d\n" % f)


def stl(path):
    with open(path, "wb") as out:
        out.write(b"tobuna test octahedron".ljust(80, b" "))
        out.write(struct.pack("<I", len(OCTA_FACES)))
        for f in OCTA_FACES:
            a, b, c = (OCTA[i] for i in f)
            u = [b[k] - a[k] for k in range(3)]
            w = [c[k] - a[k] for k in range(3)]
            n = (u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0])
            out.write(struct.pack("<12fH", *n, *a, *b, *c, 0))


def read_dump(path):
    """The dump format: scale, pools, then material/object/group records."""
    data = open(path, "rb").read()
    at = 0

    def take(fmt):
        nonlocal at
        values = struct.unpack_from("<" + fmt, data, at)
        at += struct.calcsize("<" + fmt)
        return values

    def name():
        nonlocal at
        end = data.index(b"\0", at)
        text = data[at:end].decode()
        at = end + 1
        return text
    scale = float(take("H")[0])
    count = take("I")[0]
    verts = [tuple(q / scale for q in take("3h")) for _ in range(count)]
    count = take("I")[0]
    normals = [tuple(q / scale for q in take("3h")) for _ in range(count)]
    materials, objects = [], []
    while at < len(data):
        tag = data[at:at + 1]
        at += 1
        if tag == b"m":
            materials.append((name(), take("11f")))
        elif tag == b"o":
            objects.append((name(), []))
        elif tag == b"g":
            group, material = name(), name()
            faces = []
            for _ in range(take("H")[0]):
                n = take("B")[0]
                faces.append((take("%dH" % n), take("%dH" % n)))
            objects[-1][1].append((group, material, faces))
        elif tag == b"q":
            break
    return verts, normals, materials, objects


def dump_gltf(dump_path, path):
    """Polygons are fanned into triangles, as glTF holds only those."""
    verts, normals, materials, objects = read_dump(dump_path)
    chunks = Chunks()
    names = [m[0] for m in materials]
    gltf_materials = [{"name": m, "pbrMetallicRoughness": {
        "baseColorFactor": [v[3], v[4], v[5], 1.0], "metallicFactor": 0.0}}
        for m, v in materials]
    meshes, nodes = [], []
    for obj, groups in objects:
        primitives = []
        for group, material, faces in groups:
            corners, index, tris = [], {}, []
            for vi, ni in faces:
                ids = []
                for v, n in zip(vi, ni):
                    if (v, n) not in index:
                        index[(v, n)] = len(corners)
                        corners.append((v, n))
                    ids.append(index[(v, n)])
                for k in range(1, len(ids) - 1):
                    tris += [ids[0], ids[k], ids[k + 1]]
            p = chunks.add_vec3([verts[v] for v, _ in corners])
            n = chunks.add_vec3([normals[n] for _, n in corners])
            i = chunks.add_indices(tris)
            primitives.append({"attributes": {"POSITION": p, "NORMAL": n}, "indices": i,
                               "material": names.index(material)})
        meshes.append({"name": obj + "_mesh", "primitives": primitives})
        nodes.append({"name": obj, "mesh": len(meshes) - 1})
    save_gltf(path, *gltf_document(nodes, meshes, gltf_materials, chunks.list))


def collada(path, geometry_url="#tri", float_count="9", accessor="", nodes=None,
            library_nodes=""):
    """A Collada triangle, its parts replaceable with damaged ones."""
    nodes = nodes or '<node id="n" name="tri"><instance_geometry url="%s"/></node>' % geometry_url
    with open(path, "w") as out:
        out.write("""<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
<asset><unit name="meter" meter="1"/><up_axis>Y_UP</up_axis></asset>
<library_geometries><geometry id="tri" name="tri"><mesh>
<source id="p"><float_array id="pa" count="%s">0 0 0 1 0 0 0 1 0</float_array>
<technique_common><accessor source="#pa" count="3" stride="3"%s><param name="X" type="float"/>
<param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
<vertices id="v"><input semantic="POSITION" source="#p"/></vertices>
<triangles count="1"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 2</p></triangles>
</mesh></geometry></library_geometries>
%s
<library_visual_scenes><visual_scene id="s">%s</visual_scene></library_visual_scenes>
<scene><instance_visual_scene url="#s"/></scene>
</COLLADA>
""" % (float_count, accessor, library_nodes, nodes))


def damaged(folder):
    """Each file named for its damage."""
    def at(name):
        return folder + "/" + name
    ply(at("octa.ply"))
    text = open(at("octa.ply")).read()
    body = text.index("end_header") + len("end_header\n")
    open(at("cut-in-header.ply"), "w").write(text[:body - 20])
    open(at("cut-after-header.ply"), "w").write(text[:body + 10])
    faces = text.replace("element face 8", "element face 100")
    open(at("100-faces-2-given.ply"), "w").write(faces[:faces.index("3 ") + 12])
    facets = "".join(" facet normal 0 0 1\n  outer loop\n" +
                     "".join("   vertex %g %g %g\n" % OCTA[i] for i in f) +
                     "  endloop\n endfacet\n" for f in OCTA_FACES)
    stl_text = "solid octa\n" + facets + "endsolid octa\n"
    open(at("text.stl"), "w").write(stl_text)
    open(at("cut.stl"), "w").write(stl_text[:stl_text.index(" facet", 400)])
    open(at("brackets.gltf"), "w").write("[" * 200000)
    open(at("empty.gltf"), "w").close()
    open(at("broken.gltf"), "w").write('{"asset": {"version": "2.0"}, "nodes": [')
    gltf(at("two.gltf"))
    gltf(at("two.glb"))
    doc = json.load(open(at("two.gltf")))

    def variant(name, **changes):
        copy = json.loads(json.dumps(doc))
        copy.update(changes)
        json.dump(copy, open(at(name), "w"))
    box = dict(doc["meshes"][0], name="m")
    variant("pivot-node.gltf", nodes=[{"name": "pivot_cube", "mesh": 0}], scenes=[{"nodes": [0]}],
            meshes=[box])
    variant("scale-0.gltf", nodes=[{"name": "flat", "mesh": 0, "scale": [0, 0, 0]}],
            scenes=[{"nodes": [0]}])
    chain = [{"name": "n%d" % i, "children": [i + 1]} for i in range(7000)]
    variant("nested-7000.gltf", nodes=chain + [{"name": "leaf", "mesh": 0}], scenes=[{"nodes": [0]}])
    shared = [{"name": "d%d" % i, "children": [i + 1, i + 1]} for i in range(35)]
    variant("shared-35.gltf", nodes=shared + [{"name": "leaf", "mesh": 0}],
            scenes=[{"nodes": [0]}])
    meshes = json.loads(json.dumps(doc["meshes"]))
    meshes[0]["primitives"][0]["attributes"]["POSITION"] = 1
    variant("position-is-index.gltf", meshes=meshes)
    buffers = [{"byteLength": doc["buffers"][0]["byteLength"], "uri": "fifo.bin"}]
    variant("buffer-fifo.gltf", buffers=buffers)
    nodes = json.loads(json.dumps(doc["nodes"]))
    nodes[0]["name"] = "\u00e9" * 600           # 1200 bytes, cut at 999
    variant("long-name.gltf", nodes=nodes)
    glb = bytearray(open(at("two.glb"), "rb").read())
    glb[12:16] = struct.pack("<I", 0xFFFFFFFF)   # a JSON chunk of 4 GiB
    open(at("json-4gib.glb"), "wb").write(bytes(glb))
    collada(at("missing-geometry.dae"), geometry_url="#nothere")
    collada(at("float-count-minus-1.dae"), float_count="-1")
    collada(at("huge-offset.dae"), accessor=' offset="4000000000"')
    collada(at("node-cycle.dae"), nodes='<node id="top"><instance_node url="#a"/></node>',
            library_nodes='<library_nodes><node id="a"><instance_geometry url="#tri"/>'
                          '<instance_node url="#b"/></node><node id="b"><instance_node url="#a"/>'
                          '</node></library_nodes>')
    deep = "".join('<node id="d%d">' % i for i in range(20000))
    collada(at("nested-20000.dae"), nodes=deep + '<instance_geometry url="#tri"/>' + "</node>" * 20000)


if __name__ == "__main__":
    kind, args = sys.argv[1], sys.argv[2:]
    {"scan": scan, "cube": cube, "parts": parts, "gltf": gltf, "ply": ply, "stl": stl,
     "dump-gltf": dump_gltf, "damaged": damaged}[kind](*args)
