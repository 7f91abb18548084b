// Seeds for the .x reader: the builder's box in text and binary, with and
// without frames, texture coordinates, normals and a short material list.
#include <string>
#include <vector>

#include "corpus.h"
#include "datakit/x_model_writer.h"

FUZZ_CORPUS(xmodel) {
    datakit::XModelDesc plain = datakit::BoxModel(2);
    datakit::XModelDesc full = plain;
    full.inFrame = true;
    full.frameMatrix[12] = 3;
    full.frameMatrix[0] = 2;
    for (const auto& p : full.positions) {
        full.textureCoords.push_back({p[0] > 0 ? 1.0f : 0.0f, p[1] > 0 ? 0.0f : 1.0f});
        full.normals.push_back({p[0], p[1], p[2]});
    }
    full.materials[1].textureFile = "skin.bmp";
    datakit::XModelDesc shortList = plain;
    shortList.faceMaterials = {0, 1};
    datakit::XModelDesc triangle;
    triangle.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    triangle.faces = {{0, 1, 2}};
    struct Named {
        const char* name;
        const datakit::XModelDesc* model;
    } models[] = {{"box", &plain}, {"full", &full}, {"short-list", &shortList}, {"triangle", &triangle}};
    for (const Named& m : models) {
        std::string text = datakit::XModelText(*m.model);
        fuzz_corpus::WriteSeed(std::string(m.name) + "-text.x",
                               std::vector<unsigned char>(text.begin(), text.end()));
        fuzz_corpus::WriteSeed(std::string(m.name) + "-binary.x", datakit::XModelBinary(*m.model));
    }
}
