// The .x reader: text and binary files give the same mesh, frames move it,
// the material list rules hold, and hostile files fail cleanly without a
// buffer sized from a count alone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "allocation_watch.h"
#include "datakit/model_writer.h"
#include "platform/mesh.h"

using platform::XError;

namespace {

// Holds the results of one load and owns the mesh. It is handed on by pointer, since a copy would
// release the same mesh twice. After a failed load the destructor passes null to ReleaseMesh.
struct Loaded {
    platform::Mesh* mesh = nullptr;
    std::vector<platform::MeshMaterial> materials;
    XError error = XError::None;
    ~Loaded() { platform::ReleaseMesh(mesh); }
};

// The mesh pointer is overwritten without releasing an earlier one, so each load needs a fresh
// Loaded.
void Load(const std::vector<u8>& bytes, Loaded* out) {
    out->mesh =
        platform::LoadMeshFromX(bytes.data(), static_cast<u32>(bytes.size()), &out->materials, &out->error);
}

// Copies by the string's length, so a NUL inside the text survives into the file bytes.
std::vector<u8> Bytes(const std::string& s) {
    return std::vector<u8>(s.begin(), s.end());
}

// Both encodings of one model.
std::vector<std::vector<u8>> Encodings(const datakit::ModelDesc& m) {
    // Text comes first and binary second. The short list cases pick them by index and rely on this
    // order.
    return {Bytes(datakit::ModelText(m)), datakit::ModelBinary(m)};
}

// Eight shared corners, six quads clockwise from outside; face 0 in the
// first material, the rest in the second.
datakit::ModelDesc Box() {
    datakit::ModelDesc m;
    m.corners = {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1},
                 {-1, -1, 1},  {-1, 1, 1},  {1, 1, 1},  {1, -1, 1}};
    m.faces = {{0, 1, 2, 3}, {7, 6, 5, 4}, {4, 5, 1, 0}, {3, 2, 6, 7}, {1, 5, 6, 2}, {4, 0, 3, 7}};
    m.faceMaterials = {0, 1, 1, 1, 1, 1};
    datakit::ModelMaterialDesc red, blue;
    red.diffuse = {1, 0, 0, 1};
    red.power = 5;
    blue.diffuse = {0, 0, 1, 1};
    blue.emissive = {0.1f, 0.1f, 0.1f};
    m.materials = {red, blue};
    return m;
}

TEST(XModel, TextAndBinaryKeepTheFileVerticesFacesAndMaterials) {
    datakit::ModelDesc box = Box();
    // The C++ literal puts two backslashes into the model's name. The reader must give back one,
    // which is what the escaped literal in the check below spells.
    box.materials[1].textureFile = "tex\\\\skin.bmp";
    for (const auto& p : box.corners)
        box.uvs.push_back({p[0] > 0 ? 1.0f : 0.0f, p[1] > 0 ? 0.25f : 0.75f});
    for (const std::vector<u8>& file : Encodings(box)) {
        Loaded x;
        Load(file, &x);
        ASSERT_NE(x.mesh, nullptr) << static_cast<int>(x.error);
        ASSERT_EQ(x.mesh->vertices.size(), 8u) << "shared corners stay shared, in file order";
        for (size_t i = 0; i < 8; ++i) {
            EXPECT_FLOAT_EQ(x.mesh->vertices[i].position.x, box.corners[i][0]);
            EXPECT_FLOAT_EQ(x.mesh->vertices[i].position.z, box.corners[i][2]);
            EXPECT_FLOAT_EQ(x.mesh->vertices[i].v, box.uvs[i][1]);
        }
        // Quads split around their first corner, keeping the winding.
        ASSERT_EQ(x.mesh->indices.size(), 36u);
        EXPECT_EQ(std::vector<u16>(x.mesh->indices.begin(), x.mesh->indices.begin() + 6),
                  (std::vector<u16>{0, 1, 2, 0, 2, 3}));
        ASSERT_EQ(x.materials.size(), 2u);
        EXPECT_FLOAT_EQ(x.materials[0].material.diffuse.r, 1.0f);
        EXPECT_FLOAT_EQ(x.materials[0].material.power, 5.0f);
        EXPECT_FLOAT_EQ(x.materials[1].material.emissive.g, 0.1f);
        EXPECT_EQ(x.materials[0].textureFile, "");
        EXPECT_EQ(x.materials[1].textureFile, "tex\\skin.bmp") << "doubled separators made single";
        // There is one subset per material: the single face of the first gives 6 indices, the five
        // faces of the second give 30.
        ASSERT_EQ(x.mesh->subsets.size(), 2u);
        EXPECT_EQ(x.mesh->subsets[0].indexCount, 6u);
        EXPECT_EQ(x.mesh->subsets[1].indexCount, 30u);
    }
}

TEST(XModel, FramesMoveTheMeshAndMaterialListsFillOut) {
    datakit::ModelDesc framed = Box();
    framed.inFrame = true;
    // The matrix is stored by rows with the translation in the last one, so entry 13 moves y.
    // Corner 0 at (-1, -1) therefore lands at x = -1 * 2 = -2 and y = -1 + 10 = 9.
    framed.frameMatrix[0] = 2;   // x doubled
    framed.frameMatrix[13] = 10; // then moved up
    datakit::ModelDesc shortList = Box();
    // Face 0 takes material 1 and the other five take 0, so the subsets hold 30 and 6 indices, the
    // reverse of the full list.
    shortList.faceMaterials = {1, 0}; // faces 2 to 5 take the last entry, 0
    shortList.materialListLength = 2;
    // An entry past the materials takes the last one.
    std::string pastEnd = datakit::ModelText(Box());
    // The patch depends on the writer's exact layout. If the pattern is missing, find returns npos
    // and replace throws, so a change of layout shows up as a test failure. Entry 7 belongs to
    // face 1 and falls back to material 1, so the counts stay 6 and 30.
    pastEnd.replace(pastEnd.find("  0,\n  1,\n"), 10, "  0,\n  7,\n");
    struct Case {
        const char* name;
        std::vector<u8> file;
        u32 subset0, subset1;
    } cases[] = {{"short list", Encodings(shortList)[0], 30, 6},
                 {"binary short list", Encodings(shortList)[1], 30, 6},
                 {"entry past the end", Bytes(pastEnd), 6, 30}};
    for (const Case& c : cases)
        for (const std::vector<u8>& file : {c.file}) {
            Loaded x;
            Load(file, &x);
            ASSERT_NE(x.mesh, nullptr) << c.name;
            ASSERT_EQ(x.mesh->subsets.size(), 2u) << c.name;
            EXPECT_EQ(x.mesh->subsets[0].indexCount, c.subset0) << c.name;
            EXPECT_EQ(x.mesh->subsets[1].indexCount, c.subset1) << c.name;
        }
    for (const std::vector<u8>& file : Encodings(framed)) {
        Loaded x;
        Load(file, &x);
        ASSERT_NE(x.mesh, nullptr);
        EXPECT_FLOAT_EQ(x.mesh->vertices[0].position.x, -2.0f);
        EXPECT_FLOAT_EQ(x.mesh->vertices[0].position.y, 9.0f);
        EXPECT_FLOAT_EQ(x.mesh->vertices[6].position.x, 2.0f);
    }
    Loaded bare;
    // This mesh has no material list at all, so the reader must supply the material. Its green of
    // 0.6 is the default the check looks for.
    Load(Bytes("xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }"), &bare);
    ASSERT_NE(bare.mesh, nullptr);
    ASSERT_EQ(bare.materials.size(), 1u) << "drawn with one plain material";
    EXPECT_FLOAT_EQ(bare.materials[0].material.diffuse.g, 0.6f);
    EXPECT_EQ(bare.mesh->subsets[0].indexCount, 3u);
}

TEST(XModel, TemplatesCommentsAndMaterialReferencesInText) {
    // The templates and the Header block must be passed over, and both comment styles skipped. The
    // material stands outside the mesh and is reached by name. Its green of 0.8 differs from the
    // default 0.6, so the check tells a resolved reference from a fallback.
    const std::string text =
        "xof 0303txt 0032\n"
        "// written by hand\n"
        "template Vector {\n <3D82AB5E-62DA-11cf-AB39-0020AF71E433>\n FLOAT x;\n FLOAT y;\n FLOAT z;\n}\n"
        "template Mesh {\n <3D82AB44-62DA-11cf-AB39-0020AF71E433>\n DWORD nVertices;\n"
        " array Vector vertices[nVertices];\n [...]\n}\n"
        "Material Gold {\n 1.0;0.8;0.0;1.0;;\n 9.0;\n 1.0;1.0;1.0;;\n 0.0;0.0;0.0;;\n"
        " TextureFilename { \"gold.bmp\"; }\n}\n"
        "Header { 1; 0; 1; }\n"
        "Mesh tri {\n 3;\n 0.0;0.0;0.0;,\n 1.0;0.0;0.0;,\n 0.0;1.0;0.0;;\n 1;\n 3;0,1,2;;\n"
        " # a reference to the material above\n MeshMaterialList { 1; 1; 0;; { Gold } }\n"
        " VertexDuplicationIndices { 3; 3; 0, 1, 2; }\n}\n";
    Loaded x;
    Load(Bytes(text), &x);
    ASSERT_NE(x.mesh, nullptr) << static_cast<int>(x.error);
    ASSERT_EQ(x.materials.size(), 1u);
    EXPECT_FLOAT_EQ(x.materials[0].material.diffuse.g, 0.8f);
    EXPECT_EQ(x.materials[0].textureFile, "gold.bmp");
}

// Appends each word in little-endian order after a header that must have at least 16 characters.
// Words may straddle fields: 0xFFFF0001 and 0xFFFF become the bytes 01 00 FF FF FF FF 00 00, a
// 16-bit token followed by a 32-bit length of 0xFFFFFFFF.
std::vector<u8> BinaryWords(std::vector<u32> words, const char* header = "xof 0303bin 0032") {
    std::vector<u8> b(header, header + 16);
    for (u32 w : words)
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<u8>(w >> (8 * i)));
    return b;
}

TEST(XModel, HostileFilesFailCleanlyWithoutLargeAllocations) {
    datakit::ModelDesc box = Box();
    std::string text = datakit::ModelText(box);
    std::vector<u8> binary = datakit::ModelBinary(box);
    std::string indexAtCount = text;
    // The box has corners 0 to 7, so index 8 is the smallest one out of range.
    indexAtCount.replace(indexAtCount.find("4;0,1,2,3;"), 10, "4;0,1,2,8;");
    std::string noMaterials = text;
    // Sets the list's material count to 0 while keeping its 6 faces, then cuts out the material
    // blocks so that the text matches the count. This file is not among the failing cases: it must
    // load.
    noMaterials.replace(noMaterials.find("  2;\n  6;\n"), 10, "  0;\n  6;\n");
    size_t firstMaterial = noMaterials.find("  Material {");
    noMaterials.erase(firstMaterial, noMaterials.rfind(" }\n}\n") - firstMaterial);
    std::string nested = "xof 0303txt 0032\n";
    // Every frame is closed again below, so the file is well formed and its depth is the one
    // reason to refuse it.
    for (int i = 0; i < 200; ++i)
        nested += "Frame f {\n";
    nested += "Mesh {\n 3;\n 0;0;0;,\n 1;0;0;,\n 0;1;0;;\n 1;\n 3;0,1,2;;\n}\n";
    for (int i = 0; i < 200; ++i)
        nested += "}\n";
    // Binary "Mesh {" and an integer list claiming a vast count.
    std::vector<u8> binaryVast = BinaryWords({0x00040001, 0x7365004D, 0x0A0068, 0x00000006, 0x40000000});
    binaryVast.resize(binaryVast.size() - 1);
    // FF FE alone is also the UTF-16 little-endian mark. The two zero bytes after it make it
    // UTF-32.
    std::vector<u8> utf32 = {0xFF, 0xFE, 0, 0, 'x', 0, 0, 0, 'o', 0, 0, 0, 'f', 0, 0, 0, ' ', 0, 0, 0};
    // The 420000 digits of padding make the file long enough for the count to be believable, so
    // the answer is TooLarge and not Damaged.
    std::vector<u8> tooMany = Bytes("xof 0303txt 0032\nMesh { 70000;" + std::string(70000 * 6, '0'));
    datakit::ModelDesc nulName = Box();
    // The explicit length of 13 keeps the part after the NUL: 8 characters, the NUL and 4 more.
    nulName.materials[1].textureFile = std::string("skin.bmp\0.png", 13);
    datakit::ModelDesc farAway = Box();
    farAway.inFrame = true;
    // The corner and the matrix entries are all finite. It is the sum 2e38 + 2e38 that passes the
    // largest f32, about 3.4e38, so checking the inputs alone would not find it.
    farAway.frameMatrix = {2e38f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2e38f, 0, 0, 1}; // x = 1 goes to 4e38

    struct Case {
        const char* name;
        std::vector<u8> file;
        XError error;
    } cases[] = {
        {"vertex count of 30 million in 37 bytes", Bytes("xof 0303txt 0032\nMesh{ 30000000;0;"),
         XError::Damaged},
        {"face count of 4 billion", Bytes("xof 0303txt 0032\nMesh{ 3;0;0;0;,0;0;0;,0;0;0;; 4000000000;"),
         XError::Damaged},
        {"binary list longer than the file", binaryVast, XError::Damaged},
        {"binary name longer than the file", BinaryWords({0xFFFF0001, 0xFFFF}), XError::Damaged},
        {"face index equal to the vertex count", Bytes(indexAtCount), XError::Damaged},
        {"UTF-32 byte-order mark", utf32, XError::NotX},
        {"compressed text", Bytes("xof 0303tzip0032" + std::string(40, 'z')), XError::Compressed},
        {"compressed binary", Bytes("xof 0303bzip0032" + std::string(40, 'z')), XError::Compressed},
        {"float size 16", Bytes("xof 0303txt 0016\nMesh {}"), XError::NotX},
        {"text cut in half", Bytes(text.substr(0, text.size() / 2)), XError::Damaged},
        {"binary cut in half", std::vector<u8>(binary.begin(), binary.begin() + binary.size() / 2),
         XError::Damaged},
        {"header only", Bytes("xof 0303txt 0032\n"), XError::NoMesh},
        {"no faces", Bytes("xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 0;; }"), XError::NoMesh},
        {"unclosed string",
         Bytes("xof 0303txt 0032\nMaterial { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; "
               "TextureFilename { \"open"),
         XError::Damaged},
        {"frames nested 200 deep", Bytes(nested), XError::Damaged},
        {"number out of range",
         Bytes("xof 0303txt 0032\nMesh { 3; 1e999;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }"), XError::Damaged},
        {"more vertices than 16-bit indices reach", tooMany, XError::TooLarge},
        {"stray closing brace", Bytes("xof 0303txt 0032\n}"), XError::Damaged},
        {"text texture name with a NUL inside", Bytes(datakit::ModelText(nulName)), XError::Damaged},
        {"binary texture name with a NUL inside", datakit::ModelBinary(nulName), XError::Damaged},
        {"a frame moving a corner past the float range", Bytes(datakit::ModelText(farAway)), XError::Damaged},
    };
    for (const Case& c : cases) {
        Loaded x;
        // The list starts with two entries so that finding it empty afterwards proves the failed
        // load cleared it.
        x.materials.resize(2);
        // The watch is reset right before the load, so building the case files does not count
        // towards the largest allocation.
        allocation_watch::Reset();
        Load(c.file, &x);
        EXPECT_EQ(x.mesh, nullptr) << c.name;
        EXPECT_EQ(static_cast<int>(x.error), static_cast<int>(c.error)) << c.name;
        EXPECT_TRUE(x.materials.empty()) << c.name;
        // The limit grows with the file and not with the counts it claims: a 100-byte file may
        // cause no single allocation of 4296 bytes or more.
        EXPECT_LT(allocation_watch::Largest(), 2 * c.file.size() + 4096) << c.name;
    }
    // A material list without materials reads as no list, not as a crash.
    Loaded x;
    Load(Bytes(noMaterials), &x);
    ASSERT_NE(x.mesh, nullptr) << static_cast<int>(x.error);
    // The one material is the plain default, as for a mesh with no list.
    EXPECT_EQ(x.materials.size(), 1u);
}

// Finite corners whose face directions overflow f32 (or have none), and
// file normals a frame scales past the float range: every normal the
// reader and the normal pass give is a number, a unit vector where there is
// a direction and zero where there is none.
TEST(XModel, NormalsOfExtremeFacesAreNumbers) {
    auto triangle = [](std::array<std::array<f32, 3>, 3> corners) {
        datakit::ModelDesc m;
        m.corners = {corners[0], corners[1], corners[2]};
        m.faces = {{0, 1, 2}};
        return m;
    };
    datakit::ModelDesc scaled = triangle({{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}});
    // Scaling -1e30 by 1e30 would give -1e60, far past f32, yet the direction is still plain. The
    // corners reach just 1e30 and stay finite, so the file itself must load.
    scaled.normals = {{0, 0, -1e30f}, {0, 0, -1e30f}, {0, 0, -1e30f}};
    scaled.inFrame = true;
    scaled.frameMatrix = {1e30f, 0, 0, 0, 0, 1e30f, 0, 0, 0, 0, 1e30f, 0, 0, 0, 0, 1};
    // In the first case one side alone is 5e38 long in x, already too large for f32. In the second
    // the sides fit, but their cross product of 2e20 * 2e20 = 4e40 does not. The point and the
    // line have no area, so their normal must stay zero rather than be divided by a zero length.
    const struct {
        const char* name;
        datakit::ModelDesc model;
        bool computed; // the normals worked out from the faces, as the device does
        std::array<f32, 3> normal;
    } cases[] = {
        {"a face spanning the float range",
         triangle({{{-2.5e38f, 0, 0}, {0, 2.5e38f, 0}, {2.5e38f, 0, 0}}}),
         true,
         {0, 0, -1}},
        {"a face whose sides overflow their product",
         triangle({{{0, 0, 0}, {0, 2e20f, 0}, {2e20f, 0, 0}}}),
         true,
         {0, 0, -1}},
        {"a face on one point", triangle({{{5, 5, 5}, {5, 5, 5}, {5, 5, 5}}}), true, {0, 0, 0}},
        {"a face on one line", triangle({{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}}), true, {0, 0, 0}},
        {"file normals a frame scales past the float range", scaled, false, {0, 0, -1}},
    };
    for (const auto& c : cases) {
        for (const std::vector<u8>& file : Encodings(c.model)) {
            Loaded x;
            Load(file, &x);
            ASSERT_NE(x.mesh, nullptr) << c.name << ": " << static_cast<int>(x.error);
            // For the scaled model the pass is left out, since it would replace the file's
            // normals, which are what that case checks.
            if (c.computed) {
                ASSERT_TRUE(platform::ComputeMeshNormals(x.mesh)) << c.name;
            }
            for (const platform::MeshVertex& v : x.mesh->vertices) {
                // A NaN fails this check as well, because no comparison with it holds.
                EXPECT_NEAR(v.normal.x, c.normal[0], 1e-6f) << c.name;
                EXPECT_NEAR(v.normal.y, c.normal[1], 1e-6f) << c.name;
                EXPECT_NEAR(v.normal.z, c.normal[2], 1e-6f) << c.name;
            }
        }
    }
}

} // namespace
