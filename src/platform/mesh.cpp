/*
 * Makes triangle meshes in two ways: by parsing the bytes of a DirectX .x file and by computing
 * simple shapes from their dimensions. Loading goes from ReadXHeader to XReader, which turns the
 * tokens of XLexer into frames and separate meshes, and on to BuildMesh, which moves the vertices
 * by their frames and joins everything into one mesh with 16-bit indices. OptimizeMesh then sorts
 * the triangles by material and records one index range for each; shapes use a single material and
 * get their range in FinishShape. A returned mesh belongs to the caller, who gives it back with
 * ReleaseMesh.
 */
#include "platform/mesh.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/files.h"
#include "platform/gpu_internal.h"

namespace platform {

namespace {

constexpr f32 PI = 3.14159265358979f;
constexpr u32 MAX_VERTICES = 65535; // 16-bit indices

// The top byte is widened first, since shifting it as an int would reach the sign bit. The caller
// makes sure that four bytes can be read.
u32 Le32(const u8* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24);
}

bool IsFinite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The unit vector of a direction worked out in double, where the sums and
// products of any finite f32 values fit; zero when there is no direction.
Vec3 UnitOrZero(f64 x, f64 y, f64 z) {
    f64 length = std::sqrt(x * x + y * y + z * z);
    // Written as "not greater" so that a NaN length is caught as well.
    if (!(length > 0.0) || !std::isfinite(length)) return {0, 0, 0};
    return {static_cast<f32>(x / length), static_cast<f32>(y / length), static_cast<f32>(z / length)};
}

// Normalising in f32 overflows on large values (and infinity over infinity
// is NaN); those are worked out again in double. A normal without a
// direction, from a degenerate face or a matrix that is not a number, is
// zero: lit by the ambient light alone.
Vec3 FaceNormal(const Vec3& a, const Vec3& b, const Vec3& c) {
    Vec3 n = Vec3Normalize(Vec3Cross({b.x - a.x, b.y - a.y, b.z - a.z}, {c.x - a.x, c.y - a.y, c.z - a.z}));
    if (IsFinite(n)) return n;
    // Each value is widened before the subtraction, because the f32 difference can already be
    // infinite.
    f64 ux = f64{b.x} - a.x, uy = f64{b.y} - a.y, uz = f64{b.z} - a.z;
    f64 vx = f64{c.x} - a.x, vy = f64{c.y} - a.y, vz = f64{c.z} - a.z;
    return UnitOrZero(uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx);
}

Vec3 MovedNormal(const Vec3& n, const Matrix& m) {
    Vec3 moved = Vec3Normalize(Vec3TransformNormal(n, m));
    if (IsFinite(moved)) return moved;
    // The sums of Vec3TransformNormal again, with each factor widened before it is multiplied.
    f64 r[3];
    for (int c = 0; c < 3; ++c)
        r[c] = f64{n.x} * m.m[0][c] + f64{n.y} * m.m[1][c] + f64{n.z} * m.m[2][c];
    return UnitOrZero(r[0], r[1], r[2]);
}

// ---- DirectX .x reader -----------------------------------------------------
//
// Model files come from data files, so the reader trusts nothing: every count
// is checked against the bytes still unread before it sizes a buffer (each
// value takes one byte at least), every index against its count, and nesting
// is bounded. Text and uncompressed binary files read alike through one
// token stream; compressed files are refused.

constexpr u32 X_HEADER_BYTES = 16;
// Bounds the recursion between Object and Frame. Close counts braces in a loop and needs no such
// limit.
constexpr u32 MAX_NESTING = 64;
constexpr u32 MAX_MATERIALS = 0xFFFF;

// Other is punctuation that Close passes over but Open and Number refuse. End and Error both stop
// whoever meets them inside an object.
enum class Tok { End, Error, Name, String, Number, OpenBrace, CloseBrace, Guid, Other };

// text is set for names and strings and number for numbers; the remaining kinds carry nothing
// more.
struct Token {
    Tok kind = Tok::End;
    std::string text;
    f64 number = 0;
};

// Binary token codes.
enum : u16 {
    BIN_NAME = 1,
    BIN_STRING = 2,
    BIN_INTEGER = 3,
    BIN_GUID = 5,
    BIN_INTEGER_LIST = 6,
    BIN_FLOAT_LIST = 7,
    BIN_OPEN_BRACE = 10,
    BIN_CLOSE_BRACE = 11,
    BIN_TEMPLATE = 31,
};

// Hands out tokens with one token of lookahead, so that XReader can choose a method by the next
// type name before consuming it. The data is borrowed and has to outlive the lexer.
class XLexer {
  public:
    XLexer(const u8* data, u32 size, bool binaryFile, bool doubleFloats)
        : p(data), end(data + size), binary(binaryFile), doubles(doubleFloats) {}

    // The reference points at the lookahead itself: Next moves its contents out and the following
    // Peek overwrites it. Copy anything needed beyond that.
    const Token& Peek() {
        if (!peeked) {
            ahead = binary ? NextBinary() : NextText();
            peeked = true;
        }
        return ahead;
    }
    Token Next() {
        Peek();
        peeked = false;
        return std::move(ahead);
    }
    // Bytes not yet read: what any count still has to fit in.
    u64 Left() const { return static_cast<u64>(end - p); }

  private:
    static Token Make(Tok kind) {
        Token t;
        t.kind = kind;
        return t;
    }

    Token NextText() {
        for (;;) {
            // Commas and semicolons count as blanks, so "1.0;2.0;3.0;," is just three numbers. The
            // structure of the data comes from its counts alone, never from its separators.
            while (p < end && (std::isspace(*p) || *p == ',' || *p == ';'))
                ++p;
            if (p < end && (*p == '#' || (*p == '/' && end - p > 1 && p[1] == '/'))) {
                while (p < end && *p != '\n')
                    ++p;
                continue;
            }
            break;
        }
        if (p >= end) return Make(Tok::End);
        u8 c = *p;
        if (c == '{') return ++p, Make(Tok::OpenBrace);
        if (c == '}') return ++p, Make(Tok::CloseBrace);
        if (c == '<') {
            while (p < end && *p != '>')
                ++p;
            if (p >= end) return Make(Tok::Error);
            ++p;
            return Make(Tok::Guid);
        }
        if (c == '"') {
            // There are no escapes: a backslash is an ordinary byte, and the string runs to the
            // next quote, even across lines.
            const u8* start = ++p;
            while (p < end && *p != '"')
                ++p;
            if (p >= end) return Make(Tok::Error);
            Token t = Make(Tok::String);
            t.text.assign(start, p);
            ++p;
            return t;
        }
        // A number may begin with a digit, with a sign before a digit or point, or with a point
        // before a digit: "7", "-.5" and ".5" all qualify, while a lone "-" becomes Other.
        bool digitNext = end - p > 1 && std::isdigit(p[1]);
        bool startsSigned = (c == '-' || c == '+') && end - p > 1 && (std::isdigit(p[1]) || p[1] == '.');
        if (std::isdigit(c) || startsSigned || (c == '.' && digitNext)) {
            const u8* start = p;
            // Takes every character that could belong to a number and leaves the judging to
            // from_chars, which has to use up the whole run: "1.5.2" stops after "1.5" and is an
            // error.
            while (p < end &&
                   (std::isdigit(*p) || *p == '-' || *p == '+' || *p == '.' || *p == 'e' || *p == 'E'))
                ++p;
            const char* first = reinterpret_cast<const char*>(start);
            // from_chars does not accept a leading plus sign.
            if (*first == '+') ++first;
            Token t = Make(Tok::Number);
            auto [stop, error] = std::from_chars(first, reinterpret_cast<const char*>(p), t.number);
            if (error != std::errc() || stop != reinterpret_cast<const char*>(p) || !std::isfinite(t.number))
                return Make(Tok::Error);
            return t;
        }
        if (std::isalpha(c) || c == '_') {
            const u8* start = p;
            while (p < end && (std::isalnum(*p) || *p == '_' || *p == '-' || *p == '.'))
                ++p;
            Token t = Make(Tok::Name);
            t.text.assign(start, p);
            return t;
        }
        // Consuming the byte keeps the lexer moving on input it does not know.
        ++p;
        return Make(Tok::Other);
    }

    bool Read32(u32* out) {
        if (end - p < 4) return false;
        *out = Le32(p);
        p += 4;
        return true;
    }

    Token NextBinary() {
        // A list token holds many numbers, handed out here one per call. Their bytes were checked
        // against the end when the list was opened, so they are read without another check.
        if (listLeft > 0) {
            --listLeft;
            Token t = Make(Tok::Number);
            if (listFloats && doubles) {
                u64 bits = Le32(p) | (static_cast<u64>(Le32(p + 4)) << 32);
                std::memcpy(&t.number, &bits, 8);
                p += 8;
            } else if (listFloats) {
                u32 bits = Le32(p);
                f32 f;
                std::memcpy(&f, &bits, 4);
                t.number = f;
                p += 4;
            } else {
                // Integers are unsigned: four bytes of 0xFF read as 4294967295, not as -1.
                t.number = Le32(p);
                p += 4;
            }
            if (!std::isfinite(t.number)) return Make(Tok::Error);
            return t;
        }
        if (p >= end) return Make(Tok::End);
        if (end - p < 2) return Make(Tok::Error);
        u16 code = static_cast<u16>(p[0] | (p[1] << 8));
        p += 2;
        u32 count = 0;
        switch (code) {
        case BIN_NAME:
        case BIN_STRING: {
            // The count is compared with the bytes that remain instead of being added to p, which
            // could run past the end of the buffer.
            if (!Read32(&count) || count > static_cast<u64>(end - p)) return Make(Tok::Error);
            Token t = Make(code == BIN_NAME ? Tok::Name : Tok::String);
            t.text.assign(p, p + count);
            p += count;
            // A string ends with the separator token that follows it.
            if (code == BIN_STRING) {
                if (end - p < 2) return Make(Tok::Error);
                p += 2;
            }
            return t;
        }
        case BIN_INTEGER: {
            Token t = Make(Tok::Number);
            if (!Read32(&count)) return Make(Tok::Error);
            t.number = count;
            return t;
        }
        case BIN_GUID:
            if (end - p < 16) return Make(Tok::Error);
            p += 16;
            return Make(Tok::Guid);
        case BIN_INTEGER_LIST:
        case BIN_FLOAT_LIST: {
            if (!Read32(&count)) return Make(Tok::Error);
            listFloats = code == BIN_FLOAT_LIST;
            u64 each = listFloats && doubles ? 8 : 4;
            // each is 64 bits wide, so the product cannot wrap: 0x20000000 doubles need
            // 0x100000000 bytes, which in 32 bits would be 0.
            if (count * each > static_cast<u64>(end - p)) return Make(Tok::Error);
            listLeft = count;
            return NextBinary();
        }
        case BIN_OPEN_BRACE:
            return Make(Tok::OpenBrace);
        case BIN_CLOSE_BRACE:
            return Make(Tok::CloseBrace);
        case BIN_TEMPLATE: {
            // Gives the binary token the spelling of the text form, so that Object recognises both
            // with one comparison.
            Token t = Make(Tok::Name);
            t.text = "template";
            return t;
        }
        default:
            // Punctuation and the primitive type words of template bodies.
            if ((code >= 12 && code <= 20) || (code >= 40 && code <= 53)) return Make(Tok::Other);
            return Make(Tok::Error);
        }
    }

    const u8* p;
    const u8* end;
    bool binary, doubles;
    // Numbers of the current binary list not handed out yet; listFloats tells how to read them.
    u64 listLeft = 0;
    bool listFloats = false;
    bool peeked = false;
    Token ahead;
};

// A frame is stored before its children are read, so parent is smaller than the frame's own index,
// or -1 at the top. BuildMesh relies on this order.
struct XFrame {
    i32 parent = -1;
    Matrix local = MatrixIdentity();
};

// One Mesh object as read, before frames are applied. triangleFace has one entry for every three
// of triangles: a quad followed by a triangle gives {0, 0, 1}. When reading is done, faceMaterial
// has an entry for each face and materials is not empty.
struct XMesh {
    i32 frame = -1;
    std::vector<MeshVertex> vertices;
    std::vector<u32> triangles;    // three vertex indices each
    std::vector<u32> triangleFace; // the file's face each triangle comes from
    std::vector<u32> faceMaterial; // per file face, into materials
    std::vector<MeshMaterial> materials;
    u32 faceCount = 0;
};

// Compares without regard to case. The casts matter because tolower is undefined for negative char
// values.
bool SameWord(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

MeshMaterial DefaultMaterial() {
    // What a mesh without a material list is drawn with: plain grey.
    MeshMaterial m;
    m.material.diffuse = {0.6f, 0.6f, 0.6f, 1.0f};
    m.material.specular = {0, 0, 0, 1};
    m.material.emissive = {0, 0, 0, 1};
    m.material.ambient = {0, 0, 0, 1};
    return m;
}

// A recursive-descent reader. Each object method starts with its type name still in the lookahead
// and, on success, has consumed the object's closing brace. On failure it returns false and the
// cause is in error, so callers only pass the false on.
class XReader {
  public:
    XReader(const u8* data, u32 size, bool binary, bool doubles) : lex(data, size, binary, doubles) {}

    XError Read() {
        for (;;) {
            const Token& t = lex.Peek();
            if (t.kind == Tok::End) break;
            if (t.kind != Tok::Name) return XError::Damaged;
            if (!Object(0, -1)) return error;
        }
        return meshes.empty() ? XError::NoMesh : XError::None;
    }

    std::vector<XFrame> frames;
    std::vector<XMesh> meshes;

  private:
    bool Fail(XError e = XError::Damaged) {
        // The first cause is kept, so a later Fail() on the way out cannot turn TooLarge into
        // Damaged.
        if (error == XError::None) error = e;
        return false;
    }

    bool Number(f64* out) {
        Token t = lex.Next();
        if (t.kind != Tok::Number) return Fail();
        *out = t.number;
        return true;
    }
    bool Float(f32* out) {
        f64 v = 0;
        if (!Number(&v)) return false;
        // The limit lies just below the largest f32, so the conversion stays in range and finite.
        if (std::fabs(v) > 3.0e38) return Fail();
        *out = static_cast<f32>(v);
        return true;
    }
    bool Whole(u32* out) {
        f64 v = 0;
        if (!Number(&v)) return false;
        // Tested before the conversion, which is undefined outside the range of u32. "3.0" passes
        // as 3; -1 and 2.5 are refused.
        if (v < 0 || v > 4294967295.0 || v != std::floor(v)) return Fail();
        *out = static_cast<u32>(v);
        return true;
    }
    // A count of items of valuesEach numbers each, all still to be read.
    bool Count(u32* out, u32 valuesEach) {
        if (!Whole(out)) return false;
        // No token is peeked at this point, so Left covers exactly what follows the count. The
        // product is formed in 64 bits and cannot wrap.
        if (static_cast<u64>(*out) * valuesEach > lex.Left()) return Fail();
        return true;
    }

    // One face: its corner count, then that many indices below limit. The
    // polygon becomes a fan around its first corner, keeping the winding;
    // fan(first, previous, index) is called for each triangle.
    template <typename Fan> bool Polygon(u32 limit, Fan fan) {
        // Indices 7, 8, 9, 10 give the triangles (7, 8, 9) and (7, 9, 10). A face with fewer than
        // three corners has its indices checked but yields no triangle.
        u32 corners = 0;
        if (!Count(&corners, 1)) return false;
        u32 first = 0, previous = 0;
        for (u32 k = 0; k < corners; ++k) {
            u32 index = 0;
            if (!Whole(&index)) return false;
            if (index >= limit) return Fail();
            if (k == 0) first = index;
            if (k >= 2) fan(first, previous, index);
            previous = index;
        }
        return true;
    }

    // Past "Type [name] {" and an optional class id; the type was peeked.
    bool Open(std::string* type, std::string* name = nullptr) {
        *type = lex.Next().text;
        // A name may arrive in several tokens, which are joined without blanks. Number tokens have
        // no text and add nothing: "Box 01" is stored as "Box". The pieces are appended, so name
        // should come in empty.
        for (;;) {
            Token t = lex.Next();
            if (t.kind == Tok::OpenBrace) break;
            if (t.kind != Tok::Name && t.kind != Tok::Number) return Fail();
            if (name) *name += t.text;
        }
        if (lex.Peek().kind == Tok::Guid) lex.Next();
        return true;
    }
    // Skips to the brace that closes the object being read.
    bool Close() {
        // Starts at 1 for the brace that Open consumed. Data that ends before the count is back at
        // 0 is damaged.
        u32 depth = 1;
        for (;;) {
            Token t = lex.Next();
            if (t.kind == Tok::End || t.kind == Tok::Error) return Fail();
            if (t.kind == Tok::OpenBrace) ++depth;
            if (t.kind == Tok::CloseBrace && --depth == 0) return true;
        }
    }
    // A template or an object this reader has no use for.
    bool Skip() {
        std::string type;
        return Open(&type) && Close();
    }

    bool Object(u32 depth, i32 frame) {
        if (depth > MAX_NESTING) return Fail();
        // Refers into the lookahead, so it is good only until one of the methods below takes the
        // token.
        const std::string& type = lex.Peek().text;
        if (type == "template") return Skip();
        if (type == "Frame") return Frame(depth, frame);
        if (type == "Mesh") return ReadMesh(frame);
        // Only materials at the top level are kept by name for later reference; one inside a frame
        // is skipped.
        if (type == "Material" && depth == 0) {
            std::string name;
            MeshMaterial m;
            if (!ReadMaterial(&m, &name)) return false;
            named.emplace_back(name, m);
            return true;
        }
        return Skip();
    }

    bool Frame(u32 depth, i32 parent) {
        std::string type;
        if (!Open(&type)) return false;
        // Children add to frames and may move its storage, so this frame is remembered by index
        // and not by reference.
        i32 self = static_cast<i32>(frames.size());
        frames.push_back({parent, MatrixIdentity()});
        for (;;) {
            const Token& t = lex.Peek();
            if (t.kind == Tok::CloseBrace) {
                lex.Next();
                return true;
            }
            if (t.kind == Tok::OpenBrace) { // a reference to an object elsewhere
                lex.Next();
                if (!Close()) return false;
                continue;
            }
            if (t.kind != Tok::Name) return Fail();
            if (t.text == "FrameTransformMatrix") {
                if (!Open(&type)) return false;
                Matrix m;
                // Row by row, the layout of Matrix: value 13 goes to m[3][1], the y translation.
                for (int i = 0; i < 16; ++i)
                    if (!Float(&m.m[i / 4][i % 4])) return false;
                frames[static_cast<size_t>(self)].local = m;
                if (!Close()) return false;
            } else if (!Object(depth + 1, self)) {
                return false;
            }
        }
    }

    bool ReadMaterial(MeshMaterial* out, std::string* name) {
        std::string type;
        if (!Open(&type, name)) return false;
        Material& m = out->material;
        f32 v[11];
        // Eleven numbers in a fixed order: four of diffuse colour, the power, three of specular
        // and three of emissive. Ambient is not among them and is set to black.
        for (f32& x : v)
            if (!Float(&x)) return false;
        m.diffuse = {v[0], v[1], v[2], v[3]};
        m.power = v[4];
        m.specular = {v[5], v[6], v[7], 1};
        m.emissive = {v[8], v[9], v[10], 1};
        m.ambient = {0, 0, 0, 1};
        for (;;) {
            const Token& t = lex.Peek();
            if (t.kind == Tok::CloseBrace) {
                lex.Next();
                return true;
            }
            if (t.kind != Tok::Name) return Fail();
            // Ignoring case accepts the spelling "TextureFileName" too.
            if (SameWord(t.text, "TextureFilename")) {
                if (!Open(&type)) return false;
                Token file = lex.Next();
                // The device would open the name only up to a NUL inside it,
                // another file than the one the name was checked as.
                if (file.kind != Tok::String || file.text.find('\0') != std::string::npos) return Fail();
                // Some writers double every backslash of a path.
                std::string& s = file.text;
                // Continuing at at + 1 steps over the backslash that was kept, so each pair
                // shrinks only once: four in a row become two, not one.
                for (size_t at = s.find("\\\\"); at != std::string::npos; at = s.find("\\\\", at + 1))
                    s.erase(at, 1);
                out->textureFile = s;
                if (!Close()) return false;
            } else if (!Skip()) {
                return false;
            }
        }
    }

    bool ReadMesh(i32 frame) {
        std::string type;
        if (!Open(&type)) return false;
        XMesh mesh;
        mesh.frame = frame;
        u32 vertexCount = 0;
        if (!Count(&vertexCount, 3)) return false;
        // Tested before the resize, and reported apart from damage because such a file may be
        // perfectly valid.
        if (vertexCount > MAX_VERTICES) return Fail(XError::TooLarge);
        mesh.vertices.resize(vertexCount);
        for (MeshVertex& v : mesh.vertices)
            if (!Float(&v.position.x) || !Float(&v.position.y) || !Float(&v.position.z)) return false;
        // Four values per face: its corner count and three indices.
        if (!Count(&mesh.faceCount, 4)) return false;
        for (u32 f = 0; f < mesh.faceCount; ++f) {
            // Both lists grow together, so triangle t can always be traced back to its face.
            bool ok = Polygon(vertexCount, [&mesh, f](u32 first, u32 previous, u32 index) {
                mesh.triangles.insert(mesh.triangles.end(), {first, previous, index});
                mesh.triangleFace.push_back(f);
            });
            if (!ok) return false;
        }
        // Set by the first material list; any further one is skipped.
        bool listed = false;
        for (;;) {
            const Token& t = lex.Peek();
            if (t.kind == Tok::CloseBrace) {
                lex.Next();
                break;
            }
            if (t.kind != Tok::Name) return Fail();
            bool ok = true;
            if (t.text == "MeshNormals")
                ok = ReadNormals(&mesh);
            else if (t.text == "MeshTextureCoords")
                ok = ReadTextureCoords(&mesh);
            else if (t.text == "MeshMaterialList" && !listed)
                ok = listed = ReadMaterialList(&mesh);
            else
                ok = Skip();
            if (!ok) return false;
        }
        // Also reached after a material list that names no materials. Each face gets entry 0, so
        // BuildMesh can look up any face without a test.
        if (mesh.materials.empty()) {
            mesh.materials.push_back(DefaultMaterial());
            mesh.faceMaterial.assign(mesh.faceCount, 0);
        }
        meshes.push_back(std::move(mesh));
        return true;
    }

    bool ReadNormals(XMesh* mesh) {
        std::string type;
        if (!Open(&type)) return false;
        u32 count = 0;
        if (!Count(&count, 3)) return false;
        std::vector<Vec3> normals(count);
        for (Vec3& n : normals)
            if (!Float(&n.x) || !Float(&n.y) || !Float(&n.z)) return false;
        u32 faces = 0;
        if (!Count(&faces, 2)) return false;
        // Each face names a normal per corner; the corners' vertices take them
        // where the faces match the mesh's (the device works them out anyway).
        bool matches = faces == mesh->faceCount;
        // The next mesh triangle to receive normals. Polygon fans these faces just as it did the
        // mesh's, so the triangles come in the same order as long as the corner counts agree.
        size_t triangle = 0;
        for (u32 f = 0; f < faces; ++f) {
            bool ok = Polygon(count, [&](u32 first, u32 previous, u32 index) {
                if (!matches) return;
                // Finds faces whose corner counts differ. If the mesh has a quad and then a
                // triangle, {0, 0, 1}, but the first normal face has three corners, face 1 meets
                // triangleFace[1] = 0 and copying stops. The rest is still read and checked, and
                // normals already copied stay.
                if (triangle >= mesh->triangleFace.size() || mesh->triangleFace[triangle] != f) {
                    matches = false;
                } else {
                    const u32* v = &mesh->triangles[triangle * 3];
                    mesh->vertices[v[0]].normal = normals[first];
                    mesh->vertices[v[1]].normal = normals[previous];
                    mesh->vertices[v[2]].normal = normals[index];
                    ++triangle;
                }
            });
            if (!ok) return false;
        }
        return Close();
    }

    bool ReadTextureCoords(XMesh* mesh) {
        std::string type;
        if (!Open(&type)) return false;
        u32 count = 0;
        if (!Count(&count, 2)) return false;
        for (u32 i = 0; i < count; ++i) {
            f32 u = 0, v = 0;
            if (!Float(&u) || !Float(&v)) return false;
            // Pairs beyond the vertices are read but dropped; a short list leaves the remaining
            // vertices as they were.
            if (i < mesh->vertices.size()) {
                mesh->vertices[i].u = u;
                mesh->vertices[i].v = v;
            }
        }
        return Close();
    }

    bool ReadMaterialList(XMesh* mesh) {
        std::string type;
        if (!Open(&type)) return false;
        // declared is read only to get past it. The number of materials is the number of entries
        // found below.
        u32 declared = 0, listed = 0;
        if (!Whole(&declared) || !Count(&listed, 1)) return false;
        std::vector<u32> faceMaterial;
        faceMaterial.reserve(std::min(listed, mesh->faceCount));
        for (u32 i = 0; i < listed; ++i) {
            u32 m = 0;
            if (!Whole(&m)) return false;
            // Entries beyond the mesh's faces are consumed without being stored.
            if (i < mesh->faceCount) faceMaterial.push_back(m);
        }
        for (;;) {
            const Token& t = lex.Peek();
            if (t.kind == Tok::CloseBrace) {
                lex.Next();
                break;
            }
            if (t.kind == Tok::OpenBrace) { // a material defined before the mesh
                lex.Next();
                // For an empty pair of braces this token is already the closing one, hence the
                // test before Close below.
                Token name = lex.Next();
                MeshMaterial m = DefaultMaterial();
                // The loop runs to the end, so the latest of several materials with the same name
                // wins. A name that is not found leaves the default material.
                for (auto& [known, material] : named)
                    if (known == name.text) m = material;
                if (name.kind != Tok::CloseBrace && !Close()) return false;
                mesh->materials.push_back(m);
            } else if (t.kind == Tok::Name && t.text == "Material") {
                MeshMaterial m;
                std::string name;
                if (!ReadMaterial(&m, &name)) return false;
                mesh->materials.push_back(m);
            } else if (t.kind != Tok::Name || !Skip()) {
                return Fail();
            }
            if (mesh->materials.size() > MAX_MATERIALS) return Fail(XError::TooLarge);
        }
        if (mesh->materials.empty()) return true; // drawn with the default material
        // A short list gives the remaining faces its last entry; an entry past
        // the materials takes the last material.
        u32 last = static_cast<u32>(mesh->materials.size() - 1);
        // With 5 faces, 3 materials and the list {0, 7}, fill is 7; the list grows to {0, 7, 7, 7,
        // 7} and the limit below makes it {0, 2, 2, 2, 2}.
        u32 fill = faceMaterial.empty() ? 0 : faceMaterial.back();
        faceMaterial.resize(mesh->faceCount, fill);
        for (u32& m : faceMaterial)
            m = std::min(m, last);
        mesh->faceMaterial = std::move(faceMaterial);
        return true;
    }

    XLexer lex;
    XError error = XError::None;
    std::vector<std::pair<std::string, MeshMaterial>> named;
};

// All meshes of the file in one, each moved by its frames.
Mesh* BuildMesh(XReader& reader, std::vector<MeshMaterial>* materials, XError* error) {
    // One pass is enough, because the matrix of a parent is finished before any of its children
    // needs it. The local matrix comes first in the product, so a vertex is moved by its own frame
    // before the outer ones.
    std::vector<Matrix> world(reader.frames.size());
    for (size_t i = 0; i < reader.frames.size(); ++i) {
        const XFrame& f = reader.frames[i];
        world[i] = f.parent < 0 ? f.local : MatrixMultiply(f.local, world[static_cast<size_t>(f.parent)]);
    }
    auto* mesh = new Mesh;
    materials->clear();
    for (XMesh& part : reader.meshes) {
        size_t base = mesh->vertices.size();
        // Checked before anything is added, so base plus any index of the part fits the 16 bits it
        // is cut to below.
        if (base + part.vertices.size() > MAX_VERTICES) {
            delete mesh;
            materials->clear();
            *error = XError::TooLarge;
            return nullptr;
        }
        // Shifts the part's material numbers past those of earlier parts: after a part with 2
        // materials, material 1 of the next becomes 3.
        u32 firstMaterial = static_cast<u32>(materials->size());
        for (MeshVertex v : part.vertices) {
            if (part.frame >= 0) {
                const Matrix& m = world[static_cast<size_t>(part.frame)];
                v.position = Vec3TransformCoord(v.position, m);
                v.normal = MovedNormal(v.normal, m);
                // Frames that move a vertex out of the float range leave
                // no place to draw it.
                if (!IsFinite(v.position)) {
                    delete mesh;
                    materials->clear();
                    *error = XError::Damaged;
                    return nullptr;
                }
            }
            mesh->vertices.push_back(v);
        }
        for (size_t t = 0; t < part.triangleFace.size(); ++t) {
            for (int k = 0; k < 3; ++k)
                mesh->indices.push_back(static_cast<u16>(base + part.triangles[t * 3 + k]));
            mesh->attributes.push_back(firstMaterial + part.faceMaterial[part.triangleFace[t]]);
        }
        materials->insert(materials->end(), part.materials.begin(), part.materials.end());
    }
    // OptimizeMesh has to run last, when all triangles and their final material numbers are in
    // place. Each failure in this function deletes the mesh and empties materials, so the caller
    // never gets half a result.
    if (mesh->indices.empty() || materials->size() > MAX_MATERIALS || !OptimizeMesh(mesh)) {
        *error = mesh->indices.empty() ? XError::NoMesh : XError::TooLarge;
        delete mesh;
        materials->clear();
        return nullptr;
    }
    // Subsets are addressed by material; a material without faces has an empty one.
    if (mesh->subsets.size() < materials->size()) mesh->subsets.resize(materials->size());
    return mesh;
}

// The 16 bytes are four fields of four: the signature, a version that is not looked at, the format
// and the float size. The compressed formats are tested first so that they get an error of their
// own.
XError ReadXHeader(const u8* data, u32 size, bool* binary, bool* doubles) {
    if (!data || size < X_HEADER_BYTES || std::memcmp(data, "xof ", 4) != 0) return XError::NotX;
    const char* format = reinterpret_cast<const char*>(data + 8);
    if (std::memcmp(format, "tzip", 4) == 0 || std::memcmp(format, "bzip", 4) == 0) return XError::Compressed;
    if (std::memcmp(format, "txt ", 4) != 0 && std::memcmp(format, "bin ", 4) != 0) return XError::NotX;
    const char* floats = reinterpret_cast<const char*>(data + 12);
    if (std::memcmp(floats, "0032", 4) != 0 && std::memcmp(floats, "0064", 4) != 0) return XError::NotX;
    *binary = format[0] == 'b';
    *doubles = floats[1] == '0' && floats[2] == '6';
    return XError::None;
}

Mesh* NewShape() {
    return new Mesh;
}

// Narrows to 16 bits without a test. FinishShape throws away any mesh with more vertices than such
// an index can reach, so a shape must go through it before it is returned.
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

// Takes over the mesh: it is either returned or deleted. A sphere of 1000 slices and 1000 stacks
// passes its own argument checks, but its 1001000 vertices make it end here as null.
Mesh* FinishShape(Mesh* mesh) {
    if (mesh->vertices.size() > MAX_VERTICES || mesh->indices.empty()) {
        delete mesh;
        return nullptr;
    }
    mesh->subsets = {MeshSubset{0, static_cast<u32>(mesh->indices.size())}};
    return mesh;
}

} // namespace

// materials is required, and without it the result is NotX; error may be null. The data is read
// only during the call.
Mesh* LoadMeshFromX(const u8* data, u32 size, std::vector<MeshMaterial>* materials, XError* error) {
    XError result = XError::NotX;
    Mesh* mesh = nullptr;
    bool binary = false, doubles = false;
    if (materials) {
        materials->clear();
        result = ReadXHeader(data, size, &binary, &doubles);
    }
    if (result == XError::None) {
        XReader reader(data + X_HEADER_BYTES, size - X_HEADER_BYTES, binary, doubles);
        result = reader.Read();
        if (result == XError::None) {
            mesh = BuildMesh(reader, materials, &result);
        }
    }
    if (error) *error = result;
    return mesh;
}

Mesh* LoadMeshFromXFile(const char* path, std::vector<MeshMaterial>* materials, XError* error) {
    // Stands for every failure before parsing: no such file, an unusable size or a short read.
    // materials is left alone in those cases, as only LoadMeshFromX clears it.
    if (error) *error = XError::NotX;
    FileHandle* file = OpenFile(path, FILE_ACCESS_READ, FileDisposition::OpenExisting);
    if (!file) return nullptr;
    i64 size = FileSize(file);
    Mesh* mesh = nullptr;
    // Below 256 MiB the size also converts to u32 without loss.
    if (size > 0 && size < (1 << 28)) {
        std::vector<u8> data(static_cast<size_t>(size));
        if (ReadFile(file, data.data(), static_cast<u32>(size)) == static_cast<u32>(size))
            mesh = LoadMeshFromX(data.data(), static_cast<u32>(size), materials, error);
    }
    CloseFile(file);
    return mesh;
}

// Adds up the unit normals of the faces around each vertex and normalises the sum. Each face
// counts the same whatever its area: (0, 0, -1) and (1, 0, 0) meeting at a vertex give about
// (0.71, 0, -0.71).
bool ComputeMeshNormals(Mesh* mesh) {
    if (!mesh) return false;
    for (MeshVertex& v : mesh->vertices)
        v.normal = {0, 0, 0};
    for (size_t f = 0; f + 2 < mesh->indices.size(); f += 3) {
        u16 i0 = mesh->indices[f], i1 = mesh->indices[f + 1], i2 = mesh->indices[f + 2];
        // The old normals are already cleared when an index past the vertices ends the work here.
        if (i0 >= mesh->vertices.size() || i1 >= mesh->vertices.size() || i2 >= mesh->vertices.size())
            return false;
        Vec3 a = mesh->vertices[i0].position, b = mesh->vertices[i1].position,
             c = mesh->vertices[i2].position;
        // Clockwise faces (left-handed) face the side this cross product points to.
        Vec3 n = FaceNormal(a, b, c);
        for (u16 i : {i0, i1, i2}) {
            mesh->vertices[i].normal.x += n.x;
            mesh->vertices[i].normal.y += n.y;
            mesh->vertices[i].normal.z += n.z;
        }
    }
    for (MeshVertex& v : mesh->vertices)
        v.normal = Vec3Normalize(v.normal); // a sum of unit normals: finite
    // What it holds belongs to the old normals. Setting it to null keeps ReleaseMesh from
    // releasing it a second time.
    if (mesh->gpu) {
        ReleaseMeshGpu(mesh->gpu);
        mesh->gpu = nullptr;
    }
    return true;
}

// Puts the triangles of each material next to one another, so that a single index range covers
// them. Materials {1, 0, 1} are reordered to {0, 1, 1}, giving subset 0 the indices 0 to 2 and
// subset 1 the indices 3 to 8. There must be exactly one attribute per triangle.
bool OptimizeMesh(Mesh* mesh) {
    if (!mesh || mesh->indices.size() != mesh->attributes.size() * 3) return false;
    size_t faces = mesh->attributes.size();
    std::vector<u32> order(faces);
    for (size_t i = 0; i < faces; ++i)
        order[i] = static_cast<u32>(i);
    // Stable, so triangles of one material keep their order. Sorting positions instead of
    // triangles lets indices and attributes be rearranged alike.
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
    // The highest material is the last one after sorting. Its limit bounds the subset table, which
    // has an entry for every number up to it; numbers without triangles keep a count of 0.
    u32 highest = faces ? mesh->attributes.back() : 0;
    if (highest > 0xFFFF) return false;
    mesh->subsets.resize(faces ? highest + 1 : 0);
    for (size_t i = 0; i < faces; ++i) {
        MeshSubset& s = mesh->subsets[mesh->attributes[i]];
        // A count of 0 marks the first triangle of a run, the only one that sets the start.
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
    // The negated comparison refuses NaN along with zero and negative lengths.
    if (sides < 3 || sides > 10000 || !(length > 0)) return nullptr;
    Mesh* mesh = NewShape();
    // Side length to the radius of the circumscribed circle.
    f32 radius = length / (2.0f * std::sin(PI / static_cast<f32>(sides)));
    u32 centre = AddVertex(mesh, {0, 0, 0}, {0, 0, -1});
    // The centre is vertex 0, so corner i is vertex 1 + i.
    for (u32 i = 0; i < sides; ++i) {
        f32 a = 2.0f * PI * static_cast<f32>(i) / static_cast<f32>(sides);
        AddVertex(mesh, {radius * std::cos(a), radius * std::sin(a), 0}, {0, 0, -1});
    }
    // Corners run anticlockwise seen from -z, so naming the next one before the current one makes
    // the faces clockwise on the side of their normal. The remainder closes the last triangle with
    // corner 0.
    for (u32 i = 0; i < sides; ++i)
        AddFace(mesh, centre, 1 + (i + 1) % sides, 1 + i);
    return FinishShape(mesh);
}

Mesh* CreateBoxShape(f32 width, f32 height, f32 depth) {
    // Refuses negative sizes and NaN; a size of zero is allowed and gives a flat box.
    if (!(width >= 0) || !(height >= 0) || !(depth >= 0)) return nullptr;
    Mesh* mesh = NewShape();
    f32 x = width / 2, y = height / 2, z = depth / 2;
    // The outward normal, and the directions right and up as seen from outside.
    struct Side {
        Vec3 n, u, v;
    };
    const Side sides[6] = {{{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
                           {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
                           {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}};
    // Each side has four vertices of its own, 24 in all, because a shared corner could not carry
    // three different normals.
    for (const Side& s : sides) {
        u32 base = static_cast<u32>(mesh->vertices.size());
        for (int k = 0; k < 4; ++k) {
            f32 du = (k == 1 || k == 2) ? 1.0f : -1.0f, dv = (k >= 2) ? -1.0f : 1.0f;
            // On each axis just one of n, u and v is not zero, so every sum is 1 or -1 before it
            // is scaled by half the size. For a 2 x 4 x 6 box, the first corner of the -z side is
            // (-1, 2, -3).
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

// radius1 belongs to the end at -length / 2 and radius2 to the one at +length / 2; different radii
// make a cone. The wall comes first in the vertex list, then the two caps.
Mesh* CreateCylinderShape(f32 radius1, f32 radius2, f32 length, u32 slices, u32 stacks) {
    if (slices < 3 || stacks < 1 || slices > 1000 || stacks > 1000 || !(radius1 >= 0) || !(radius2 >= 0) ||
        !(length >= 0))
        return nullptr;
    Mesh* mesh = NewShape();
    f32 half = length / 2;
    // The z part of the wall normal before normalising. Radii 2 and 0 over a length of 2 give 1, a
    // normal tilted by 45 degrees towards the narrow end. A length of zero would divide by zero
    // and is given no tilt.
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
            // Row st starts at vertex st * slices, and the remainder joins the last slice to the
            // first. With 16 slices, slice 15 of row 1 has a = 31, b = 16, c = 47 and d = 32.
            u32 a = st * slices + i, b = st * slices + (i + 1) % slices;
            u32 c = a + slices, d = b + slices;
            AddFace(mesh, a, c, b);
            AddFace(mesh, b, c, d);
        }
    // The caps repeat the end rings, since their flat normals differ from those of the wall.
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

// Rows run from the pole at +z to the one at -z. Each pole is a whole row of slices vertices at
// practically one point, which keeps the index arithmetic the same for every row.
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
            // At the poles one edge of the quad shrinks to a point, so the triangle on that edge
            // is left out: a-b in the first row, c-d in the last. With 8 slices and 4 stacks, 48
            // triangles remain.
            if (st > 0) AddFace(mesh, a, b, c);
            if (st + 1 < stacks) AddFace(mesh, b, d, c);
        }
    return FinishShape(mesh);
}

// innerRadius is the radius of the tube and outerRadius the distance from the centre of the torus
// to the middle of the tube.
Mesh* CreateTorusShape(f32 innerRadius, f32 outerRadius, u32 sides, u32 rings) {
    if (sides < 3 || rings < 3 || sides > 1000 || rings > 1000 || !(innerRadius >= 0) || !(outerRadius >= 0))
        return nullptr;
    Mesh* mesh = NewShape();
    for (u32 r = 0; r < rings; ++r) {
        f32 theta = 2.0f * PI * static_cast<f32>(r) / static_cast<f32>(rings);
        for (u32 s = 0; s < sides; ++s) {
            f32 phi = 2.0f * PI * static_cast<f32>(s) / static_cast<f32>(sides);
            Vec3 n = {std::cos(phi) * std::cos(theta), std::cos(phi) * std::sin(theta), std::sin(phi)};
            // Distance from the z axis: radii 1 and 3 give 4 on the outside of the tube and 2 on
            // the inside.
            f32 d = outerRadius + innerRadius * std::cos(phi);
            AddVertex(mesh, {d * std::cos(theta), d * std::sin(theta), innerRadius * std::sin(phi)}, n);
        }
    }
    for (u32 r = 0; r < rings; ++r)
        for (u32 s = 0; s < sides; ++s) {
            u32 a = r * sides + s, b = r * sides + (s + 1) % sides;
            // Both directions wrap, so no row of vertices is repeated. With 4 rings of 3 sides,
            // the last quad has a = 11, b = 9, c = 2 and d = 0.
            u32 c = ((r + 1) % rings) * sides + s, d = ((r + 1) % rings) * sides + (s + 1) % sides;
            AddFace(mesh, a, c, b);
            AddFace(mesh, b, c, d);
        }
    return FinishShape(mesh);
}

} // namespace platform
