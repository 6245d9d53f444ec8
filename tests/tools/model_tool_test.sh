#!/usr/bin/env bash
# tobuna-model as a user runs it: convert, info, errors and exit statuses.
# Usage: model_tool_test.sh PATH-TO-TOBUNA-MODEL SOURCE-DIR PATH-TO-TOBUNA-MAKE-ASSETS
set -u
tool=$1
src=$2
make_assets=$3
. "$(dirname "$0")/../lib/common.sh"
keep_going

# Convert the mouse from the generator's OBJ and compare with data/.
mkdir "$tmp/obj"
"$make_assets" "$tmp/obj" || fail "tobuna-make-assets"
cd "$tmp/obj"
expect_status 0 "$tool" convert hiiri.obj "$tmp/hiiri.dump"
cmp -s "$tmp/hiiri.dump" "$src/data/hiiri.dump" || fail "converted mouse differs from data/hiiri.dump"
cd "$tmp"

expect_status 0 "$tool" info "$tmp/hiiri.dump"
grep -q '^  key: mesh, [0-9]* faces, turns about pivot_key$' out || fail "info does not show the key's pivot"
grep -q '^  tail: mesh, [0-9]* faces, turns about pivot_tail$' out || fail "info does not show the tail's pivot"
grep -q '^  ruumis: ' out || fail "info does not list the ruumis material"
faces=$(sed -n 's/^  [0-9]* vertices, [0-9]* normals, \([0-9]*\) faces$/\1/p' out)
[ -n "$faces" ] || fail "info counts"

expect_status 0 "$tool" info --json "$tmp/obj/hiiri.obj"
if command -v python3 >/dev/null; then
    python3 -c 'import json, sys; d = json.load(open(sys.argv[1])); assert d["faces"] == int(sys.argv[2]), d["faces"]; assert any(o["name"] == "tail" and o["pivot"] == "pivot_tail" for o in d["objects"])' out "$faces" \
        || fail "info --json is not the expected JSON"
fi

# Bad input: a clear message and status 1, nothing written.
printf 'v 0 0 0\nv 1 0 0\nf 1 2 7\n' >bad.obj
expect_status 1 "$tool" convert bad.obj out.dump
grep -q '^bad.obj:3: vertex index in "7" is outside the vertices$' err || fail "bad index message: $(cat err)"
[ ! -e out.dump ] || fail "a refused conversion wrote a file"


# Text after a NUL byte would be lost: the NUL is an error naming its offset,
# and so any binary file is refused.
printf 'v 0 0 0\nv 1 0 0\n\000v 0 1 0\nf 1 2 3\n' >nul.obj
expect_status 1 "$tool" convert nul.obj out.dump
grep -q '^nul.obj:3: NUL byte at offset 16$' err || fail "NUL byte message: $(cat err)"
expect_status 1 "$tool" convert /bin/ls out.dump
grep -q '^/bin/ls:1: NUL byte at offset [0-9]*$' err || fail "binary file message: $(cat err)"
[ ! -e out.dump ] || fail "a file with a NUL byte was converted"

# Material values must be finite numbers, like coordinates.
printf 'newmtl red\nKd nan 0 0\n' >nan.mtl
printf 'mtllib nan.mtl\nv 0 0 0\nusemtl red\nf 1 1 1\n' >nan.obj
expect_status 1 "$tool" convert nan.obj out.dump
grep -q '^nan.obj: material "red" has a value that is not a finite number in its diffuse colour (Kd)$' err || fail "NaN material message: $(cat err)"
[ ! -e out.dump ] || fail "a material with NaN was written"

printf 'o\x01' >broken.dump
expect_status 1 "$tool" info broken.dump
grep -q '^broken.dump: byte 2: vertex count cut short$' err || fail "broken dump message: $(cat err)"

expect_status 1 "$tool" info missing.obj
grep -q '^missing.obj: cannot open' err || fail "missing file message: $(cat err)"

# Pictures: each mode, and a title frame from the data directory.
for mode in outlined solid wire; do
    expect_status 0 "$tool" render "$src/data/hiiri.dump" "$tmp/mouse-$mode.png" --mode $mode --size 96x64 --yaw 45
    [ "$(head -c 8 "$tmp/mouse-$mode.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] || fail "render $mode wrote no PNG"
done
expect_status 1 "$tool" render "$tmp/broken.dump" "$tmp/x.png"
grep -q '^.*broken.dump: byte 2: vertex count cut short$' err || fail "render of a broken file: $(cat err)"
expect_status 2 "$tool" render "$src/data/hiiri.dump" x.png --mode shaded
expect_status 2 "$tool" render "$src/data/hiiri.dump" x.png --size 0x10
(cd "$src" && "$tool" title "$tmp/title.png" --time 9000 --flags 3 --size 64x48) >"$tmp/out" 2>"$tmp/err" \
    || fail "title: $(cat "$tmp/err")"
[ -s "$tmp/title.png" ] || fail "title wrote no picture"
expect_status 1 "$tool" title "$tmp/title.png" --time 0   # no data/ here
grep -q '^data/hiiri.dump: cannot open' err || fail "title without data: $(cat err)"
expect_status 2 "$tool" title "$tmp/title.png"
expect_status 2 "$tool" title "$tmp/title.png" --time 0 --msaa 5
grep -qF -- '--msaa takes 1, 2, 4 or 8 samples a pixel' err || fail "title --msaa 5: $(cat err)"

# A main-scene frame from the show's models (run from the repository root).
# pixels FILE HEX: how many pixels of that colour the PNG holds.
pixels() {
    convert "$1" -format %c histogram:info:- | awk -v c="$2" '$3 == c { n += $1 } END { print n + 0 }'
}
if command -v convert >/dev/null; then
    floor_dark='#4C331A' floor_light='#FFFFFF' fence='#DBA866' outline='#000000'
    # Without multisampling: the counts below are of exact colours.
    scene() { (cd "$src" && "$tool" scene --msaa 1 "$@") >"$tmp/out" 2>"$tmp/err"; }
    scene "$tmp/scene.png" --size 120x90 --steps 60 --glide 0.2 || fail "scene: $(cat "$tmp/err")"
    [ "$(od -An -tx1 -j12 -N12 "$tmp/scene.png" | tr -d ' \n')" = 49484452000000780000005a ] \
        || fail "scene is not a 120x90 PNG"
    # Seen from above: the checkered floor fills most of the frame, the fence
    # runs round it, and the mice and balls add colours of their own.
    total=$((120 * 90))
    dark=$(pixels "$tmp/scene.png" "$floor_dark") light=$(pixels "$tmp/scene.png" "$floor_light")
    edge=$(pixels "$tmp/scene.png" "$fence") black=$(pixels "$tmp/scene.png" "$outline")
    others=$((total - dark - light - edge - black))
    [ $((dark * 5)) -gt $total ] && [ $((light * 5)) -gt $total ] || fail "scene has no floor ($dark dark, $light light)"
    [ $((edge * 50)) -gt $total ] || fail "scene has no fence ($edge pixels)"
    [ "$others" -gt 40 ] || fail "scene shows no mice or balls ($others pixels of other colours)"
    scene "$tmp/empty.png" --size 120x90 --steps 60 --glide 0.2 --mice 0 --balls 0 || fail "empty scene"
    empty=$(( total - $(pixels "$tmp/empty.png" "$floor_dark") - $(pixels "$tmp/empty.png" "$floor_light") \
              - $(pixels "$tmp/empty.png" "$fence") - $(pixels "$tmp/empty.png" "$outline") ))
    [ "$empty" = 0 ] || fail "a scene without mice or balls has $empty pixels of other colours"
    scene "$tmp/again.png" --size 120x90 --steps 60 --glide 0.2 || fail "scene again"
    cmp -s "$tmp/scene.png" "$tmp/again.png" || fail "the same scene drew differently"
    scene "$tmp/follow.png" --size 120x90 --steps 60 --glide 0.2 --camera 3 --follow ball --height 0.3 --tilt 10 \
        || fail "scene following a ball: $(cat "$tmp/err")"
    cmp -s "$tmp/scene.png" "$tmp/follow.png" && fail "another camera draws the same frame"
else
    fail "the scene checks need ImageMagick's convert"
fi
# Bad options: status 2 and the reason.
while IFS='|' read -r bad reason; do
    # shellcheck disable=SC2086
    expect_status 2 "$tool" scene "$tmp/x.png" $bad
    grep -qF "tobuna-model: $reason" err || fail "scene $bad: $(cat err)"
done <<'EOF_CASES'
--mice -1|--mice takes a count 0 to 1000
--mice 1001|--mice takes a count 0 to 1000
--balls x|--balls takes a count 0 to 1000
--steps 0|--steps takes a count 1 to 1000000
--camera 7|--camera takes a mode 0 to 6
--follow cat|--follow takes mouse or ball
--glide 0|--glide takes seconds above 0
--seed 1.5|--seed takes a whole number 0 to 4294967295
--seed -1|--seed takes a whole number 0 to 4294967295
--size 0x10|--size takes WIDTHxHEIGHT, each 1 to 8192
--height high|--height takes floor units
--tilt|unknown option for scene, or an option without its value
--bogus 1|unknown option for scene, or an option without its value
--msaa 3|--msaa takes 1, 2, 4 or 8 samples a pixel
--msaa 16|--msaa takes 1, 2, 4 or 8 samples a pixel
--msaa 0|--msaa takes 1, 2, 4 or 8 samples a pixel
EOF_CASES
expect_status 2 "$tool" scene
expect_status 2 "$tool" scene "$tmp/x.png" "$tmp/y.png"
[ ! -e "$tmp/x.png" ] || fail "a refused scene wrote a picture"
expect_status 1 "$tool" scene "$tmp/x.png" --steps 1   # no data/ here
grep -q '^data/hiiri.dump: cannot open' err || fail "scene without data: $(cat err)"

# Models as people have them: scans without normals, big exports, missing
# material libraries and formats other than OBJ. The fixtures are made here.
fixtures="$src/tests/tools/model_fixtures.py"
# field EXPR: a value of the JSON in $tmp/out (info --json), d being the
# object and f(LIST) its numbers as floats rounded to 4 places.
field() {
    python3 -c 'import json, sys; d = json.load(open(sys.argv[1])); f = lambda v: [round(float(x), 4) + 0 for x in v]; print(eval(sys.argv[2]))' \
        "$tmp/out" "$1"
}
# silhouette PNG MASK: the picture's pixels that are not background, black on white.
silhouette() { convert "$1" -fill black +opaque '#CCCCCC' -fill white -opaque '#CCCCCC' "$2"; }
# differing MASK MASK: how many pixels two masks differ in.
differing() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1; }
# black MASK: how many pixels a mask covers.
black() { pixels "$1" '#000000'; }

# A scan: one closed surface of 71820 triangles and 35912 vertices without
# normals. Smooth normals keep the pool near the vertex count, and the one
# group, over what a dump group holds, is stored as two of its name.
python3 "$fixtures" scan scan.obj 190 190 || fail "scan fixture"
expect_status 0 "$tool" convert scan.obj scan.dump
grep -q '^scan.obj: group "default" of object "default" has 71820 faces; it is stored as 2 groups of that name, as a dump group holds at most 65535$' out \
    || fail "the split of a large group is not reported: $(cat out err)"
expect_status 0 "$tool" info --json scan.dump
[ "$(field 'd["faces"]')" = 71820 ] || fail "scan faces: $(field 'd["faces"]')"
[ "$(field 'd["vertices"]')" = 35912 ] || fail "scan vertices: $(field 'd["vertices"]')"
[ "$(field '[g["name"] for g in d["objects"][0]["groups"]]')" = "['default', 'default']" ] || fail "scan groups"
normals=$(field 'd["normals"]')
[ "$normals" -ge 35912 ] && [ "$normals" -le 37000 ] || fail "scan normal pool of $normals, not near its 35912 vertices"
# Its flat version (drawn, as it cannot be stored) has the same outlined look:
# outlines come from the shape, not the normals.
expect_status 0 "$tool" render scan.dump scan-smooth.png --size 160x160
expect_status 0 "$tool" render scan.obj scan-flat.png --size 160x160 --normals flat
silhouette scan-smooth.png smooth-mask.png
silhouette scan-flat.png flat-mask.png
[ "$(differing scan-smooth.png scan-flat.png)" -lt 64 ] || fail "smooth and flat scans draw differently outlined"
# Lit, the smooth one has no facets: neighbouring pixels of the sphere's
# middle differ little, where the flat one's steps show.
expect_status 0 "$tool" render scan.dump scan-solid.png --size 160x160 --mode solid
expect_status 0 "$tool" render scan.obj scan-solid-flat.png --size 160x160 --mode solid --normals flat
roughness() { convert "$1" -crop 40x40+60+60 -colorspace gray -morphology edge diamond:1 -format '%[fx:mean]' info:; }
awk -v s="$(roughness scan-solid.png)" -v f="$(roughness scan-solid-flat.png)" 'BEGIN { exit !(s < f) }' \
    || fail "the smooth scan is no smoother lit than the flat one"

# An exporter's normal for every corner (85680 of them, over the bound, for
# 14282 vertices): each distinct one is stored once, and the model converts.
python3 "$fixtures" scan corners.obj 120 120 corner-normals || fail "corner normals fixture"
expect_status 0 "$tool" convert corners.obj corners.dump
grep -q '^corners.obj: 71398 repeated normals stored once$' out || fail "repeated normals: $(cat out err)"
expect_status 0 "$tool" info --json corners.dump
[ "$(field 'd["normals"]')" = 14282 ] || fail "corner normals: $(field 'd["normals"]') stored"

# The crease: a cube's faces meet at 90 degrees, so at the default 60 each
# corner keeps three normals (the six face normals, each stored once); a
# crease over 90 smooths each corner to one normal of its own.
python3 "$fixtures" cube cube.obj || fail "cube fixture"
while IFS='|' read -r options want; do
    # shellcheck disable=SC2086
    expect_status 0 "$tool" info --json cube.obj $options
    [ "$(field 'd["normals"]')" = "$want" ] || fail "cube with '$options': $(field 'd["normals"]') normals, not $want"
done <<'EOF_CASES'
|6
--crease 89|6
--crease 100|8
--normals flat|6
--normals flat --crease 100|6
EOF_CASES

# --max-faces on 100732 triangles in two objects and three groups: under the
# budget, every object and group kept (a dump file holds its lists in the
# other order), the bounds within 3 per cent and the silhouette close to the
# original's.
python3 "$fixtures" parts parts.obj 102000 || fail "parts fixture"
expect_status 0 "$tool" convert parts.obj parts.dump --max-faces 20000
grep -q '^parts.obj: simplified from 100732 faces and 50372 vertices to [0-9]* faces and [0-9]* vertices$' out \
    || fail "no simplification report: $(cat out err)"
expect_status 0 "$tool" info --json parts.obj
before=$(field 'sorted((o["name"], sorted((g["name"], g["material"]) for g in o["groups"])) for o in d["objects"])')
box_before=$(field 'd["bounds"]["min"] + d["bounds"]["max"]')
expect_status 0 "$tool" info --json parts.dump
faces=$(field 'd["faces"]')
[ "$faces" -le 20000 ] && [ "$faces" -ge 15000 ] || fail "simplified to $faces faces, not just under 20000"
[ "$(field 'sorted((o["name"], sorted((g["name"], g["material"]) for g in o["groups"])) for o in d["objects"])')" = "$before" ] \
    || fail "simplification lost objects or groups: $before"
python3 -c 'import sys; a = eval(sys.argv[1]); b = eval(sys.argv[2]); ext = [a[i + 3] - a[i] for i in range(3)]; sys.exit(any(abs(a[i] - b[i]) > 0.03 * ext[i % 3] for i in range(6)))' \
    "$box_before" "$(field 'd["bounds"]["min"] + d["bounds"]["max"]')" || fail "simplification moved the bounds"
for mode in outlined solid; do
    expect_status 0 "$tool" render parts.obj parts-$mode.png --size 200x200 --mode $mode
    expect_status 0 "$tool" render parts.dump parts-small-$mode.png --size 200x200 --mode $mode
done
silhouette parts-outlined.png parts-mask.png
silhouette parts-small-outlined.png parts-small-mask.png
covered=$(black parts-mask.png) off=$(differing parts-mask.png parts-small-mask.png)
[ $((off * 50)) -lt "$covered" ] || fail "simplified silhouette differs in $off of $covered pixels"
expect_status 0 "$tool" convert parts.obj parts-same.dump --max-faces 200000
grep -q 'within --max-faces 200000; not simplified' out || fail "a model within the budget: $(cat out)"

# Models beyond the format's limits: the limit, the count, the bound and
# what to try; status 1 and nothing written.
python3 "$fixtures" scan bigv.obj 260 270 || fail "vertex fixture"
printf 'v 40000 0 0\nf 1 1 1\n' >huge.obj
printf 'v -40000 0 0\nv 40000 0 0\nv 0 1 0\nf 1 2 3\n' >wide.obj
python3 -c 'import math
print("\n".join("v %f %f 0" % (math.cos(k / 50), math.sin(k / 50)) for k in range(300)))
print("f " + " ".join(str(k + 1) for k in range(300)))' >round.obj
while IFS='|' read -r file options message; do
    rm -f out.dump
    # shellcheck disable=SC2086
    expect_status 1 "$tool" convert "$file" out.dump $options
    grep -qE "^$message\$" err || fail "$file $options: $(cat err)"
    [ ! -e out.dump ] || fail "$file $options: a refused model was written"
done <<'EOF_CASES'
bigv.obj||bigv.obj: 69932 vertices; a dump model holds at most 65536 \(try --max-faces [0-9]+\)
scan.obj|--normals flat|scan.obj: 71820 normals; a dump model holds at most 65536 \(try --normals smooth, or --max-faces [0-9]+\)
round.obj||round.obj:301: face of 300 corners; a dump face holds at most 255 \(split it into smaller faces, or triangulate it, in the modelling tool\)
huge.obj||huge.obj: coordinates reach 40000; a dump model holds magnitudes up to 32766 \(try --center, or --scale 0.5\)
wide.obj||wide.obj: coordinates reach 40000; a dump model holds magnitudes up to 32766 \(try --scale 0.5\)
EOF_CASES
# What the messages suggest works.
hint=$("$tool" convert bigv.obj out.dump 2>&1 | sed -n 's/.*(try \(--max-faces [0-9]*\))$/\1/p')
# shellcheck disable=SC2086
expect_status 0 "$tool" convert bigv.obj out.dump $hint
[ -s out.dump ] || fail "the suggested $hint did not bring the model within the limits: $(cat err)"
expect_status 0 "$tool" convert wide.obj out.dump --scale 0.5

# Fitting to the show's units: scale, centre, floor (a 2 x 4 x 2 model whose
# box runs from y = -1 to 3).
python3 "$fixtures" gltf two.gltf || fail "glTF fixture"
while IFS='|' read -r options bounds; do
    # shellcheck disable=SC2086
    expect_status 0 "$tool" info --json two.gltf $options
    [ "$(field 'f(d["bounds"]["min"] + d["bounds"]["max"])')" = "$bounds" ] \
        || fail "bounds with $options: $(field 'd["bounds"]')"
done <<'EOF_CASES'
--scale 1|[-1.0, -1.0, -1.0, 1.0, 3.0, 1.0]
--scale 2|[-2.0, -2.0, -2.0, 2.0, 6.0, 2.0]
--center|[-1.0, -2.0, -1.0, 1.0, 2.0, 1.0]
--floor|[-1.0, 0.0, -1.0, 1.0, 4.0, 1.0]
--center --floor --scale 0.5|[-0.5, 0.0, -0.5, 0.5, 2.0, 0.5]
EOF_CASES

# A material library that is not there: named with the places looked in;
# --default-materials converts with white stand-ins, warning for each.
mkdir -p sub
printf 'mtllib missing.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\ng a\nusemtl red\nf 1 2 3\ng b\nusemtl green\nf 1 3 2\n' >sub/nolib.obj
rm -f out.dump
expect_status 1 "$tool" convert sub/nolib.obj out.dump
grep -qF 'sub/nolib.obj:1: material library "missing.mtl" not found; looked for missing.mtl and sub/missing.mtl (put it there, or convert with --default-materials to draw its materials white)' err \
    || fail "missing library message: $(cat err)"
[ ! -e out.dump ] || fail "a model without its library was written"
expect_status 0 "$tool" convert sub/nolib.obj out.dump --default-materials
for m in red green; do
    grep -qF "sub/nolib.obj: warning: material \"$m\" is in no library that could be opened (\"missing.mtl\"); it is drawn white" err \
        || fail "no warning for $m: $(cat err)"
done
expect_status 0 "$tool" info --json out.dump
[ "$(field 'sorted((m["name"], f(m["diffuse"])) for m in d["materials"])')" = "[('green', [1.0, 1.0, 1.0, 1.0]), ('red', [1.0, 1.0, 1.0, 1.0])]" ] \
    || fail "stand-in materials: $(cat out)"

# Other formats: glTF (text and binary), PLY and STL are converted, read back
# and drawn; nodes become objects (moved by their transforms), materials
# groups with their colours.
python3 "$fixtures" gltf two.glb && python3 "$fixtures" ply octa.ply && python3 "$fixtures" stl octa.stl \
    || fail "format fixtures"
while IFS='|' read -r file objects faces normals; do
    expect_status 0 "$tool" convert "$file" "$file.dump"
    expect_status 0 "$tool" info --json "$file.dump"
    [ "$(field 'sorted((o["name"], [g["material"] for g in o["groups"]]) for o in d["objects"])')" = "$objects" ] \
        || fail "$file objects: $(cat out)"
    [ "$(field 'd["faces"], d["normals"]')" = "($faces, $normals)" ] || fail "$file counts: $(cat out)"
    expect_status 0 "$tool" render "$file" "$file.png" --size 96x96
    expect_status 0 "$tool" render "$file.dump" "$file-back.png" --size 96x96
    [ "$(differing "$file.png" "$file-back.png")" -lt 20 ] || fail "$file draws otherwise read back"
done <<'EOF_CASES'
two.gltf|[('crate', ['blue']), ('jewel', ['gold'])]|20|14
two.glb|[('crate', ['blue']), ('jewel', ['gold'])]|20|14
octa.ply|[('octa', ['material_0'])]|8|8
octa.stl|[('octa', ['DefaultMaterial'])]|8|8
EOF_CASES
expect_status 0 "$tool" info --json two.glb
[ "$(field '[f(m["diffuse"]) for m in d["materials"] if m["name"] == "gold"]')" = "[[1.0, 0.8, 0.1, 1.0]]" ] \
    || fail "glTF base colour: $(cat out)"
[ "$(field 'f(d["bounds"]["max"])')" = "[1.0, 3.0, 1.0]" ] || fail "the node's move is lost"

# A node named "point..." is a light, as an OBJ object of that name is.
sed 's/"jewel"/"pointLamp"/' two.gltf >lamp.gltf
expect_status 0 "$tool" convert lamp.gltf lamp.dump
expect_status 0 "$tool" info --json lamp.dump
[ "$(field 'd["has_lights"], sorted((o["name"], o["kind"]) for o in d["objects"])')" = \
  "(True, [('crate', 'mesh'), ('pointLamp', 'light')])" ] || fail "glTF light: $(cat out)"

# Textures are ignored, with a note; the material keeps its colour.
python3 "$fixtures" gltf textured.gltf textured || fail "textured glTF fixture"
expect_status 0 "$tool" convert textured.gltf textured.dump
grep -qxF 'textured.gltf: note: the textures of material "blue" are ignored; it is drawn in its flat colours' err \
    || fail "no note of the texture: $(cat err)"

# Whatever the format, a file without faces is refused, naming the format.
printf 'v 0 0 0\nv 1 0 0\n' >points.obj
printf 'just some notes\n' >notes.txt
printf 'ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\nend_header\n0 0 0\n1 0 0\n0 1 0\n' >points.ply
printf '{"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"name": "empty"}]}' >empty.gltf
: >empty.stl
while IFS='|' read -r file message; do
    rm -f out.dump
    expect_status 1 "$tool" convert "$file" out.dump
    grep -qE "^$file: no faces found \(read as $message" err || fail "$file without faces: $(cat err)"
    [ ! -e out.dump ] || fail "$file: a model without faces was written"
done <<'EOF_CASES'
points.obj|Wavefront OBJ\)$
notes.txt|Wavefront OBJ\)$
points.ply|PLY
empty.gltf|glTF 2.0\)$
empty.stl|STL
EOF_CASES

# The mouse through glTF: exported from data/hiiri.dump (its pivot markers'
# polygons fanned into triangles, as glTF holds only those) and converted
# back, it keeps its body, key, tail, pivots and "ruumis", and the show's
# own check finds nothing missing.
python3 "$fixtures" dump-gltf "$src/data/hiiri.dump" hiiri.gltf || fail "mouse export"
mkdir -p show/data
cp "$src"/data/*.dump "$src"/data/*.txt show/data/
expect_status 0 "$tool" convert hiiri.gltf show/data/hiiri.dump
expect_status 0 "$tool" info --json "$src/data/hiiri.dump"
pivots=$(field 'sorted((o["name"], f(o["pivot_point"] + o["axis"])) for o in d["objects"] if o["kind"] == "pivot")')
expect_status 0 "$tool" info --json show/data/hiiri.dump
[ "$(field 'sorted((o["name"], o["pivot"]) for o in d["objects"] if o["name"] in ("body", "key", "tail"))')" = \
  "[('body', None), ('key', 'pivot_key'), ('tail', 'pivot_tail')]" ] || fail "mouse parts: $(cat out)"
python3 -c 'import sys; a = eval(sys.argv[1]); b = eval(sys.argv[2]); sys.exit(len(a) != 2 or [n for n, _ in a] != [n for n, _ in b] or any(abs(x - y) > 1e-3 for (_, u), (_, v) in zip(a, b) for x, y in zip(u, v)))' \
    "$pivots" "$(field 'sorted((o["name"], f(o["pivot_point"] + o["axis"])) for o in d["objects"] if o["kind"] == "pivot")')" \
    || fail "mouse pivots moved: $pivots"
[ "$(field '"ruumis" in [m["name"] for m in d["materials"]]')" = True ] || fail "no ruumis material"
expect_status 0 "$tool" check-show show/data
[ ! -s out ] || fail "check-show finds the glTF mouse lacking: $(cat out)"

# Outputs as every tool writes them. One that is an input (the model, a
# material library it names, through a link too) is refused with status 2
# and the input stays.
printf 'newmtl red\nKd 1 0 0\n' >lib.mtl
printf 'mtllib lib.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n' >lib.obj
ln -sf two.glb glb-link.dump
for args in "convert cube.obj cube.obj" "convert two.glb two.glb" "convert two.glb glb-link.dump" \
            "render two.glb two.glb" "convert lib.obj lib.mtl" "render lib.obj ./lib.mtl"; do
    set -- $args
    cp "$3" before
    expect_status 2 "$tool" "$@"
    grep -q "is the input file" err || fail "$args: $(cat err)"
    cmp -s before "$3" || fail "$args changed its input"
done
(cd "$src" && "$tool" title data/hiiri.dump --time 0) >out 2>err
[ $? = 2 ] && grep -q 'is the input file data/hiiri.dump' err || fail "title over the mouse: $(cat err)"
# A link's target is written; a FIFO is written through with the bytes a
# file gets; new files get the mode the umask gives.
ln -sf cube-real.dump cube-link.dump
expect_status 0 "$tool" convert cube.obj cube-link.dump
[ -L cube-link.dump ] && [ -s cube-real.dump ] || fail "the link's target was not written"
mkfifo out.fifo
cat out.fifo >from-fifo.dump &
expect_status 0 "$tool" convert cube.obj out.fifo
wait
[ -p out.fifo ] && cmp -s from-fifo.dump cube-real.dump || fail "the dump through a FIFO"
rm -f private.dump private.png
(umask 077 && "$tool" convert cube.obj private.dump && "$tool" render cube.obj private.png --size 32x32) \
    || fail "umask 077 outputs"
[ "$(stat -c %a private.dump private.png | sort -u)" = 600 ] || fail "modes under umask 077: $(stat -c '%n %a' private.*)"
# A full disk (the file-size limit here): the reason, and the old file whole.
echo old >full.dump
echo old >full.png
(trap '' XFSZ && ulimit -f 64 && "$tool" convert scan.obj full.dump) >out 2>err
[ $? = 1 ] && grep -qx 'full.dump: cannot write: File too large' err || fail "convert past the size limit: $(cat err)"
(trap '' XFSZ && ulimit -f 1 && "$tool" render scan.obj full.png --size 400x400) >out 2>err
[ $? = 1 ] && grep -qx 'full.png: cannot write the picture: File too large' err || fail "render past the size limit: $(cat err)"
[ "$(cat full.dump full.png)" = "$(printf 'old\nold')" ] || fail "a failed write damaged the old file"
[ -z "$(ls | grep partial)" ] || fail "partial files left: $(ls | grep partial)"

# Damaged files as the Open Asset Import Library's users meet them. The
# import runs in a child process within limits: a crash, an endless loop or
# a run on memory ends in one line naming the file and format, status 1 and
# nothing written; what the tool can check before or after the import it
# names. Files that are not regular files are refused at once.
mkdir damaged
python3 "$fixtures" damaged damaged || fail "damaged fixtures"
mkfifo damaged/fifo.bin damaged/fifo.gltf damaged/fifo.glb damaged/fifo.ply damaged/fifo.obj
ln -s /dev/zero damaged/zero.gltf
ln -s /dev/zero damaged/zero.obj
while IFS='|' read -r file message; do
    rm -f out.dump
    timeout 120 "$tool" convert "damaged/$file" out.dump --import-memory 512 >out 2>err
    status=$?
    [ "$status" = 1 ] || fail "$file: status $status, not 1 ($(cat err))"
    grep -qE "^damaged/$file: $message" err || fail "$file: $(cat err)"
    [ ! -e out.dump ] || fail "$file: a refused model was written"
done <<'EOF_CASES'
cut-in-header.ply|cannot be read as PLY: its header has no end_header line
cut-after-header.ply|cannot be read as PLY: its header declares 6 vertex and 8 face elements \(14 lines\), and 2 follow it: the file is cut short
100-faces-2-given.ply|cannot be read as PLY: its header declares 6 vertex and 100 face elements \(106 lines\), and 8 follow it
cut.stl|cannot be read as STL: the file ends before its endsolid line: it is cut short
brackets.gltf|the glTF 2.0 importer crashed \(SIG[A-Z]+\) reading it: the file is damaged or a variant it cannot read
float-count-minus-1.dae|the Collada importer crashed \(SIG[A-Z]+\) reading it
huge-offset.dae|the Collada importer crashed \(SIG[A-Z]+\) reading it
node-cycle.dae|the Collada importer crashed \(SIG[A-Z]+\) reading it
nested-20000.dae|the Collada importer crashed \(SIG[A-Z]+\) reading it
shared-35.gltf|the glTF 2.0 importer needed more than 512 MiB of memory reading it and was stopped
json-4gib.glb|(cannot be read as glTF 2.0 \(binary\): the importer finds no glTF 2.0 \(binary\) in it|the glTF 2.0 \(binary\) importer needed more than 512 MiB)
empty.gltf|cannot be read as glTF 2.0: the file is empty$
broken.gltf|cannot be read as glTF 2.0: the importer finds no glTF 2.0 in it
buffer-fifo.gltf|cannot be read as glTF 2.0: it needs damaged/fifo.bin: not a regular file$
missing-geometry.dae|its vertices \(1\) all lie at one point \(0, 0, 0\)
scale-0.gltf|its vertices \(8\) all lie at one point \(0, 0, 0\)
fifo.gltf|cannot open: not a regular file$
fifo.glb|cannot open: not a regular file$
fifo.ply|cannot open: not a regular file$
fifo.obj|not a regular file$
zero.gltf|cannot open: not a regular file$
zero.obj|not a regular file$
EOF_CASES
expect_status 1 "$tool" convert damaged/two.gltf out.dump --scale 1e-30
grep -q 'two.gltf: --scale 1e-30 leaves the model 4e-30 units across' err || fail "--scale 1e-30: $(cat err)"
# A glTF node tree 7000 deep is walked; a node keeps its name, so a
# "pivot_" node of a file of one node is a pivot.
expect_status 0 "$tool" info --json damaged/nested-7000.gltf
[ "$(field '[o["name"] for o in d["objects"]]')" = "['leaf']" ] || fail "nested glTF: $(cat out err)"
expect_status 0 "$tool" info --json damaged/pivot-node.gltf
[ "$(field '[(o["name"], o["kind"]) for o in d["objects"]]')" = "[('pivot_cube', 'pivot')]" ] \
    || fail "pivot node: $(cat out)"
# A name over 999 bytes is cut between characters; the JSON stays valid.
expect_status 0 "$tool" info --json damaged/long-name.gltf
[ "$(field 'sorted(len(o["name"].encode()) for o in d["objects"])')" = "[5, 998]" ] \
    || fail "long name: $(cat out err)"
# Faces the library made without an area are counted in a note.
expect_status 0 "$tool" convert damaged/position-is-index.gltf out.dump
grep -q 'note: 12 of its 20 faces have no area' err || fail "faces without area: $(cat err)"
# A stop signal during an import ends the import's process too: 128 + 2.
"$tool" convert damaged/shared-35.gltf out.dump --import-memory 16384 >out 2>err &
converter=$!
for _ in $(seq 200); do
    [ -n "$(pgrep -P $converter)" ] && break
    sleep 0.05
done
importer=$(pgrep -P $converter)
kill -INT $converter
wait $converter
status=$?
[ "$status" = 130 ] || fail "SIGINT during an import: status $status"
[ -n "$importer" ] && kill -0 "$importer" 2>/dev/null && fail "the import's process outlived the tool"

# Bad model options: status 2 and the reason.
while IFS='|' read -r bad reason; do
    # shellcheck disable=SC2086
    expect_status 2 "$tool" convert cube.obj out.dump $bad
    grep -qF "tobuna-model: $reason" err || fail "convert $bad: $(cat err)"
done <<'EOF_CASES'
--normals rough|--normals takes smooth or flat
--crease 181|--crease takes degrees 0 to 180
--crease x|--crease takes degrees 0 to 180
--max-faces 0|--max-faces takes a count 1 to 1000000000
--max-faces 2.5|--max-faces takes a count 1 to 1000000000
--scale 0|--scale takes a factor above 0
--scale -1|--scale takes a factor above 0
--max-faces|--max-faces needs a value
--import-seconds 0|--import-seconds takes whole seconds 1 to 86400
--import-memory 10|--import-memory takes MiB 64 to 1048576
--bogus|unknown option for convert
EOF_CASES

# The viewer needs a display: it opens a window and ends on Escape.
if [ -n "${DISPLAY:-}" ] && command -v xdotool >/dev/null; then
    "$tool" view "$src/data/hiiri.dump" >"$tmp/out" 2>"$tmp/err" &
    viewer=$!
    pids+=("$viewer")
    window=$(find_window '^tobuna-model: ' "$viewer")
    if [ -z "$window" ]; then
        fail "no viewer window"
        kill $viewer
    else
        xdotool windowfocus --sync "$window" 2>/dev/null
        xdotool key --clearmodifiers 3 key --clearmodifiers 2 key --clearmodifiers Escape
        wait_until "$patience" stopped "$viewer" || { fail "viewer still running $patience s after Escape"; kill $viewer; }
    fi
    wait $viewer
    status=$?
    [ "$status" = 0 ] || fail "viewer status $status: $(cat "$tmp/err")"
fi

# Usage.
expect_status 0 "$tool" --help
grep -q 'tobuna-model convert IN OUT.dump' out || fail "--help"
expect_status 0 "$tool" convert --help
for option in --normals --crease --max-faces --scale --center --floor --default-materials; do
    grep -q -- "^  $option" out || fail "convert --help does not list $option"
done
expect_status 2 "$tool"
expect_status 2 "$tool" convert only-one.obj
expect_status 2 "$tool" frobnicate
expect_status 2 "$tool" info --bogus x.dump
grep -q 'usage:' err || fail "usage errors show the usage"

finish
