/*
 * Turns a mesh description into a DirectX .x file, either as text or as binary tokens. Both forms
 * walk the description in the same order: the optional frame, positions, faces, normals, texture
 * coordinates, materials. The last three are left out when empty. A change to the order or content
 * of one form has to be made in the other as well. Neither checks the description, so indices and
 * list lengths must already agree.
 */
#include "datakit/x_model_writer.h"

#include <cstring>
#include <sstream>

namespace datakit {

namespace {

// Binary token codes.
constexpr u16 NAME = 1, STRING = 2, INTEGER_LIST = 6, FLOAT_LIST = 7, OPEN_BRACE = 10, CLOSE_BRACE = 11,
              SEMICOLON = 20;

class Binary {
  public:
    Binary() {
        const char* header = "xof 0303bin 0032";
        // Takes exactly the header's 16 characters, without the string's terminating zero.
        out.assign(header, header + 16);
    }
    void Word(u16 v) {
        out.push_back(static_cast<u8>(v));
        out.push_back(static_cast<u8>(v >> 8));
    }
    // Low word first and, through Word, low byte first on every host: 0x12345678 goes out as 78 56
    // 34 12.
    void Dword(u32 v) {
        Word(static_cast<u16>(v));
        Word(static_cast<u16>(v >> 16));
    }
    void Text(u16 token, const std::string& s) {
        Word(token);
        Dword(static_cast<u32>(s.size()));
        out.insert(out.end(), s.begin(), s.end());
        // A string is closed by a semicolon token; a name is not.
        if (token == STRING) Word(SEMICOLON);
    }
    // Each Open needs its own Close, since nothing here tracks the nesting. A named object is two
    // name tokens before the brace.
    void Open(const std::string& type, const std::string& name = "") {
        Text(NAME, type);
        if (!name.empty()) Text(NAME, name);
        Word(OPEN_BRACE);
    }
    void Close() { Word(CLOSE_BRACE); }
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
            // Copies the bit pattern rather than converting the number: 1.0 is 0x3F800000, written
            // 00 00 80 3F.
            std::memcpy(&bits, &f, 4);
            Dword(bits);
        }
    }
    std::vector<u8> out;
};

// Flattens the faces behind their count, each led by its own corner count: {0,1,2,3} and {7,6,5,4}
// give 2, 4,0,1,2,3, 4,7,6,5,4.
std::vector<u32> FaceList(const std::vector<std::vector<u32>>& faces) {
    std::vector<u32> v = {static_cast<u32>(faces.size())};
    for (const auto& f : faces) {
        v.push_back(static_cast<u32>(f.size()));
        v.insert(v.end(), f.begin(), f.end());
    }
    return v;
}

void Values(std::ostringstream& x, const f32* v, int n) {
    for (int i = 0; i < n; ++i)
        x << v[i] << ";";
}

// Every value carries its own semicolon, and the row then adds a comma, or a semicolon if it is
// the last: a final row {1, 2} ends "1.000000;2.000000;;".
template <size_t N> void Rows(std::ostringstream& x, const std::vector<std::array<f32, N>>& rows) {
    x << " " << rows.size() << ";\n";
    for (size_t i = 0; i < rows.size(); ++i) {
        x << " ";
        Values(x, rows[i].data(), static_cast<int>(N));
        x << (i + 1 < rows.size() ? ",\n" : ";\n");
    }
}

// Indices are parted by commas and closed by a semicolon before the separator between faces, so a
// quad that is not the last reads "4;0,1,2,3;,".
void Faces(std::ostringstream& x, const std::vector<std::vector<u32>>& faces) {
    x << " " << faces.size() << ";\n";
    for (size_t i = 0; i < faces.size(); ++i) {
        x << " " << faces[i].size() << ";";
        for (size_t k = 0; k < faces[i].size(); ++k)
            x << faces[i][k] << (k + 1 < faces[i].size() ? "," : ";");
        x << (i + 1 < faces.size() ? ",\n" : ";\n");
    }
}

} // namespace

std::string XModelText(const XModelDesc& m) {
    std::ostringstream x;
    // Fixed notation keeps very large and very small values out of exponent form; 0.1 prints as
    // 0.100000.
    x.setf(std::ios::fixed);
    x.precision(6);
    x << "xof 0303txt 0032\n";
    if (m.inFrame) {
        x << "Frame Model {\n FrameTransformMatrix {\n  ";
        for (int i = 0; i < 16; ++i)
            x << m.frameMatrix[i] << (i < 15 ? "," : ";;\n");
        x << " }\n";
    }
    x << "Mesh model {\n";
    Rows(x, m.positions);
    Faces(x, m.faces);
    if (!m.normals.empty()) {
        x << " MeshNormals {\n";
        Rows(x, m.normals);
        // The normals reuse the mesh's own faces, so normal i belongs to position i and there must
        // be one for each position used.
        Faces(x, m.faces);
        x << " }\n";
    }
    if (!m.textureCoords.empty()) {
        x << " MeshTextureCoords {\n";
        Rows(x, m.textureCoords);
        x << " }\n";
    }
    if (!m.materials.empty()) {
        // The second count is that of faceMaterials, not of the faces, as that list may be the
        // shorter one.
        x << " MeshMaterialList {\n " << m.materials.size() << ";\n " << m.faceMaterials.size() << ";\n";
        for (size_t i = 0; i < m.faceMaterials.size(); ++i)
            x << " " << m.faceMaterials[i] << (i + 1 < m.faceMaterials.size() ? ",\n" : ";;\n");
        for (const XMaterialDesc& mat : m.materials) {
            x << " Material {\n  ";
            Values(x, mat.diffuse.data(), 4);
            // Values has already closed the last component, so this first semicolon closes the
            // colour as a whole.
            x << ";\n  " << mat.power << ";\n  ";
            Values(x, mat.specular.data(), 3);
            x << ";\n  ";
            Values(x, mat.emissive.data(), 3);
            x << ";\n";
            if (!mat.textureFile.empty())
                x << "  TextureFilename {\n   \"" << mat.textureFile << "\";\n  }\n";
            x << " }\n";
        }
        x << " }\n";
    }
    x << "}\n";
    if (m.inFrame) x << "}\n";
    return x.str();
}

std::vector<u8> XModelBinary(const XModelDesc& m) {
    Binary b;
    if (m.inFrame) {
        b.Open("Frame", "Model");
        b.Open("FrameTransformMatrix");
        b.Floats(std::vector<f32>(m.frameMatrix.begin(), m.frameMatrix.end()));
        b.Close();
    }
    // Joins rows of any width end to end: {1,2,3} and {4,5,6} become six floats in that order.
    auto flat = [](const auto& rows) {
        std::vector<f32> v;
        for (const auto& r : rows)
            v.insert(v.end(), r.begin(), r.end());
        return v;
    };
    b.Open("Mesh", "model");
    b.Integers({static_cast<u32>(m.positions.size())});
    b.Floats(flat(m.positions));
    b.Integers(FaceList(m.faces));
    if (!m.normals.empty()) {
        b.Open("MeshNormals");
        b.Integers({static_cast<u32>(m.normals.size())});
        b.Floats(flat(m.normals));
        b.Integers(FaceList(m.faces));
        b.Close();
    }
    if (!m.textureCoords.empty()) {
        b.Open("MeshTextureCoords");
        b.Integers({static_cast<u32>(m.textureCoords.size())});
        b.Floats(flat(m.textureCoords));
        b.Close();
    }
    if (!m.materials.empty()) {
        b.Open("MeshMaterialList");
        // Both counts and the indices share one integer list; BoxModel's is 2, 6, 0, 1, 1, 1, 1,
        // 1.
        std::vector<u32> list = {static_cast<u32>(m.materials.size()),
                                 static_cast<u32>(m.faceMaterials.size())};
        list.insert(list.end(), m.faceMaterials.begin(), m.faceMaterials.end());
        b.Integers(list);
        for (const XMaterialDesc& mat : m.materials) {
            b.Open("Material");
            // One list of 4 + 1 + 3 + 3 = 11 floats, in the order the text form writes them.
            std::vector<f32> v(mat.diffuse.begin(), mat.diffuse.end());
            v.push_back(mat.power);
            v.insert(v.end(), mat.specular.begin(), mat.specular.end());
            v.insert(v.end(), mat.emissive.begin(), mat.emissive.end());
            b.Floats(v);
            if (!mat.textureFile.empty()) {
                b.Open("TextureFilename");
                b.Text(STRING, mat.textureFile);
                b.Close();
            }
            b.Close();
        }
        b.Close();
    }
    b.Close();
    if (m.inFrame) b.Close();
    return b.out;
}

XModelDesc BoxModel(f32 side) {
    f32 s = side / 2;
    XModelDesc m;
    // Corners 0 to 3 lie at -s on z, and corner i + 4 is corner i moved to +s. A side of 2 puts
    // them all at -1 or 1.
    m.positions = {{-s, -s, -s}, {-s, s, -s}, {s, s, -s}, {s, -s, -s},
                   {-s, -s, s},  {-s, s, s},  {s, s, s},  {s, -s, s}};
    // The second face runs its corners in reverse, 7 to 4, so that it too is clockwise from
    // outside, being looked at from the other end of z.
    m.faces = {{0, 1, 2, 3}, {7, 6, 5, 4}, {4, 5, 1, 0}, {3, 2, 6, 7}, {1, 5, 6, 2}, {4, 0, 3, 7}};
    // One entry for each face in the order above, so moving a face there means moving its material
    // here.
    m.faceMaterials = {0, 1, 1, 1, 1, 1};
    XMaterialDesc red, blue;
    red.diffuse = {1, 0, 0, 1};
    red.power = 5;
    blue.diffuse = {0, 0, 1, 1};
    blue.power = 1;
    blue.emissive = {0.1f, 0.1f, 0.1f};
    m.materials = {red, blue};
    return m;
}

} // namespace datakit
