// tobuna-make-assets: writes the show's models as Wavefront OBJ + MTL files
// into a folder, from which tobuna-model convert makes the dump files of
// data/ (scripts/make-assets.sh runs both).
#include "asset_mesh.h"
#include "tool_status.h"

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc != 2 || argv[1][0] == '-') {
        fprintf(stderr, "usage: tobuna-make-assets OUT-DIR\n"
                        "writes hiiri, jalkapallo2, rantapallo, keilapallo, tennari, kube and\n"
                        "fontti as NAME.obj and NAME.mtl into OUT-DIR\n");
        return argc == 2 && strcmp(argv[1], "--help") == 0 ? TOOL_OK : TOOL_USAGE;
    }
    Mesh meshes[7];
    build_mouse(&meshes[0]);
    build_football(&meshes[1]);
    build_beach_ball(&meshes[2]);
    build_bowling_ball(&meshes[3]);
    build_tennis_ball(&meshes[4]);
    build_cube(&meshes[5]);
    build_font(&meshes[6]);
    for (const Mesh &mesh : meshes)
        if (mesh_write(&mesh, argv[1]) != 0)
            return TOOL_FAILED;
    return TOOL_OK;
}
