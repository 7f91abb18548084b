#include "datakit/model_writer.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "datakit/packed_files.h"

namespace datakit {

void AddTexturedQuad(ModelDesc* model, const std::array<std::array<f32, 3>, 4>& corners, u32 material) {
    const std::array<f32, 2> uv[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    std::vector<u16> face;
    for (int i = 0; i < 4; ++i) {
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

ModelDesc BlockModel(f32 width, f32 height, f32 depth, const ModelMaterialDesc& material) {
    ModelDesc m;
    m.materials.push_back(material);
    f32 w = width / 2, d = depth / 2, h = height;
    AddTexturedQuad(&m, {{{-w, h, -d}, {-w, h, d}, {w, h, d}, {w, h, -d}}});   // top
    AddTexturedQuad(&m, {{{-w, 0, -d}, {-w, h, -d}, {w, h, -d}, {w, 0, -d}}}); // facing -z
    AddTexturedQuad(&m, {{{w, 0, d}, {w, h, d}, {-w, h, d}, {-w, 0, d}}});     // facing +z
    AddTexturedQuad(&m, {{{w, 0, -d}, {w, h, -d}, {w, h, d}, {w, 0, d}}});     // facing +x
    AddTexturedQuad(&m, {{{-w, 0, d}, {-w, h, d}, {-w, h, -d}, {-w, 0, -d}}}); // facing -x
    return m;
}

namespace {

void Number(std::ostringstream& out, f32 v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(v));
    out << text;
}

} // namespace

std::string ModelText(const ModelDesc& model) {
    std::ostringstream x;
    x << "xof 0303txt 0032\n";
    x << "Mesh model {\n " << model.corners.size() << ";\n";
    for (size_t i = 0; i < model.corners.size(); ++i) {
        x << " ";
        for (int k = 0; k < 3; ++k) {
            Number(x, model.corners[i][k]);
            x << ";";
        }
        x << (i + 1 < model.corners.size() ? "," : ";") << "\n";
    }
    x << " " << model.faces.size() << ";\n";
    for (size_t i = 0; i < model.faces.size(); ++i) {
        const std::vector<u16>& f = model.faces[i];
        x << " " << f.size() << ";";
        for (size_t k = 0; k < f.size(); ++k)
            x << f[k] << (k + 1 < f.size() ? "," : ";");
        x << (i + 1 < model.faces.size() ? "," : ";") << "\n";
    }
    if (!model.uvs.empty() && model.uvs.size() == model.corners.size()) {
        x << " MeshTextureCoords {\n  " << model.uvs.size() << ";\n";
        for (size_t i = 0; i < model.uvs.size(); ++i) {
            x << "  ";
            Number(x, model.uvs[i][0]);
            x << ";";
            Number(x, model.uvs[i][1]);
            x << ";" << (i + 1 < model.uvs.size() ? "," : ";") << "\n";
        }
        x << " }\n";
    }
    std::vector<ModelMaterialDesc> materials = model.materials;
    if (materials.empty()) materials.push_back({});
    x << " MeshMaterialList {\n  " << materials.size() << ";\n  " << model.faces.size() << ";\n";
    for (size_t i = 0; i < model.faces.size(); ++i) {
        u32 material = i < model.faceMaterials.size() ? model.faceMaterials[i] : 0;
        if (material >= materials.size()) material = 0;
        x << "  " << material << (i + 1 < model.faces.size() ? "," : ";") << "\n";
    }
    for (const ModelMaterialDesc& m : materials) {
        x << "  Material {\n   ";
        for (int k = 0; k < 4; ++k) {
            Number(x, m.diffuse[k]);
            x << ";";
        }
        x << ";\n   ";
        Number(x, m.power);
        x << ";\n   ";
        for (int k = 0; k < 3; ++k) {
            Number(x, m.specular[k]);
            x << ";";
        }
        x << ";\n   ";
        for (int k = 0; k < 3; ++k) {
            Number(x, m.emissive[k]);
            x << ";";
        }
        x << ";\n  }\n";
    }
    x << " }\n}\n";
    return x.str();
}

bool WriteModel(const std::string& path, const ModelDesc& model) {
    std::string text = ModelText(model);
    if (path.size() >= 2 && path.compare(path.size() - 2, 2, ".x") == 0) {
        std::ofstream out(path, std::ios::binary);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        return static_cast<bool>(out);
    }
    return WritePackedFile(path, std::vector<u8>(text.begin(), text.end()));
}

} // namespace datakit
