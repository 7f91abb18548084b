#include "platform/mesh.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>

#include "platform/files.h"
#include "platform/gpu_internal.h"

namespace platform {

namespace {

constexpr f32 PI = 3.14159265358979f;
constexpr u32 MAX_VERTICES = 65535; // 16-bit indices

using VertexKey = std::tuple<f32, f32, f32, f32, f32>;

Mesh* BuildFromScene(const aiScene* scene, std::vector<MeshMaterial>* materials) {
    if (!scene || scene->mNumMeshes == 0) return nullptr;
    auto* mesh = new Mesh;
    // The importer gives every face its own vertices; the file's shared
    // vertices are joined again so that normals average across faces.
    std::map<VertexKey, u16> joined;
    for (u32 m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* part = scene->mMeshes[m];
        for (u32 f = 0; f < part->mNumFaces; ++f) {
            const aiFace& face = part->mFaces[f];
            if (face.mNumIndices != 3) continue;
            u16 corners[3];
            bool ok = true;
            for (u32 k = 0; k < 3 && ok; ++k) {
                u32 index = face.mIndices[k];
                if (index >= part->mNumVertices) {
                    ok = false;
                    break;
                }
                const aiVector3D& p = part->mVertices[index];
                f32 u = 0, v = 0;
                if (part->mTextureCoords[0]) {
                    u = part->mTextureCoords[0][index].x;
                    v = part->mTextureCoords[0][index].y;
                }
                VertexKey key{p.x, p.y, p.z, u, v};
                auto it = joined.find(key);
                if (it == joined.end()) {
                    if (mesh->vertices.size() >= MAX_VERTICES) {
                        delete mesh;
                        return nullptr;
                    }
                    MeshVertex vertex;
                    vertex.position = {p.x, p.y, p.z};
                    vertex.u = u;
                    vertex.v = v;
                    u16 id = static_cast<u16>(mesh->vertices.size());
                    mesh->vertices.push_back(vertex);
                    it = joined.emplace(key, id).first;
                }
                corners[k] = it->second;
            }
            if (!ok) continue;
            mesh->indices.insert(mesh->indices.end(), corners, corners + 3);
            mesh->attributes.push_back(part->mMaterialIndex);
        }
    }
    materials->clear();
    for (u32 i = 0; i < scene->mNumMaterials; ++i) {
        const aiMaterial* source = scene->mMaterials[i];
        MeshMaterial out;
        aiColor4D c(1, 1, 1, 1);
        if (source->Get(AI_MATKEY_COLOR_DIFFUSE, c) == AI_SUCCESS)
            out.material.diffuse = {c.r, c.g, c.b, c.a};
        else
            out.material.diffuse = {1, 1, 1, 1};
        aiColor4D s(0, 0, 0, 1);
        if (source->Get(AI_MATKEY_COLOR_SPECULAR, s) == AI_SUCCESS)
            out.material.specular = {s.r, s.g, s.b, 1};
        aiColor4D e(0, 0, 0, 1);
        if (source->Get(AI_MATKEY_COLOR_EMISSIVE, e) == AI_SUCCESS)
            out.material.emissive = {e.r, e.g, e.b, 1};
        aiColor4D a(0, 0, 0, 1);
        if (source->Get(AI_MATKEY_COLOR_AMBIENT, a) == AI_SUCCESS) out.material.ambient = {a.r, a.g, a.b, 1};
        f32 power = 0;
        if (source->Get(AI_MATKEY_SHININESS, power) == AI_SUCCESS) out.material.power = power;
        aiString texture;
        if (source->GetTexture(aiTextureType_DIFFUSE, 0, &texture) == AI_SUCCESS)
            out.textureFile = texture.C_Str();
        materials->push_back(out);
    }
    for (u32& a : mesh->attributes)
        if (a >= materials->size()) a = materials->empty() ? 0 : static_cast<u32>(materials->size() - 1);
    if (mesh->indices.empty() || !OptimizeMesh(mesh)) {
        delete mesh;
        return nullptr;
    }
    // Subsets are addressed by material; a material without faces has an empty one.
    if (mesh->subsets.size() < materials->size()) mesh->subsets.resize(materials->size());
    return mesh;
}

// Text .x files may list fewer face materials than faces; the last one
// then holds for the rest. The importer refuses such lists, so they are
// filled out before it reads the file.
class XText {
  public:
    explicit XText(const std::string& text) : t(text) {}

    void SkipSpace() {
        while (p < t.size()) {
            char c = t[p];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ';' || c == ',') {
                ++p;
            } else if (c == '#' || (c == '/' && p + 1 < t.size() && t[p + 1] == '/')) {
                while (p < t.size() && t[p] != '\n')
                    ++p;
            } else {
                break;
            }
        }
    }
    bool Number(long* out, size_t* start = nullptr, size_t* end = nullptr) {
        SkipSpace();
        size_t b = p;
        while (p < t.size() && (std::isdigit(static_cast<unsigned char>(t[p])) || std::strchr("+-.eE", t[p])))
            ++p;
        if (p == b) return false;
        if (start) *start = b;
        if (end) *end = p;
        *out = std::strtol(t.c_str() + b, nullptr, 10);
        return true;
    }
    // Moves past "<word> [name] {"; false when the word is not a block here.
    bool OpenBlock() {
        SkipSpace();
        while (p < t.size() && t[p] != '{') {
            char c = t[p];
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ' ' ||
                  c == '\t' || c == '\r' || c == '\n'))
                return false;
            ++p;
        }
        if (p >= t.size()) return false;
        ++p;
        return true;
    }

    const std::string& t;
    size_t p = 0;
};

bool IsWordAt(const std::string& t, size_t at, const char* word) {
    size_t n = std::strlen(word);
    if (t.compare(at, n, word) != 0) return false;
    auto ident = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    if (at > 0 && ident(t[at - 1])) return false;
    return at + n >= t.size() || !ident(t[at + n]);
}

std::string FillMaterialLists(const std::string& text) {
    if (text.size() < 16 || text.compare(0, 4, "xof ") != 0 || text.compare(8, 3, "txt") != 0) return text;
    std::string out;
    size_t copied = 0;
    long faces = -1;
    XText x(text);
    for (size_t at = text.find("Mesh"); at != std::string::npos; at = text.find("Mesh", at + 4)) {
        if (IsWordAt(text, at, "Mesh")) {
            x.p = at + 4;
            long vertices = 0;
            faces = -1;
            if (!x.OpenBlock() || !x.Number(&vertices) || vertices < 0 || vertices > 10000000) continue;
            long skipped = 0, v = 0;
            while (skipped < vertices * 3 && x.Number(&v))
                ++skipped;
            if (skipped != vertices * 3 || !x.Number(&faces)) faces = -1;
        } else if (IsWordAt(text, at, "MeshMaterialList") && faces > 0 && faces <= 1000000) {
            x.p = at + 16;
            long materials = 0, listed = 0;
            size_t countStart = 0, countEnd = 0;
            if (!x.OpenBlock() || !x.Number(&materials) || !x.Number(&listed, &countStart, &countEnd))
                continue;
            if (listed <= 0 || listed >= faces) continue;
            long last = 0, value = 0;
            size_t lastEnd = countEnd;
            long read = 0;
            while (read < listed && x.Number(&value, nullptr, &lastEnd)) {
                last = value;
                ++read;
            }
            if (read != listed) continue;
            out.append(text, copied, countStart - copied);
            out += std::to_string(faces);
            out.append(text, countEnd, lastEnd - countEnd);
            for (long i = listed; i < faces; ++i)
                out += "," + std::to_string(last);
            copied = lastEnd;
        }
    }
    if (copied == 0) return text;
    out.append(text, copied, std::string::npos);
    return out;
}

u32 ImportFlags() {
    // The importer's own coordinates are right-handed; converting back keeps
    // the file's left-handed positions, clockwise faces and texture rows.
    return aiProcess_Triangulate | aiProcess_ConvertToLeftHanded | aiProcess_PreTransformVertices;
}

Mesh* NewShape() {
    return new Mesh;
}

void AddFace(Mesh* mesh, u32 a, u32 b, u32 c) {
    mesh->indices.push_back(static_cast<u16>(a));
    mesh->indices.push_back(static_cast<u16>(b));
    mesh->indices.push_back(static_cast<u16>(c));
    mesh->attributes.push_back(0);
}

u32 AddVertex(Mesh* mesh, Vec3 p, Vec3 n) {
    MeshVertex v;
    v.position = p;
    v.normal = n;
    mesh->vertices.push_back(v);
    return static_cast<u32>(mesh->vertices.size() - 1);
}

Mesh* FinishShape(Mesh* mesh) {
    if (mesh->vertices.size() > MAX_VERTICES || mesh->indices.empty()) {
        delete mesh;
        return nullptr;
    }
    mesh->subsets = {MeshSubset{0, static_cast<u32>(mesh->indices.size())}};
    return mesh;
}

} // namespace

Mesh* LoadMeshFromX(const u8* data, u32 size, std::vector<MeshMaterial>* materials) {
    if (!data || size == 0 || !materials) return nullptr;
    Assimp::Importer importer;
    std::string text = FillMaterialLists(std::string(reinterpret_cast<const char*>(data), size));
    const aiScene* scene = importer.ReadFileFromMemory(text.data(), text.size(), ImportFlags(), "x");
    return BuildFromScene(scene, materials);
}

Mesh* LoadMeshFromXFile(const char* path, std::vector<MeshMaterial>* materials) {
    FileHandle* file = OpenFile(path, FILE_ACCESS_READ, FileDisposition::OpenExisting);
    if (!file) return nullptr;
    i64 size = FileSize(file);
    Mesh* mesh = nullptr;
    if (size > 0 && size < (1 << 28)) {
        std::vector<u8> data(static_cast<size_t>(size));
        if (ReadFile(file, data.data(), static_cast<u32>(size)) == static_cast<u32>(size))
            mesh = LoadMeshFromX(data.data(), static_cast<u32>(size), materials);
    }
    CloseFile(file);
    return mesh;
}

bool ComputeMeshNormals(Mesh* mesh) {
    if (!mesh) return false;
    for (MeshVertex& v : mesh->vertices)
        v.normal = {0, 0, 0};
    for (size_t f = 0; f + 2 < mesh->indices.size(); f += 3) {
        u16 i0 = mesh->indices[f], i1 = mesh->indices[f + 1], i2 = mesh->indices[f + 2];
        if (i0 >= mesh->vertices.size() || i1 >= mesh->vertices.size() || i2 >= mesh->vertices.size())
            return false;
        Vec3 a = mesh->vertices[i0].position, b = mesh->vertices[i1].position,
             c = mesh->vertices[i2].position;
        // Clockwise faces (left-handed) face the side this cross product points to.
        Vec3 n =
            Vec3Normalize(Vec3Cross({b.x - a.x, b.y - a.y, b.z - a.z}, {c.x - a.x, c.y - a.y, c.z - a.z}));
        for (u16 i : {i0, i1, i2}) {
            mesh->vertices[i].normal.x += n.x;
            mesh->vertices[i].normal.y += n.y;
            mesh->vertices[i].normal.z += n.z;
        }
    }
    for (MeshVertex& v : mesh->vertices)
        v.normal = Vec3Normalize(v.normal);
    if (mesh->gpu) {
        ReleaseMeshGpu(mesh->gpu);
        mesh->gpu = nullptr;
    }
    return true;
}

bool OptimizeMesh(Mesh* mesh) {
    if (!mesh || mesh->indices.size() != mesh->attributes.size() * 3) return false;
    size_t faces = mesh->attributes.size();
    std::vector<u32> order(faces);
    for (size_t i = 0; i < faces; ++i)
        order[i] = static_cast<u32>(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](u32 a, u32 b) { return mesh->attributes[a] < mesh->attributes[b]; });
    std::vector<u16> indices(mesh->indices.size());
    std::vector<u32> attributes(faces);
    for (size_t i = 0; i < faces; ++i) {
        std::memcpy(&indices[i * 3], &mesh->indices[order[i] * 3], 3 * sizeof(u16));
        attributes[i] = mesh->attributes[order[i]];
    }
    mesh->indices.swap(indices);
    mesh->attributes.swap(attributes);
    mesh->subsets.clear();
    u32 highest = faces ? mesh->attributes.back() : 0;
    if (highest > 0xFFFF) return false;
    mesh->subsets.resize(faces ? highest + 1 : 0);
    for (size_t i = 0; i < faces; ++i) {
        MeshSubset& s = mesh->subsets[mesh->attributes[i]];
        if (s.indexCount == 0) s.firstIndex = static_cast<u32>(i * 3);
        s.indexCount += 3;
    }
    if (mesh->gpu) {
        ReleaseMeshGpu(mesh->gpu);
        mesh->gpu = nullptr;
    }
    return true;
}

void ReleaseMesh(Mesh* mesh) {
    if (!mesh) return;
    ReleaseMeshGpu(mesh->gpu);
    delete mesh;
}

Mesh* CreatePolygonShape(f32 length, u32 sides) {
    if (sides < 3 || sides > 10000 || !(length > 0)) return nullptr;
    Mesh* mesh = NewShape();
    // Side length to the radius of the circumscribed circle.
    f32 radius = length / (2.0f * std::sin(PI / static_cast<f32>(sides)));
    u32 centre = AddVertex(mesh, {0, 0, 0}, {0, 0, -1});
    for (u32 i = 0; i < sides; ++i) {
        f32 a = 2.0f * PI * static_cast<f32>(i) / static_cast<f32>(sides);
        AddVertex(mesh, {radius * std::cos(a), radius * std::sin(a), 0}, {0, 0, -1});
    }
    for (u32 i = 0; i < sides; ++i)
        AddFace(mesh, centre, 1 + (i + 1) % sides, 1 + i);
    return FinishShape(mesh);
}

Mesh* CreateBoxShape(f32 width, f32 height, f32 depth) {
    if (!(width >= 0) || !(height >= 0) || !(depth >= 0)) return nullptr;
    Mesh* mesh = NewShape();
    f32 x = width / 2, y = height / 2, z = depth / 2;
    struct Side {
        Vec3 n, u, v;
    };
    const Side sides[6] = {{{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
                           {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
                           {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}};
    for (const Side& s : sides) {
        u32 base = static_cast<u32>(mesh->vertices.size());
        for (int k = 0; k < 4; ++k) {
            f32 du = (k == 1 || k == 2) ? 1.0f : -1.0f, dv = (k >= 2) ? -1.0f : 1.0f;
            Vec3 p = {(s.n.x + s.u.x * du + s.v.x * dv) * x, (s.n.y + s.u.y * du + s.v.y * dv) * y,
                      (s.n.z + s.u.z * du + s.v.z * dv) * z};
            AddVertex(mesh, p, s.n);
        }
        // Corners run top-left, top-right, bottom-right, bottom-left seen from outside.
        AddFace(mesh, base, base + 1, base + 2);
        AddFace(mesh, base, base + 2, base + 3);
    }
    return FinishShape(mesh);
}

Mesh* CreateCylinderShape(f32 radius1, f32 radius2, f32 length, u32 slices, u32 stacks) {
    if (slices < 3 || stacks < 1 || slices > 1000 || stacks > 1000 || !(radius1 >= 0) || !(radius2 >= 0) ||
        !(length >= 0))
        return nullptr;
    Mesh* mesh = NewShape();
    f32 half = length / 2;
    f32 slope = length > 0 ? (radius1 - radius2) / length : 0;
    for (u32 st = 0; st <= stacks; ++st) {
        f32 t = static_cast<f32>(st) / static_cast<f32>(stacks);
        f32 r = radius1 + (radius2 - radius1) * t;
        f32 z = -half + length * t;
        for (u32 i = 0; i < slices; ++i) {
            f32 a = 2.0f * PI * static_cast<f32>(i) / static_cast<f32>(slices);
            Vec3 n = Vec3Normalize({std::cos(a), std::sin(a), slope});
            AddVertex(mesh, {r * std::cos(a), r * std::sin(a), z}, n);
        }
    }
    for (u32 st = 0; st < stacks; ++st)
        for (u32 i = 0; i < slices; ++i) {
            u32 a = st * slices + i, b = st * slices + (i + 1) % slices;
            u32 c = a + slices, d = b + slices;
            AddFace(mesh, a, c, b);
            AddFace(mesh, b, c, d);
        }
    u32 bottom = AddVertex(mesh, {0, 0, -half}, {0, 0, -1});
    u32 ring = static_cast<u32>(mesh->vertices.size());
    for (u32 i = 0; i < slices; ++i) {
        f32 a = 2.0f * PI * static_cast<f32>(i) / static_cast<f32>(slices);
        AddVertex(mesh, {radius1 * std::cos(a), radius1 * std::sin(a), -half}, {0, 0, -1});
    }
    for (u32 i = 0; i < slices; ++i)
        AddFace(mesh, bottom, ring + (i + 1) % slices, ring + i);
    u32 top = AddVertex(mesh, {0, 0, half}, {0, 0, 1});
    ring = static_cast<u32>(mesh->vertices.size());
    for (u32 i = 0; i < slices; ++i) {
        f32 a = 2.0f * PI * static_cast<f32>(i) / static_cast<f32>(slices);
        AddVertex(mesh, {radius2 * std::cos(a), radius2 * std::sin(a), half}, {0, 0, 1});
    }
    for (u32 i = 0; i < slices; ++i)
        AddFace(mesh, top, ring + i, ring + (i + 1) % slices);
    return FinishShape(mesh);
}

Mesh* CreateSphereShape(f32 radius, u32 slices, u32 stacks) {
    if (slices < 3 || stacks < 2 || slices > 1000 || stacks > 1000 || !(radius >= 0)) return nullptr;
    Mesh* mesh = NewShape();
    for (u32 st = 0; st <= stacks; ++st) {
        f32 phi = PI * static_cast<f32>(st) / static_cast<f32>(stacks);
        for (u32 i = 0; i < slices; ++i) {
            f32 a = 2.0f * PI * static_cast<f32>(i) / static_cast<f32>(slices);
            Vec3 n = {std::sin(phi) * std::cos(a), std::sin(phi) * std::sin(a), std::cos(phi)};
            AddVertex(mesh, {n.x * radius, n.y * radius, n.z * radius}, n);
        }
    }
    for (u32 st = 0; st < stacks; ++st)
        for (u32 i = 0; i < slices; ++i) {
            u32 a = st * slices + i, b = st * slices + (i + 1) % slices;
            u32 c = a + slices, d = b + slices;
            if (st > 0) AddFace(mesh, a, b, c);
            if (st + 1 < stacks) AddFace(mesh, b, d, c);
        }
    return FinishShape(mesh);
}

Mesh* CreateTorusShape(f32 innerRadius, f32 outerRadius, u32 sides, u32 rings) {
    if (sides < 3 || rings < 3 || sides > 1000 || rings > 1000 || !(innerRadius >= 0) || !(outerRadius >= 0))
        return nullptr;
    Mesh* mesh = NewShape();
    for (u32 r = 0; r < rings; ++r) {
        f32 theta = 2.0f * PI * static_cast<f32>(r) / static_cast<f32>(rings);
        for (u32 s = 0; s < sides; ++s) {
            f32 phi = 2.0f * PI * static_cast<f32>(s) / static_cast<f32>(sides);
            Vec3 n = {std::cos(phi) * std::cos(theta), std::cos(phi) * std::sin(theta), std::sin(phi)};
            f32 d = outerRadius + innerRadius * std::cos(phi);
            AddVertex(mesh, {d * std::cos(theta), d * std::sin(theta), innerRadius * std::sin(phi)}, n);
        }
    }
    for (u32 r = 0; r < rings; ++r)
        for (u32 s = 0; s < sides; ++s) {
            u32 a = r * sides + s, b = r * sides + (s + 1) % sides;
            u32 c = ((r + 1) % rings) * sides + s, d = ((r + 1) % rings) * sides + (s + 1) % sides;
            AddFace(mesh, a, c, b);
            AddFace(mesh, b, c, d);
        }
    return FinishShape(mesh);
}

} // namespace platform
