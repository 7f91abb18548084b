/*
 * Turns a mesh description into a DirectX .x file, as text or as binary tokens. The quad and block
 * builders fill a ModelDesc, and ModelText and ModelBinary walk it in the same order: optional
 * frame, corners, faces, normals, texture pairs, then the material list with its materials. Both
 * take their materials and per-face indices from the same two helpers, so a change to the layout
 * in one form needs its twin in the other. WriteModel puts the text form on disk, plain or packed
 * depending on the path.
 */
#include "datakit/model_writer.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "datakit/packed_files.h"
#include "datakit/write_failure.h"

namespace datakit {

// Each quad brings four corners of its own, even where it touches another, because a texture pair
// belongs to a corner and neighbouring quads need different pairs there. A model that already
// holds corners without texture pairs ends up with unequal counts, and then neither output form
// writes coordinates.
void AddTexturedQuad(ModelDesc* model, const std::array<std::array<f32, 3>, 4>& corners, u32 material) {
    const std::array<f32, 2> uv[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    std::vector<u16> face;
    for (int i = 0; i < 4; ++i) {
        // Taken before the push, so it is the index of the corner about to be added: the second
        // quad of a model gets 4, 5, 6, 7. Indices are 16 bits wide, so a model must stay within
        // 65536 corners.
        face.push_back(static_cast<u16>(model->corners.size()));
        model->corners.push_back(corners[i]);
        model->uvs.push_back(uv[i]);
    }
    model->faces.push_back(face);
    model->faceMaterials.push_back(material);
}

ModelDesc FlatTileModel(f32 size, const ModelMaterialDesc& material) {
    ModelDesc m;
    m.materials.push_back(material);
    f32 s = size / 2;
    AddTexturedQuad(&m, {{{-s, 0, -s}, {-s, 0, s}, {s, 0, s}, {s, 0, -s}}});
    return m;
}

// Five quads give 20 corners and 5 faces, all on material 0. Each side starts at its bottom left
// corner as seen from outside, which keeps the texture upright on it.
ModelDesc BlockModel(f32 width, f32 height, f32 depth, const ModelMaterialDesc& material) {
    ModelDesc m;
    m.materials.push_back(material);
    // Width and depth are halved to centre the block; height is not, as the block stands on y = 0.
    f32 w = width / 2, d = depth / 2, h = height;
    AddTexturedQuad(&m, {{{-w, h, -d}, {-w, h, d}, {w, h, d}, {w, h, -d}}});   // top
    AddTexturedQuad(&m, {{{-w, 0, -d}, {-w, h, -d}, {w, h, -d}, {w, 0, -d}}}); // facing -z
    AddTexturedQuad(&m, {{{w, 0, d}, {w, h, d}, {-w, h, d}, {-w, 0, d}}});     // facing +z
    AddTexturedQuad(&m, {{{w, 0, -d}, {w, h, -d}, {w, h, d}, {w, 0, d}}});     // facing +x
    AddTexturedQuad(&m, {{{-w, 0, d}, {-w, h, d}, {-w, h, -d}, {-w, 0, -d}}}); // facing -x
    return m;
}

namespace {

// Fixed notation keeps exponents out of the file. With a sign, the point, six decimals and the
// terminator the longest finite value needs 48 characters. Anything that rounds below a millionth
// is written as zero.
void Number(std::ostringstream& out, f32 v) {
    char text[64]; // the largest f32 takes 39 digits before the point
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(v));
    out << text;
}

// The last number gets its semicolon too, so a caller adds just the mark that ends the whole
// group.
void Numbers(std::ostringstream& out, const f32* v, int n) {
    for (int k = 0; k < n; ++k) {
        Number(out, v[k]);
        out << ";";
    }
}

// One row per line, with a comma between rows and a semicolon after the last. Two texture pairs
// come out as "0.000000;1.000000;," and "0.000000;0.000000;;".
template <size_t N>
void Rows(std::ostringstream& x, const std::vector<std::array<f32, N>>& rows, const char* indent) {
    for (size_t i = 0; i < rows.size(); ++i) {
        x << indent;
        Numbers(x, rows[i].data(), static_cast<int>(N));
        x << (i + 1 < rows.size() ? "," : ";") << "\n";
    }
}

// Writes the face count, then each face as its corner count and indices. A single quad gives "1;"
// and then "4;0,1,2,3;;", where the final semicolon ends the list of faces.
void Faces(std::ostringstream& x, const std::vector<std::vector<u16>>& faces, const char* indent) {
    x << indent << faces.size() << ";\n";
    for (size_t i = 0; i < faces.size(); ++i) {
        const std::vector<u16>& f = faces[i];
        x << indent << f.size() << ";";
        for (size_t k = 0; k < f.size(); ++k)
            x << f[k] << (k + 1 < f.size() ? "," : ";");
        x << (i + 1 < faces.size() ? "," : ";") << "\n";
    }
}

// A model without materials gets one default material, so index 0, the fallback in MaterialList,
// exists in every file.
std::vector<ModelMaterialDesc> Materials(const ModelDesc& model) {
    std::vector<ModelMaterialDesc> materials = model.materials;
    if (materials.empty()) materials.push_back({});
    return materials;
}

// The requested length can only shorten the list. A face with no entry, or with an index past the
// materials, falls back to 0: five faces, a length of 2, face materials {1, 7} and two materials
// give {1, 0}.
std::vector<u32> MaterialList(const ModelDesc& model, size_t materials) {
    size_t n = model.faces.size();
    if (model.materialListLength > 0 && model.materialListLength < n) n = model.materialListLength;
    std::vector<u32> list;
    for (size_t i = 0; i < n; ++i) {
        u32 material = i < model.faceMaterials.size() ? model.faceMaterials[i] : 0;
        list.push_back(material < materials ? material : 0);
    }
    return list;
}

// Binary token codes.
constexpr u16 NAME = 1, STRING = 2, INTEGER_LIST = 6, FLOAT_LIST = 7, OPEN_BRACE = 10, CLOSE_BRACE = 11,
              SEMICOLON = 20;

// Appends tokens to a growing byte buffer, low byte first. Nesting is not tracked: the caller must
// match each Open with a Close.
class BinaryWriter {
  public:
    BinaryWriter() {
        // Exactly 16 characters, copied without the terminator; the closing 0032 declares 32-bit
        // floats, which is what Floats writes.
        const char* header = "xof 0303bin 0032";
        out.assign(header, header + 16);
    }
    void Word(u16 v) {
        out.push_back(static_cast<u8>(v));
        out.push_back(static_cast<u8>(v >> 8));
    }
    void Dword(u32 v) {
        Word(static_cast<u16>(v));
        Word(static_cast<u16>(v >> 16));
    }
    // The length is a 32-bit byte count and no terminator follows the characters. A string also
    // carries its closing semicolon token; a name does not.
    void Text(u16 token, const std::string& s) {
        Word(token);
        Dword(static_cast<u32>(s.size()));
        out.insert(out.end(), s.begin(), s.end());
        if (token == STRING) Word(SEMICOLON);
    }
    void Open(const std::string& type, const std::string& name = "") {
        Text(NAME, type);
        if (!name.empty()) Text(NAME, name);
        Word(OPEN_BRACE);
    }
    void Close() { Word(CLOSE_BRACE); }
    // A single count is written this way as well, as a list of one.
    void Integers(const std::vector<u32>& v) {
        Word(INTEGER_LIST);
        Dword(static_cast<u32>(v.size()));
        for (u32 x : v)
            Dword(x);
    }
    void Floats(const std::vector<f32>& v) {
        Word(FLOAT_LIST);
        Dword(static_cast<u32>(v.size()));
        for (f32 f : v) {
            u32 bits;
            // Copies the bit pattern rather than converting the value: 1.0 is 0x3F800000 and lands
            // as 00 00 80 3F.
            std::memcpy(&bits, &f, 4);
            Dword(bits);
        }
    }
    // Row boundaries vanish in the flat list; a reader recovers them from the count written before
    // it and the known row width.
    template <size_t N> void Floats(const std::vector<std::array<f32, N>>& rows) {
        std::vector<f32> v;
        for (const auto& r : rows)
            v.insert(v.end(), r.begin(), r.end());
        Floats(v);
    }
    // Counts and indices share one list, widened to 32 bits: a single quad becomes {1, 4, 0, 1, 2,
    // 3}.
    void Faces(const std::vector<std::vector<u16>>& faces) {
        std::vector<u32> v = {static_cast<u32>(faces.size())};
        for (const auto& f : faces) {
            v.push_back(static_cast<u32>(f.size()));
            v.insert(v.end(), f.begin(), f.end());
        }
        Integers(v);
    }
    std::vector<u8> out;
};

} // namespace

std::string ModelText(const ModelDesc& model) {
    std::ostringstream x;
    x << "xof 0303txt 0032\n";
    if (model.inFrame) {
        x << "Frame model_frame {\n FrameTransformMatrix {\n  ";
        for (int i = 0; i < 16; ++i) {
            Number(x, model.frameMatrix[i]);
            x << (i < 15 ? "," : ";;\n");
        }
        x << " }\n";
    }
    x << "Mesh model {\n " << model.corners.size() << ";\n";
    Rows(x, model.corners, " ");
    Faces(x, model.faces, " ");
    // The corner faces are written again as the normals' faces, so normal k serves corner k. This
    // is why normals must come one per corner.
    if (!model.normals.empty()) {
        x << " MeshNormals {\n  " << model.normals.size() << ";\n";
        Rows(x, model.normals, "  ");
        Faces(x, model.faces, "  ");
        x << " }\n";
    }
    // Texture pairs that do not match the corners one for one are dropped without an error.
    if (!model.uvs.empty() && model.uvs.size() == model.corners.size()) {
        x << " MeshTextureCoords {\n  " << model.uvs.size() << ";\n";
        Rows(x, model.uvs, "  ");
        x << " }\n";
    }
    std::vector<ModelMaterialDesc> materials = Materials(model);
    std::vector<u32> list = MaterialList(model, materials.size());
    x << " MeshMaterialList {\n  " << materials.size() << ";\n  " << list.size() << ";\n";
    for (size_t i = 0; i < list.size(); ++i)
        x << "  " << list[i] << (i + 1 < list.size() ? "," : ";") << "\n";
    for (const ModelMaterialDesc& m : materials) {
        x << "  Material {\n   ";
        Numbers(x, m.diffuse.data(), 4);
        // This second semicolon ends the colour, after the one behind its last number. The power
        // below is a bare number and takes just one.
        x << ";\n   ";
        Number(x, m.power);
        x << ";\n   ";
        Numbers(x, m.specular.data(), 3);
        x << ";\n   ";
        Numbers(x, m.emissive.data(), 3);
        x << ";\n";
        if (!m.textureFile.empty()) x << "   TextureFilename {\n    \"" << m.textureFile << "\";\n   }\n";
        x << "  }\n";
    }
    // Closes the material list and then the mesh; the frame, if one was opened, closes after them.
    x << " }\n}\n";
    if (model.inFrame) x << "}\n";
    return x.str();
}

// Separators and indents have no counterpart here, since each list token carries its own count.
// Otherwise the blocks and their conditions must stay in step with ModelText.
std::vector<u8> ModelBinary(const ModelDesc& model) {
    BinaryWriter b;
    if (model.inFrame) {
        b.Open("Frame", "model_frame");
        b.Open("FrameTransformMatrix");
        b.Floats(std::vector<f32>(model.frameMatrix.begin(), model.frameMatrix.end()));
        b.Close();
    }
    b.Open("Mesh", "model");
    b.Integers({static_cast<u32>(model.corners.size())});
    b.Floats(model.corners);
    b.Faces(model.faces);
    if (!model.normals.empty()) {
        b.Open("MeshNormals");
        b.Integers({static_cast<u32>(model.normals.size())});
        b.Floats(model.normals);
        b.Faces(model.faces);
        b.Close();
    }
    if (!model.uvs.empty() && model.uvs.size() == model.corners.size()) {
        b.Open("MeshTextureCoords");
        b.Integers({static_cast<u32>(model.uvs.size())});
        b.Floats(model.uvs);
        b.Close();
    }
    std::vector<ModelMaterialDesc> materials = Materials(model);
    std::vector<u32> list = MaterialList(model, materials.size());
    b.Open("MeshMaterialList");
    // Material count, entry count and the entries form one list: a block with one material gives
    // {1, 5, 0, 0, 0, 0, 0}.
    std::vector<u32> head = {static_cast<u32>(materials.size()), static_cast<u32>(list.size())};
    head.insert(head.end(), list.begin(), list.end());
    b.Integers(head);
    for (const ModelMaterialDesc& m : materials) {
        b.Open("Material");
        // Eleven floats in a fixed order: four diffuse, the power, three specular, three emissive.
        std::vector<f32> v(m.diffuse.begin(), m.diffuse.end());
        v.push_back(m.power);
        v.insert(v.end(), m.specular.begin(), m.specular.end());
        v.insert(v.end(), m.emissive.begin(), m.emissive.end());
        b.Floats(v);
        if (!m.textureFile.empty()) {
            b.Open("TextureFilename");
            b.Text(STRING, m.textureFile);
            b.Close();
        }
        b.Close();
    }
    b.Close();
    b.Close();
    if (model.inFrame) b.Close();
    return b.out;
}

bool WriteModel(const std::string& path, const ModelDesc& model) {
    std::string text = ModelText(model);
    // The length test comes first because size() - 2 would wrap round on a shorter path. The match
    // is case-sensitive, so ".X" goes to the packed writer.
    if (path.size() >= 2 && path.compare(path.size() - 2, 2, ".x") == 0) {
        return NotedWrite(path, [&] {
            std::ofstream out(path, std::ios::binary);
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
            // Closed before the state is tested, so a failure while flushing the last bytes also
            // counts as a failed write.
            out.close();
            return static_cast<bool>(out);
        });
    }
    return WritePackedFile(path, std::vector<u8>(text.begin(), text.end()));
}

} // namespace datakit
