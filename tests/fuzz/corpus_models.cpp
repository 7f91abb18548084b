// Seeds for the .x reader: the builder's models in text and binary, with and
// without a frame, texture coordinates, normals, a texture file and a short
// material list.
#include <string>
#include <vector>

#include "corpus.h"
#include "datakit/model_writer.h"

FUZZ_CORPUS(xmodel) {
    datakit::ModelMaterialDesc stone;
    stone.diffuse = {0.5f, 0.5f, 0.4f, 1};
    stone.textureFile = "stone.bmp";
    datakit::ModelDesc block = datakit::BlockModel(2, 1, 3, stone);
    datakit::ModelDesc framed = datakit::FlatTileModel(4);
    framed.inFrame = true;
    framed.frameMatrix[0] = 2;
    framed.frameMatrix[13] = 3;
    for (size_t i = 0; i < framed.corners.size(); ++i)
        framed.normals.push_back({0, 1, 0});
    datakit::ModelDesc shortList = datakit::BlockModel(1, 1, 1);
    shortList.materials.push_back({});
    shortList.faceMaterials = {1, 0};
    shortList.materialListLength = 2;
    datakit::ModelDesc triangle;
    triangle.corners = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    triangle.faces = {{0, 1, 2}};
    struct Named {
        const char* name;
        const datakit::ModelDesc* model;
    } models[] = {
        {"block", &block}, {"framed", &framed}, {"short-list", &shortList}, {"triangle", &triangle}};
    for (const Named& m : models) {
        std::string text = datakit::ModelText(*m.model);
        fuzz_corpus::WriteSeed(std::string(m.name) + "-text.x",
                               std::vector<unsigned char>(text.begin(), text.end()));
        fuzz_corpus::WriteSeed(std::string(m.name) + "-binary.x", datakit::ModelBinary(*m.model));
    }
}
