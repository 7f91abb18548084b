// Writes the pictures the test resources are compiled from: a bitmap strip
// of two 16 x 16 images with a grey band, and a 32 x 32 icon. Built and run
// on the build machine when the Windows target is configured.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {
// Writes the low byte first by shifting, so the files come out the same whatever the byte order of
// the build machine: 0x1234 becomes 34 12.
void Put16(std::vector<unsigned char>& b, std::uint16_t v) {
    b.push_back(static_cast<unsigned char>(v & 0xFF));
    b.push_back(static_cast<unsigned char>(v >> 8));
}
void Put32(std::vector<unsigned char>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xFF));
}
// Appends the 40-byte BITMAPINFOHEADER that both pictures share. A positive height means the rows
// follow from the bottom up.
void InfoHeader(std::vector<unsigned char>& b, int width, int height, int bits, std::uint32_t imageSize) {
    Put32(b, 40);
    Put32(b, static_cast<std::uint32_t>(width));
    Put32(b, static_cast<std::uint32_t>(height));
    Put16(b, 1);
    Put16(b, static_cast<std::uint16_t>(bits));
    Put32(b, 0);
    Put32(b, imageSize);
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, 0);
    Put32(b, 0);
}

std::vector<unsigned char> Bitmap() {
    const int width = 32, height = 16;
    // 32 * 3 is 96, already a multiple of four, so the rows need no padding. A width that breaks
    // this would need padding bytes after each row.
    const int stride = width * 3;
    std::vector<unsigned char> pixels;
    // Row 0 is the bottom of the picture. The band, rows 6 to 9, has six rows on either side, so
    // it looks the same from either end.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Blue on the left image, red on the right, a grey band across.
            const bool grey = y >= 6 && y < 10;
            const unsigned char b = grey ? 0xC0 : (x < 16 ? 0xFF : 0x00);
            const unsigned char g = grey ? 0xC0 : 0x00;
            const unsigned char r = grey ? 0xC0 : (x < 16 ? 0x00 : 0xFF);
            pixels.push_back(b);
            pixels.push_back(g);
            pixels.push_back(r);
        }
    std::vector<unsigned char> file = {'B', 'M'};
    const std::uint32_t imageSize = static_cast<std::uint32_t>(stride * height);
    // 14 bytes of file header, 40 of info header and 96 * 16 = 1536 of pixels make 1590.
    Put32(file, 14 + 40 + imageSize);
    Put32(file, 0);
    // The pixels start right after the two headers, since a 24-bit bitmap has no palette here.
    Put32(file, 14 + 40);
    InfoHeader(file, width, height, 24, imageSize);
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

std::vector<unsigned char> Icon() {
    const int size = 32;
    std::vector<unsigned char> image;
    // The colour part takes 4096 bytes. The mask has one bit a pixel, so a row of 32 is 4 bytes
    // and the whole mask 128.
    const std::uint32_t xorSize = size * size * 4, andSize = size * 4;
    // An icon's header gives twice the height, because it counts the colour rows and the mask rows
    // together.
    InfoHeader(image, size, size * 2, 32, xorSize + andSize);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // A filled disc: at y = 16 it covers x from 3 to 29, as x = 2 gives 196, which is not
            // below 14 * 14.
            const bool ring = (x - 16) * (x - 16) + (y - 16) * (y - 16) < 14 * 14;
            image.push_back(ring ? 0x20 : 0xF0); // blue
            image.push_back(ring ? 0xA0 : 0xF0); // green
            image.push_back(ring ? 0x20 : 0xF0); // red
            image.push_back(0xFF);
        }
    // Zero mask bits leave every pixel to be drawn from the colour part.
    image.insert(image.end(), andSize, 0x00);
    std::vector<unsigned char> file;
    Put16(file, 0);
    Put16(file, 1);
    Put16(file, 1);
    file.push_back(size);
    file.push_back(size);
    file.push_back(0);
    file.push_back(0);
    Put16(file, 1);
    Put16(file, 32);
    // The directory entry ends with the image's size, 40 + 4096 + 128 = 4264, and its offset, 22,
    // just past the 6-byte header and this one 16-byte entry.
    Put32(file, static_cast<std::uint32_t>(image.size()));
    Put32(file, 6 + 16);
    file.insert(file.end(), image.begin(), image.end());
    return file;
}

void Write(const std::string& path, const std::vector<unsigned char>& bytes) {
    // Binary mode matters on Windows, where text mode would put a 0x0D before each 0x0A byte.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string folder = argv[1];
    Write(folder + "/strip.bmp", Bitmap());
    Write(folder + "/ring.ico", Icon());
    // The custom resource: a little-endian word, then a text.
    Write(folder + "/stream.bin", {0x78, 0x56, 0x34, 0x12, 0x34, 0x12, 'a', 'b', 'c'});
    return 0;
}
