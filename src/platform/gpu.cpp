#include "platform/gpu.h"

#include <SDL2/SDL.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/files.h"
#include "platform/gpu_internal.h"
#include "platform/image.h"
#include "platform/leak_checker.h"
#include "platform/mesh.h"
#include "platform/window_internal.h"

namespace platform {

struct Surface {
    bool depth = false;
    GLuint id = 0;  // colour: the texture; depth: the renderbuffer
    GLuint fbo = 0; // colour surfaces: their framebuffer
    GLuint attachedDepth = 0;
    u32 width = 0, height = 0;
    bool owned = true; // false: part of a texture
    // What the surface holds, as a hash of the clears and draws that made
    // it: sig as the frame recorded so far leaves it, held as OpenGL has it.
    u64 sig = 0, held = 0;
    u64 usedIn = 0;    // the last frame record that drew into it or with it
    u64 touchedIn = 0; // the last that drew into it
};

struct Texture {
    GLuint id = 0;
    u32 width = 0, height = 0;
    bool linear = false;
    Surface* surface = nullptr; // render targets
    // A picture's, shared by every load of the same bytes.
    bool picture = false;
    u32 users = 0;
    u64 idleSince = 0;
    // Its pixels' identity: new with each texture and each upload into it,
    // so a texture made again where an old one was is never taken for it.
    u64 sig = 0;
    u64 usedIn = 0;
};

struct VertexBuffer {
    std::vector<u8> data;
};

struct MeshGpu {
    GLuint vao = 0, vbo = 0, ibo = 0;
    Vec3 centre; // bounding sphere in the mesh's own space
    f32 radius = 0;
    u64 sig = 0; // its buffers' identity
    u64 usedIn = 0;
};

namespace {

// The vertices drawn from memory stream through a few buffers in turn: each
// is written only past what has been drawn from it and, once full, is left
// for the next, with a fence. A buffer is taken again once its fence has
// passed, long since at this size, so its store is never replaced: a new
// store costs the driver a fresh zeroed allocation, which on the software
// renderer took milliseconds of the game thread for a large buffer.
constexpr u32 STREAM_BUFFERS = 3;
constexpr u32 STREAM_BYTES = 1u << 20;

// Mesh subsets up to this many indices are drawn from the batch, their
// vertices moved into place here; larger ones draw from their own buffers.
constexpr u32 BATCHED_MESH_INDICES = 600;
constexpr u32 BATCH_TEXTURES = 4;

enum ShaderMode : int { MODE_SCREEN = 0, MODE_WORLD = 1 };

struct Viewport {
    u32 x = 0, y = 0, width = CANVAS_WIDTH, height = CANVAS_HEIGHT;
};

struct DeviceState {
    bool depth = true;
    bool blend = false;
    bool alphaTest = false;
    u8 alphaRef = 0;
    bool linear = false;
    bool fog = false;
    f32 fogStart = 0, fogEnd = 1;
    u32 fogColor = 0;
    u32 ambient = 0;
    CullMode cull = CullMode::CounterClockwise;
    Light light;
    bool lightEnable = false;
    bool lighting = true;
    Material material;
    Matrix world, view, projection;
    Texture* texture = nullptr;
    u32 fvf = FVF_WORLD;
    Viewport viewport;
};

struct StreamBuffer {
    GLuint vao = 0, vbo = 0;
    u32 capacity = 0;
    GLsync leftAt = nullptr;
};

// A frame is recorded as it is asked for and sent to OpenGL only at the
// present, and then only if it changes what a surface holds: a menu, a
// message or the title left alone asks for the same frame many times a
// second, and under the software renderer each one rasterised, scaled and
// swapped cost a player's machine more than the whole game thread.
enum class Op : u8 { Triangles, Mesh, Clear };

struct Command {
    Op op = Op::Triangles;
    int mode = MODE_SCREEN;
    bool meshDraw = false;
    Surface* target = nullptr;
    Surface* depthTarget = nullptr;
    DeviceState state;
    Texture* textures[BATCH_TEXTURES] = {};
    u32 textureCount = 0;     // none: the state's texture on unit 0
    u32 first = 0, count = 0; // triangles: vertices of the record; mesh: indices
    MeshGpu* mesh = nullptr;
    u32 clearFlags = 0, clearColor = 0;
    f32 clearDepth = 1;
    u64 own = 0;       // what it does, whatever its target held before
    u64 drawsWith = 0; // of that, all but its vertices
};

// Canvas pixels from x0, y0 up to (not including) x1, y1.
struct Box {
    i32 x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
    bool Whole() const {
        return x0 <= 0 && y0 <= 0 && x1 >= static_cast<i32>(CANVAS_WIDTH) &&
               y1 >= static_cast<i32>(CANVAS_HEIGHT);
    }
};

// A linked program and its uniforms' locations (-1: not in it).
struct Program {
    GLuint id = 0;
    GLint uMode, uWorld, uView, uProjection, uNormalMatrix, uViewport, uLighting, uVertexColor, uLightDir,
        uLightDiffuse, uAmbient, uMatDiffuse, uMatAmbient, uMatEmissive, uFog, uFogRange, uFogColor,
        uAlphaRef, uTexture, uTexture1, uTexture2, uTexture3;
};

struct Device {
    bool logicOnly = false;
    SDL_Window* window = nullptr;
    u32 windowId = 0;
    SDL_GLContext context = nullptr;
    StreamBuffer stream[STREAM_BUFFERS];
    u32 streamAt = 0;
    u32 streamOffset = 0;
    Texture white;
    Surface canvas;
    Surface canvasDepth;
    GLuint canvasTexture = 0;
    Surface* target = nullptr;
    Surface* depthTarget = nullptr;
    std::vector<Surface*> colorSurfaces; // every framebuffer, the canvas's first
    bool keepPresented = false;
    GLuint presentedTexture = 0, presentedFbo = 0;
    DeviceState state;

    // Pictures' textures by their bytes, those in use and those kept idle.
    std::unordered_map<ContentKey, Texture*, ContentKeyHash> pictures;
    size_t idlePictureBytes = 0;
    u64 releases = 0;

    // The frame recorded since the last present (or read-back): its
    // commands, the vertices they draw and the surfaces they change, with
    // counts of what they will send.
    std::vector<Command> commands;
    std::vector<GpuVertex> vertices;
    std::vector<Surface*> touched;
    u64 record = 0; // which record this is; objects it uses carry it
    u32 recordedDraws = 0;
    u64 recordedVertices = 0;
    // What the window shows: the canvas of that sig at that size; lost
    // (exposed, resized) or not yet shown when showAgain.
    u64 shownSig = 0;
    int shownWidth = -1, shownHeight = -1;
    bool showAgain = true;
    bool redrawNext = false;
    u64 keptSig = 0; // the kept copy of the presented frame's
    // The last frame sent (or found to repeat it) that drew the whole
    // canvas from a clear, its commands and vertices, and the canvas sig it
    // left. The next such frame of as many commands draws only where its
    // commands differ from these.
    std::vector<Command> canvasCommands;
    std::vector<GpuVertex> canvasVertices;
    u64 canvasLeft = 0;
    bool canvasKnown = false;
    const Box* damage = nullptr; // while a frame is sent over part of the canvas
    // The canvas pixels changed since the window last showed it.
    Box unshown{CANVAS_WIDTH, CANVAS_HEIGHT, 0, 0};
    bool noCopyToWindow = false; // the window system copies no part of a frame

    // The open batch, the vertices past batchStart: triangles of one mode
    // and texture under the current state; any change of state records it
    // first. Small meshes join it with their vertices already in world
    // space (batchMesh), so a map of thousands of cells costs a few draws,
    // in the order they were asked for, instead of thousands.
    size_t batchStart = 0;
    int batchMode = MODE_SCREEN;
    bool batchMesh = false;
    // A batch draws with up to four textures, each vertex naming its own,
    // so a change of texture alone does not end it.
    Texture* batchTextures[BATCH_TEXTURES] = {};
    u32 batchTextureCount = 0;

    // The clip volume's planes in world space, for the mesh culling; made
    // again after the view or projection changes.
    bool planesKnown = false;
    Vec4 planes[6];

    // The world's program and the screen's (MODE_WORLD, MODE_SCREEN).
    Program programs[2];
    int programInUse = -1;
};

Device* dev = nullptr;
u32 drawCalls = 0;
u64 verticesDrawn = 0;
u64 textureUploads = 0;
u64 framesShown = 0;
u64 partFrames = 0;
u64 nextSig = 0;
// Records are numbered over every device, so an object that outlived one
// never passes for used by the next one's record.
u64 records = 0;
bool logicOnlyRequested = false;

// A hash of what a frame asks for, fed as it is recorded: the draws' state,
// vertices, textures and targets. Four lanes keep the vertices' words from
// waiting on each other's multiplies.
u64 MixWord(u64 h, u64 word) {
    h = (h ^ word) * 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 29);
}

u64 Finish(u64 h) {
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
}

struct StreamHash {
    u64 h = 0x9E3779B97F4A7C15ull;
    void Word(u64 word) { h = MixWord(h, word); }
    void Float(f32 f) {
        u32 bits;
        std::memcpy(&bits, &f, 4);
        Word(bits);
    }
    void Floats(const f32* f, size_t n) { Bytes(f, n * sizeof(f32)); }
    void Bytes(const void* data, size_t size) {
        const u8* p = static_cast<const u8*>(data);
        u64 lane[4] = {h, h ^ 0x2545F4914F6CDD1Dull, h ^ 0x9E6C63D0676A9A99ull, h ^ 0xD6E8FEB86659FD93ull};
        size_t i = 0;
        for (; i + 32 <= size; i += 32) {
            u64 w[4];
            std::memcpy(w, p + i, 32);
            for (int k = 0; k < 4; ++k)
                lane[k] = MixWord(lane[k], w[k]);
        }
        for (; i + 8 <= size; i += 8) {
            u64 w;
            std::memcpy(&w, p + i, 8);
            lane[0] = MixWord(lane[0], w);
        }
        u64 tail = 0;
        std::memcpy(&tail, p + i, size - i);
        lane[0] = MixWord(lane[0], tail ^ (static_cast<u64>(size) << 56));
        h = Finish(lane[0] ^ Finish(lane[1]) ^ Finish(lane[2] + 1) ^ Finish(lane[3] + 2));
    }
    u64 Value() const { return Finish(h); }
};

// A sig no picture had before.
u64 FreshSig() {
    return Finish(++nextSig * 0x9E3779B97F4A7C15ull);
}

bool LogicOnly() {
    return dev && dev->logicOnly;
}

// GL calls are safe only while the device's context is current: the window
// (and with it the context's surface) may be gone before the resources are.
// A logic-only device never is: it has no context.
bool Live() {
    return dev && !dev->logicOnly && SDL_WasInit(SDL_INIT_VIDEO) &&
           SDL_GL_GetCurrentContext() == dev->context;
}

// Screen draws (menus, text, every 2D frame) run a program of their own,
// the same source with the screen's part alone: the software renderer
// runs both parts of a branch for every vertex, and the world's matrices,
// light and fog were most of what a menu's vertices cost the game thread.
// What the screen's part computes is the same either way.
const char* SHADER_VERSION = "#version 330 core\n";
const char* SCREEN_ONLY = "#define SCREEN_ONLY 1\n";
const char* VERTEX_SHADER = R"(
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aDiffuse;
layout(location = 3) in vec2 aUv;
layout(location = 4) in float aUnit;
uniform int uMode;
uniform mat4 uWorld;
uniform mat4 uView;
uniform mat4 uProjection;
uniform mat3 uNormalMatrix;
uniform vec4 uViewport;
uniform bool uLighting;
uniform bool uVertexColor;
uniform vec3 uLightDir;
uniform vec4 uLightDiffuse;
uniform vec4 uAmbient;
uniform vec4 uMatDiffuse;
uniform vec4 uMatAmbient;
uniform vec4 uMatEmissive;
uniform bool uFog;
uniform vec2 uFogRange;
out vec4 vDiffuse;
out vec2 vUv;
out float vFog;
flat out int vUnit;
void main() {
    vec4 diffuse = aDiffuse.zyxw;
    vUv = aUv;
    vUnit = int(aUnit + 0.5);
    vFog = 1.0;
#ifdef SCREEN_ONLY
    {
#else
    if (uMode == 0) {
#endif
        // Pixel centres sit on integer coordinates.
        float w = aPosition.w != 0.0 ? 1.0 / aPosition.w : 1.0;
        vec2 p = (aPosition.xy + 0.5 - uViewport.xy) / uViewport.zw * 2.0 - 1.0;
        gl_Position = vec4(p * w, (aPosition.z * 2.0 - 1.0) * w, w);
        vDiffuse = diffuse;
        return;
    }
#ifndef SCREEN_ONLY
    vec4 world = uWorld * vec4(aPosition.xyz, 1.0);
    vec4 eye = uView * world;
    vec4 clip = uProjection * eye;
    gl_Position = vec4(clip.x, -clip.y, clip.z * 2.0 - clip.w, clip.w);
    if (uLighting) {
        vec4 md = uVertexColor ? diffuse : uMatDiffuse;
        vec3 n = uNormalMatrix * aNormal; // not renormalised
        vec3 c = uMatEmissive.rgb + uAmbient.rgb * uMatAmbient.rgb;
        c += uLightDiffuse.rgb * md.rgb * max(dot(n, uLightDir), 0.0);
        vDiffuse = clamp(vec4(c, md.a), 0.0, 1.0);
    } else {
        vDiffuse = uVertexColor ? diffuse : vec4(1.0);
    }
    if (uFog) {
        float span = uFogRange.y - uFogRange.x;
        vFog = span != 0.0 ? clamp((uFogRange.y - eye.z) / span, 0.0, 1.0) : (eye.z >= uFogRange.y ? 0.0 : 1.0);
    }
#endif
}
)";

const char* FRAGMENT_SHADER = R"(
in vec4 vDiffuse;
in vec2 vUv;
in float vFog;
flat in int vUnit;
uniform sampler2D uTexture;
uniform sampler2D uTexture1;
uniform sampler2D uTexture2;
uniform sampler2D uTexture3;
uniform float uAlphaRef;
uniform vec4 uFogColor;
out vec4 fragColor;
void main() {
    // Textures have no mipmaps: level 0 is what sampling would take anyway.
    vec4 t = vUnit == 0   ? textureLod(uTexture, vUv, 0.0)
             : vUnit == 1 ? textureLod(uTexture1, vUv, 0.0)
             : vUnit == 2 ? textureLod(uTexture2, vUv, 0.0)
                          : textureLod(uTexture3, vUv, 0.0);
    vec4 c = t * vDiffuse;
    if (floor(c.a * 255.0 + 0.5) < uAlphaRef) discard;
    c.rgb = mix(uFogColor.rgb, c.rgb, vFog);
    fragColor = c;
}
)";

GLuint CompileShader(GLenum kind, const char* source, bool screenOnly = false) {
    GLuint shader = glCreateShader(kind);
    const char* parts[3] = {SHADER_VERSION, screenOnly ? SCREEN_ONLY : "", source};
    glShaderSource(shader, 3, parts, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "shader: %s\n", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// 0 when a shader does not compile or the program does not link.
GLuint LinkProgram(bool screenOnly) {
    GLuint vs = CompileShader(GL_VERTEX_SHADER, VERTEX_SHADER, screenOnly);
    GLuint fs = CompileShader(GL_FRAGMENT_SHADER, FRAGMENT_SHADER);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

void ColorOf(u32 argb, f32 out[4]) {
    out[0] = static_cast<f32>((argb >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<f32>((argb >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<f32>(argb & 0xFF) / 255.0f;
    out[3] = static_cast<f32>(argb >> 24) / 255.0f;
}

void SetupVertexLayout() {
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(GpuVertex),
                          reinterpret_cast<void*>(offsetof(GpuVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(GpuVertex),
                          reinterpret_cast<void*>(offsetof(GpuVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(GpuVertex),
                          reinterpret_cast<void*>(offsetof(GpuVertex, diffuse)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(GpuVertex),
                          reinterpret_cast<void*>(offsetof(GpuVertex, u)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 1, GL_FLOAT, GL_FALSE, sizeof(GpuVertex),
                          reinterpret_cast<void*>(offsetof(GpuVertex, unit)));
}

void BindTarget(Surface* color, Surface* depthSurface, const Viewport& vp) {
    glBindFramebuffer(GL_FRAMEBUFFER, color->fbo);
    GLuint depth = depthSurface ? depthSurface->id : 0;
    if (color->attachedDepth != depth) {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        color->attachedDepth = depth;
    }
    glViewport(static_cast<GLint>(vp.x), static_cast<GLint>(vp.y), static_cast<GLsizei>(vp.width),
               static_cast<GLsizei>(vp.height));
}

void BindTexture(Texture* texture, bool linear) {
    Texture* t = texture ? texture : &dev->white;
    glBindTexture(GL_TEXTURE_2D, t->id);
    if (t->linear != linear) {
        GLint filter = linear ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        t->linear = linear;
    }
}

// Gives the stream buffer store for at least bytes: the one in use when
// they fit past what it holds, else the next, once the draws from it have
// passed.
StreamBuffer* StreamRoom(u32 bytes) {
    StreamBuffer* buffer = &dev->stream[dev->streamAt];
    if (dev->streamOffset + bytes <= buffer->capacity) return buffer;
    buffer->leftAt = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    dev->streamAt = (dev->streamAt + 1) % STREAM_BUFFERS;
    dev->streamOffset = 0;
    buffer = &dev->stream[dev->streamAt];
    if (buffer->leftAt) {
        constexpr GLuint64 SECOND = 1000000000;
        glClientWaitSync(buffer->leftAt, GL_SYNC_FLUSH_COMMANDS_BIT, SECOND);
        glDeleteSync(buffer->leftAt);
        buffer->leftAt = nullptr;
    }
    if (bytes > buffer->capacity) {
        // Only a batch larger than any before grows a store.
        buffer->capacity = std::max(bytes, STREAM_BYTES);
        glBindBuffer(GL_ARRAY_BUFFER, buffer->vbo);
        glBufferData(GL_ARRAY_BUFFER, buffer->capacity, nullptr, GL_STREAM_DRAW);
    }
    return buffer;
}

// Copies vertices into the stream without waiting for draws still in
// flight and binds their vertex array. Returns the first vertex of the
// copy.
GLint UploadVertices(const GpuVertex* vertices, u32 count) {
    u32 bytes = count * static_cast<u32>(sizeof(GpuVertex));
    StreamBuffer* buffer = StreamRoom(bytes);
    glBindVertexArray(buffer->vao);
    glBindBuffer(GL_ARRAY_BUFFER, buffer->vbo);
    void* p = glMapBufferRange(GL_ARRAY_BUFFER, dev->streamOffset, bytes,
                               GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    GLint first = static_cast<GLint>(dev->streamOffset / sizeof(GpuVertex));
    if (p) {
        std::memcpy(p, vertices, bytes);
        glUnmapBuffer(GL_ARRAY_BUFFER);
    } else {
        glBufferSubData(GL_ARRAY_BUFFER, dev->streamOffset, bytes, vertices);
    }
    dev->streamOffset += bytes;
    return first;
}

// Uniforms and switches are sent only when they change: the world map
// draws thousands of meshes that differ in nothing but their matrix.
enum UniformSlot : int {
    U_MODE,
    U_ALPHA_REF,
    U_VIEWPORT,
    U_WORLD,
    U_VIEW,
    U_PROJECTION,
    U_LIGHTING,
    U_VERTEX_COLOR,
    U_NORMAL_MATRIX,
    U_LIGHT_DIR,
    U_LIGHT_DIFFUSE,
    U_AMBIENT,
    U_MAT_DIFFUSE,
    U_MAT_AMBIENT,
    U_MAT_EMISSIVE,
    U_FOG,
    U_FOG_RANGE,
    U_FOG_COLOR,
    U_COUNT
};

struct UniformCache {
    f32 values[U_COUNT][16] = {};
    bool known[U_COUNT] = {};

    bool Changed(int slot, const f32* v, int n) {
        if (known[slot] && std::memcmp(values[slot], v, sizeof(f32) * static_cast<size_t>(n)) == 0)
            return false;
        std::memcpy(values[slot], v, sizeof(f32) * static_cast<size_t>(n));
        known[slot] = true;
        return true;
    }
};

// One for each program, as each holds its own uniforms' values.
UniformCache uniformCaches[2];
UniformCache* uniformCache = &uniformCaches[0];
int capabilities[3] = {-1, -1, -1}; // depth test, blend, cull

void SetCapability(int index, GLenum capability, bool on) {
    int want = on ? 1 : 0;
    if (capabilities[index] == want) return;
    capabilities[index] = want;
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

void UniformInt(int slot, GLint location, int value) {
    f32 v = static_cast<f32>(value);
    if (uniformCache->Changed(slot, &v, 1)) glUniform1i(location, value);
}

void UniformFloats(int slot, GLint location, const f32* v, int n) {
    if (!uniformCache->Changed(slot, v, n)) return;
    switch (n) {
    case 1:
        glUniform1fv(location, 1, v);
        break;
    case 2:
        glUniform2fv(location, 1, v);
        break;
    case 3:
        glUniform3fv(location, 1, v);
        break;
    case 4:
        glUniform4fv(location, 1, v);
        break;
    case 9:
        glUniformMatrix3fv(location, 1, GL_TRUE, v);
        break;
    case 16:
        glUniformMatrix4fv(location, 1, GL_FALSE, v);
        break;
    default:
        break;
    }
}

// Sets the pipeline from a recorded draw's state, with its textures on
// units 0 up (none: the state's texture on unit 0).
void ApplyState(const Command& command, const Matrix& world) {
    const DeviceState& s = command.state;
    const int mode = command.mode;
    const bool meshDraw = command.meshDraw;
    BindTarget(command.target, command.depthTarget, s.viewport);
    const int use = mode == MODE_WORLD ? 0 : 1;
    const Program& program = dev->programs[use];
    if (dev->programInUse != use) {
        glUseProgram(program.id);
        dev->programInUse = use;
        uniformCache = &uniformCaches[use];
    }
    SetCapability(0, GL_DEPTH_TEST, s.depth && command.depthTarget);
    SetCapability(1, GL_BLEND, s.blend);
    SetCapability(2, GL_CULL_FACE, s.cull == CullMode::CounterClockwise);
    bool threeD = mode == MODE_WORLD;
    UniformInt(U_MODE, program.uMode, mode);
    f32 alphaRef = s.alphaTest ? static_cast<f32>(s.alphaRef) : 0.0f;
    UniformFloats(U_ALPHA_REF, program.uAlphaRef, &alphaRef, 1);
    const Viewport& vp = s.viewport;
    const f32 viewport[4] = {static_cast<f32>(vp.x), static_cast<f32>(vp.y), static_cast<f32>(vp.width),
                             static_cast<f32>(vp.height)};
    UniformFloats(U_VIEWPORT, program.uViewport, viewport, 4);
    f32 c[4];
    if (threeD) {
        UniformFloats(U_WORLD, program.uWorld, &world.m[0][0], 16);
        UniformFloats(U_VIEW, program.uView, &s.view.m[0][0], 16);
        UniformFloats(U_PROJECTION, program.uProjection, &s.projection.m[0][0], 16);
        bool lit = s.lighting;
        UniformInt(U_LIGHTING, program.uLighting, lit ? 1 : 0);
        UniformInt(U_VERTEX_COLOR, program.uVertexColor, meshDraw ? 0 : 1);
        if (lit) {
            Matrix inverse;
            MatrixInverse(world, &inverse);
            // Normals go through the inverse transpose of the world matrix and
            // keep the length that gives them: n' = n (W^-1)^T for a row
            // vector n is M n with M = W^-1 for a column vector, sent row by row.
            f32 nm[9];
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 3; ++col)
                    nm[row * 3 + col] = inverse.m[row][col];
            UniformFloats(U_NORMAL_MATRIX, program.uNormalMatrix, nm, 9);
            const f32 toLight[3] = {-s.light.direction.x, -s.light.direction.y, -s.light.direction.z};
            bool on = s.lightEnable && s.light.type != 0;
            UniformFloats(U_LIGHT_DIR, program.uLightDir, toLight, 3);
            const f32 diffuse[4] = {on ? s.light.diffuse.r : 0.0f, on ? s.light.diffuse.g : 0.0f,
                                    on ? s.light.diffuse.b : 0.0f, 0.0f};
            UniformFloats(U_LIGHT_DIFFUSE, program.uLightDiffuse, diffuse, 4);
            ColorOf(s.ambient, c);
            UniformFloats(U_AMBIENT, program.uAmbient, c, 4);
            const Material& m = s.material;
            UniformFloats(U_MAT_DIFFUSE, program.uMatDiffuse, &m.diffuse.r, 4);
            UniformFloats(U_MAT_AMBIENT, program.uMatAmbient, &m.ambient.r, 4);
            UniformFloats(U_MAT_EMISSIVE, program.uMatEmissive, &m.emissive.r, 4);
        }
        UniformInt(U_FOG, program.uFog, s.fog ? 1 : 0);
        const f32 range[2] = {s.fogStart, s.fogEnd};
        UniformFloats(U_FOG_RANGE, program.uFogRange, range, 2);
        ColorOf(s.fogColor, c);
        UniformFloats(U_FOG_COLOR, program.uFogColor, c, 4);
    } else {
        UniformInt(U_FOG, program.uFog, 0);
        const f32 none[4] = {0, 0, 0, 0};
        UniformFloats(U_FOG_COLOR, program.uFogColor, none, 4);
    }
    if (command.textureCount == 0) {
        BindTexture(s.texture, s.linear);
        return;
    }
    for (u32 i = command.textureCount; i-- > 0;) {
        glActiveTexture(GL_TEXTURE0 + i);
        BindTexture(command.textures[i], s.linear);
    }
}

void RunCommand(const Command& c) {
    switch (c.op) {
    case Op::Triangles: {
        ApplyState(c, MatrixIdentity());
        GLint first = UploadVertices(dev->vertices.data() + c.first, c.count);
        glDrawArrays(GL_TRIANGLES, first, static_cast<GLsizei>(c.count));
        ++drawCalls;
        verticesDrawn += c.count;
        break;
    }
    case Op::Mesh:
        ApplyState(c, c.state.world);
        glBindVertexArray(c.mesh->vao);
        ++drawCalls;
        verticesDrawn += c.count;
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.count), GL_UNSIGNED_SHORT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(c.first) * sizeof(u16)));
        break;
    case Op::Clear: {
        const Viewport& vp = c.state.viewport;
        BindTarget(c.target, c.depthTarget, vp);
        GLbitfield mask = 0;
        if (c.clearFlags & 1) {
            f32 color[4];
            ColorOf(c.clearColor, color);
            glClearColor(color[0], color[1], color[2], color[3]);
            mask |= GL_COLOR_BUFFER_BIT;
        }
        if (c.clearFlags & 2) {
            glClearDepth(c.clearDepth);
            mask |= GL_DEPTH_BUFFER_BIT;
        }
        Box box{static_cast<i32>(vp.x), static_cast<i32>(vp.y), static_cast<i32>(vp.x + vp.width),
                static_cast<i32>(vp.y + vp.height)};
        if (const Box* d = dev->damage) {
            box = {std::max(box.x0, d->x0), std::max(box.y0, d->y0), std::min(box.x1, d->x1),
                   std::min(box.y1, d->y1)};
        }
        glEnable(GL_SCISSOR_TEST);
        if (!box.Empty()) {
            glScissor(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
            glClear(mask);
        }
        if (const Box* d = dev->damage)
            glScissor(d->x0, d->y0, d->x1 - d->x0, d->y1 - d->y0);
        else
            glDisable(GL_SCISSOR_TEST);
        break;
    }
    }
}

// The record starts again, empty; whatever it changed is either sent or
// was found to change nothing.
void StartRecord() {
    dev->commands.clear();
    dev->vertices.clear();
    dev->touched.clear();
    dev->batchStart = 0;
    dev->batchTextureCount = 0;
    dev->recordedDraws = 0;
    dev->recordedVertices = 0;
    dev->record = ++records;
}

void Flush();

// The canvas pixels a command may change: a screen draw's vertices are in
// canvas pixels (a pixel's centre on its integer coordinates), a clear's
// its viewport; a margin keeps a triangle's edge inside.
Box BoxOf(const GpuVertex* v, u32 count) {
    f32 x0 = CANVAS_WIDTH, y0 = CANVAS_HEIGHT, x1 = 0, y1 = 0;
    for (u32 i = 0; i < count; ++i) {
        const f32 x = v[i].position[0], y = v[i].position[1];
        // A vertex off the canvas (or not a number) reaches anywhere.
        if (!(x >= -1e6f && x <= 1e6f && y >= -1e6f && y <= 1e6f)) return {0, 0, CANVAS_WIDTH, CANVAS_HEIGHT};
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    if (count == 0) return {};
    return {std::max(0, static_cast<i32>(std::floor(x0)) - 2),
            std::max(0, static_cast<i32>(std::floor(y0)) - 2),
            std::min(static_cast<i32>(CANVAS_WIDTH), static_cast<i32>(std::ceil(x1)) + 3),
            std::min(static_cast<i32>(CANVAS_HEIGHT), static_cast<i32>(std::ceil(y1)) + 3)};
}

Box BoxOf(const Command& c, const std::vector<GpuVertex>& vertices) {
    if (c.op != Op::Clear) return BoxOf(vertices.data() + c.first, c.count);
    const Viewport& vp = c.state.viewport;
    return {static_cast<i32>(vp.x), static_cast<i32>(vp.y), static_cast<i32>(vp.x + vp.width),
            static_cast<i32>(vp.y + vp.height)};
}

void Grow(Box& box, const Box& b) {
    if (b.Empty()) return;
    box = {std::min(box.x0, b.x0), std::min(box.y0, b.y0), std::max(box.x1, b.x1), std::max(box.y1, b.y1)};
}

// The record becomes what the next frame is told from. It is swapped in,
// not copied: the record starts again empty right after, and a copy of
// every command and vertex of each frame was work for nothing.
void KeepCanvasRecord() {
    dev->canvasCommands.swap(dev->commands);
    dev->canvasVertices.swap(dev->vertices);
}

// A frame that clears the whole canvas first and then draws only on it, on
// screen and without depth, leaves each pixel as its own commands there
// say, whatever the canvas held: such a frame after another of the same
// commands but a few, with nothing else on the canvas between, is sent
// over only the pixels those few reach (old and new), the rest being as
// the frame before left them. A blinking cursor or a ticking clock is then
// rasterised over its own few pixels, not over the whole canvas.
bool DrawsWholeCanvas() {
    if (dev->commands.empty()) return false;
    const Command& first = dev->commands.front();
    const Viewport& vp = first.state.viewport;
    bool whole = first.op == Op::Clear && (first.clearFlags & 1) && first.target == &dev->canvas &&
                 vp.x == 0 && vp.y == 0 && vp.width >= CANVAS_WIDTH && vp.height >= CANVAS_HEIGHT;
    for (const Command& c : dev->commands) {
        if (!whole) break;
        whole = c.target == &dev->canvas && c.op != Op::Mesh && c.mode == MODE_SCREEN &&
                !(c.op != Op::Clear && c.state.depth && c.depthTarget);
    }
    return whole;
}

void SendCommands() {
    bool canvas = false;
    for (const Command& c : dev->commands) {
        if (c.target == &dev->canvas) canvas = true;
    }
    if (!canvas) {
        for (const Command& c : dev->commands)
            RunCommand(c);
        return;
    }
    if (!DrawsWholeCanvas()) {
        dev->canvasKnown = false;
        dev->unshown = {0, 0, CANVAS_WIDTH, CANVAS_HEIGHT};
        for (const Command& c : dev->commands)
            RunCommand(c);
        return;
    }
    const size_t n = dev->commands.size();
    const bool partial = dev->canvasKnown && dev->canvasCommands.size() == n &&
                         dev->canvas.held == dev->canvasLeft && !dev->redrawNext;
    Box damage{CANVAS_WIDTH, CANVAS_HEIGHT, 0, 0};
    for (size_t i = 0; i < n && partial; ++i) {
        const Command& now = dev->commands[i];
        const Command& was = dev->canvasCommands[i];
        if (now.own == was.own) continue;
        // A draw that differs only in some of its triangles (a cursor among
        // a batch of window frames) reaches only theirs.
        if (now.op == Op::Triangles && was.op == Op::Triangles && now.drawsWith == was.drawsWith &&
            now.count == was.count) {
            const GpuVertex* a = dev->vertices.data() + now.first;
            const GpuVertex* b = dev->canvasVertices.data() + was.first;
            for (u32 k = 0; k + 3 <= now.count; k += 3) {
                if (std::memcmp(a + k, b + k, 3 * sizeof(GpuVertex)) == 0) continue;
                Grow(damage, BoxOf(a + k, 3));
                Grow(damage, BoxOf(b + k, 3));
            }
            continue;
        }
        Grow(damage, BoxOf(now, dev->vertices));
        Grow(damage, BoxOf(was, dev->canvasVertices));
    }
    dev->canvasKnown = true;
    if (!partial) {
        dev->unshown = {0, 0, CANVAS_WIDTH, CANVAS_HEIGHT};
        for (const Command& c : dev->commands)
            RunCommand(c);
        KeepCanvasRecord();
        return;
    }
    ++partFrames;
    if (!damage.Empty()) {
        Grow(dev->unshown, damage);
        dev->damage = &damage;
        glEnable(GL_SCISSOR_TEST);
        glScissor(damage.x0, damage.y0, damage.x1 - damage.x0, damage.y1 - damage.y0);
        for (const Command& c : dev->commands)
            RunCommand(c);
        glDisable(GL_SCISSOR_TEST);
        dev->damage = nullptr;
    }
    KeepCanvasRecord();
}

// Sends the recorded frame to OpenGL: its surfaces then hold what it made.
void SendRecord() {
    if (!dev) return;
    Flush();
    if (!Live()) {
        for (Surface* s : dev->touched)
            s->sig = s->held;
        StartRecord();
        return;
    }
    SendCommands();
    for (Surface* s : dev->touched)
        s->held = s->sig;
    if (dev->canvasKnown) dev->canvasLeft = dev->canvas.held;
    StartRecord();
}

// Drops the recorded frame, which leaves every surface as it is. One that
// draws the whole canvas, as the one sent last did but in other commands
// (a state set at another point), is what the next frame is told from.
void DropRecord() {
    if (dev->canvasKnown && dev->canvas.sig == dev->canvasLeft && DrawsWholeCanvas()) {
        bool same = dev->commands.size() == dev->canvasCommands.size();
        for (size_t i = 0; same && i < dev->commands.size(); ++i)
            same = dev->commands[i].own == dev->canvasCommands[i].own;
        if (!same) KeepCanvasRecord();
    }
    for (Surface* s : dev->touched)
        s->sig = s->held;
    StartRecord();
}

void Touch(Surface* s) {
    s->usedIn = dev->record;
    if (s->touchedIn == dev->record) return;
    s->touchedIn = dev->record;
    dev->touched.push_back(s);
}

u64 TextureSig(Texture* t) {
    if (!t) return 0x57A7E5;
    t->usedIn = dev->record;
    if (!t->surface) return t->sig;
    t->surface->usedIn = dev->record;
    return t->surface->sig;
}

// What of a draw's state its pixels depend on, as ApplyState sends it: the
// words the hash mixes in, each named, in one list that the hash and the
// tests that change each word alone both go through. A word mixed in
// elsewhere would let a frame changed only in it pass for the last one.
struct StateWord {
    const char* name;
    void (*mix)(StreamHash& h, const Command& c);
};

bool WorldDraw(const Command& c) {
    return c.mode == MODE_WORLD;
}
bool LitDraw(const Command& c) {
    return c.mode == MODE_WORLD && c.state.lighting;
}
bool LightOn(const DeviceState& s) {
    return s.lightEnable && s.light.type != 0;
}

const StateWord STATE_WORDS[] = {
    {"depth", [](StreamHash& h, const Command& c) { h.Word(c.state.depth && c.depthTarget); }},
    {"blend", [](StreamHash& h, const Command& c) { h.Word(c.state.blend); }},
    {"cull", [](StreamHash& h, const Command& c) { h.Word(c.state.cull == CullMode::CounterClockwise); }},
    {"linear filter", [](StreamHash& h, const Command& c) { h.Word(c.state.linear); }},
    {"alpha test", [](StreamHash& h, const Command& c) { h.Word(c.state.alphaTest ? c.state.alphaRef : 0); }},
    {"viewport position",
     [](StreamHash& h, const Command& c) {
         h.Word(static_cast<u64>(c.state.viewport.x) | static_cast<u64>(c.state.viewport.y) << 32);
     }},
    {"viewport size",
     [](StreamHash& h, const Command& c) {
         h.Word(static_cast<u64>(c.state.viewport.width) | static_cast<u64>(c.state.viewport.height) << 32);
     }},
    // A world draw's own triangles are moved into place as they are
    // recorded; only a mesh keeps its world matrix to the draw.
    {"world",
     [](StreamHash& h, const Command& c) {
         if (WorldDraw(c) && c.op == Op::Mesh) h.Floats(&c.state.world.m[0][0], 16);
     }},
    {"view",
     [](StreamHash& h, const Command& c) {
         if (WorldDraw(c)) h.Floats(&c.state.view.m[0][0], 16);
     }},
    {"projection",
     [](StreamHash& h, const Command& c) {
         if (WorldDraw(c)) h.Floats(&c.state.projection.m[0][0], 16);
     }},
    {"lighting",
     [](StreamHash& h, const Command& c) {
         if (WorldDraw(c)) h.Word(c.state.lighting);
     }},
    {"light on",
     [](StreamHash& h, const Command& c) {
         if (LitDraw(c)) h.Word(LightOn(c.state));
     }},
    {"light direction",
     [](StreamHash& h, const Command& c) {
         if (LitDraw(c)) h.Floats(&c.state.light.direction.x, 3);
     }},
    {"light colour",
     [](StreamHash& h, const Command& c) {
         if (LitDraw(c) && LightOn(c.state)) h.Floats(&c.state.light.diffuse.r, 3);
     }},
    {"ambient",
     [](StreamHash& h, const Command& c) {
         if (LitDraw(c)) h.Word(c.state.ambient);
     }},
    {"material diffuse",
     [](StreamHash& h, const Command& c) {
         if (LitDraw(c)) h.Floats(&c.state.material.diffuse.r, 4);
     }},
    {"material ambient",
     [](StreamHash& h, const Command& c) {
         if (LitDraw(c)) h.Floats(&c.state.material.ambient.r, 4);
     }},
    {"material emissive",
     [](StreamHash& h, const Command& c) {
         if (LitDraw(c)) h.Floats(&c.state.material.emissive.r, 4);
     }},
    {"fog",
     [](StreamHash& h, const Command& c) {
         if (WorldDraw(c)) h.Word(c.state.fog);
     }},
    {"fog start",
     [](StreamHash& h, const Command& c) {
         if (WorldDraw(c)) h.Float(c.state.fogStart);
     }},
    {"fog end",
     [](StreamHash& h, const Command& c) {
         if (WorldDraw(c)) h.Float(c.state.fogEnd);
     }},
    {"fog colour",
     [](StreamHash& h, const Command& c) {
         if (WorldDraw(c)) h.Word(c.state.fogColor);
     }},
};

// The kind of draw first (not state a caller sets: it follows from the
// call and the vertex layout), then the state's words.
void HashState(StreamHash& h, const Command& c) {
    h.Word(static_cast<u64>(c.op) | static_cast<u64>(c.mode) << 8 | static_cast<u64>(c.meshDraw) << 16);
    for (const StateWord& word : STATE_WORDS)
        word.mix(h, c);
}

// Adds a draw to the record: its hash, over its state, what it reads of
// its targets and textures and its vertices (or mesh), becomes what its
// targets hold.
void RecordDraw(Command&& c) {
    StreamHash h;
    HashState(h, c);
    const bool depth = c.state.depth && c.depthTarget;
    if (c.textureCount == 0) {
        h.Word(TextureSig(c.state.texture));
    } else {
        for (u32 i = 0; i < c.textureCount; ++i)
            h.Word(TextureSig(c.textures[i]));
    }
    if (c.op == Op::Mesh) {
        c.mesh->usedIn = dev->record;
        h.Word(c.mesh->sig);
        h.Word(static_cast<u64>(c.first) | static_cast<u64>(c.count) << 32);
    } else {
        c.drawsWith = h.Value();
        h.Bytes(dev->vertices.data() + c.first, static_cast<size_t>(c.count) * sizeof(GpuVertex));
    }
    c.own = h.Value();
    if (c.op == Op::Mesh) c.drawsWith = c.own;
    u64 sig = MixWord(c.own, c.target->sig);
    if (depth) sig = MixWord(sig, c.depthTarget->sig);
    sig = Finish(sig);
    Touch(c.target);
    c.target->sig = sig;
    if (depth) {
        Touch(c.depthTarget);
        c.depthTarget->sig = MixWord(sig, 0xDE97);
    }
    ++dev->recordedDraws;
    dev->recordedVertices += c.count;
    dev->commands.push_back(std::move(c));
}

u32 BatchSize() {
    return static_cast<u32>(dev->vertices.size() - dev->batchStart);
}

void Flush() {
    if (!dev || BatchSize() == 0) return;
    if (!Live()) {
        dev->vertices.resize(dev->batchStart);
        dev->batchTextureCount = 0;
        return;
    }
    Command c;
    c.op = Op::Triangles;
    c.mode = dev->batchMode;
    c.meshDraw = dev->batchMesh;
    c.target = dev->target;
    c.depthTarget = dev->depthTarget;
    c.state = dev->state;
    std::copy(dev->batchTextures, dev->batchTextures + dev->batchTextureCount, c.textures);
    c.textureCount = dev->batchTextureCount;
    c.first = static_cast<u32>(dev->batchStart);
    c.count = BatchSize();
    RecordDraw(std::move(c));
    dev->batchStart = dev->vertices.size();
    dev->batchTextureCount = 0;
}

// The unit of the current texture in the pending batch, which it joins;
// a batch whose units are all taken is drawn first.
f32 BatchUnit() {
    Texture* texture = dev->state.texture;
    for (u32 i = 0; i < dev->batchTextureCount; ++i)
        if (dev->batchTextures[i] == texture) return static_cast<f32>(i);
    if (dev->batchTextureCount == BATCH_TEXTURES) Flush();
    if (BatchSize() == 0) dev->batchTextureCount = 0;
    dev->batchTextures[dev->batchTextureCount] = texture;
    return static_cast<f32>(dev->batchTextureCount++);
}

template <typename T> bool Changed(T& field, const T& value) {
    if (std::memcmp(&field, &value, sizeof(T)) == 0) return false;
    Flush();
    field = value;
    return true;
}

Surface* MakeColorSurface(GLuint texture, u32 width, u32 height) {
    auto* s = new Surface;
    s->id = texture;
    s->width = width;
    s->height = height;
    glGenFramebuffers(1, &s->fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, s->fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    return s;
}

GLuint NewTexture(GLenum internalFormat, u32 width, u32 height, GLenum format, const void* pixels) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), static_cast<GLsizei>(width),
                 static_cast<GLsizei>(height), 0, format, GL_UNSIGNED_BYTE, pixels);
    if (pixels) ++textureUploads;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    return id;
}

} // namespace

namespace {

// The parts of a device the calls that draw nothing still look at.
void CreateLogicOnlyDevice(SDL_Window* sdl) {
    dev = new Device;
    dev->record = ++records;
    dev->logicOnly = true;
    dev->window = sdl;
    dev->white.width = dev->white.height = 1;
    dev->canvas.width = CANVAS_WIDTH;
    dev->canvas.height = CANVAS_HEIGHT;
    dev->canvas.owned = false;
    dev->canvasDepth.depth = true;
    dev->canvasDepth.owned = false;
    dev->canvasDepth.width = CANVAS_WIDTH;
    dev->canvasDepth.height = CANVAS_HEIGHT;
    dev->target = &dev->canvas;
    dev->depthTarget = &dev->canvasDepth;
    dev->colorSurfaces.push_back(&dev->canvas);
    dev->state.world = dev->state.view = dev->state.projection = MatrixIdentity();
    dev->state.material.diffuse = {1, 1, 1, 1};
}

} // namespace

void SetLogicOnly(bool on) {
    logicOnlyRequested = on;
}

bool IsLogicOnly() {
    return dev ? dev->logicOnly : logicOnlyRequested;
}

namespace {

// Mesa's software rasteriser starts a thread for each processor and wakes
// them all for every picture; the game's 640 x 480 canvas at 25 frames a
// second is small work for them, and a player without a graphics card
// would see half a core spent on the idle title. Measured under Xvfb, see
// the constant's value.
constexpr const char* RASTERISER_THREADS = "2";
bool rasteriserThreadsChosen = false;
std::string rendererName;

bool SoftwareRenderer(const char* renderer) {
    return renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe"));
}

} // namespace

void ChooseRasteriserThreads() {
    if (std::getenv("LP_NUM_THREADS")) return;
    rasteriserThreadsChosen = setenv("LP_NUM_THREADS", RASTERISER_THREADS, 0) == 0;
}

bool CreateDevice(HWND window) {
    if (dev) return true;
    // A font made while no device was there holds no atlas to draw from.
    ForgetSharedFonts();
    SDL_Window* sdl = SdlWindowOf(window);
    if (!sdl) return false;
    if (logicOnlyRequested) {
        CreateLogicOnlyDevice(sdl);
        return true;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GLContext context = SDL_GL_CreateContext(sdl);
    if (!context) {
        std::fprintf(stderr, "OpenGL: %s\n", SDL_GetError());
        return false;
    }
    SDL_GL_MakeCurrent(sdl, context);
    SDL_GL_SetSwapInterval(0); // the game paces itself
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    rendererName = renderer ? renderer : "";
    if (rasteriserThreadsChosen && !SoftwareRenderer(renderer)) {
        unsetenv("LP_NUM_THREADS");
        rasteriserThreadsChosen = false;
    }
    KeepLibrariesLoadedForTheLeakChecker();

    Program programs[2];
    for (int i = 0; i < 2; ++i) {
        programs[i].id = LinkProgram(i == 1);
        if (programs[i].id) continue;
        for (const Program& made : programs)
            if (made.id) glDeleteProgram(made.id);
        SDL_GL_DeleteContext(context);
        return false;
    }

    dev = new Device;
    dev->record = ++records;
    dev->window = sdl;
    dev->windowId = SDL_GetWindowID(sdl);
    dev->context = context;
    for (int i = 0; i < 2; ++i) {
        Program& p = dev->programs[i];
        p = programs[i];
#define UNIFORM(name) p.name = glGetUniformLocation(p.id, #name)
        UNIFORM(uMode);
        UNIFORM(uWorld);
        UNIFORM(uView);
        UNIFORM(uProjection);
        UNIFORM(uNormalMatrix);
        UNIFORM(uViewport);
        UNIFORM(uLighting);
        UNIFORM(uVertexColor);
        UNIFORM(uLightDir);
        UNIFORM(uLightDiffuse);
        UNIFORM(uAmbient);
        UNIFORM(uMatDiffuse);
        UNIFORM(uMatAmbient);
        UNIFORM(uMatEmissive);
        UNIFORM(uFog);
        UNIFORM(uFogRange);
        UNIFORM(uFogColor);
        UNIFORM(uAlphaRef);
        UNIFORM(uTexture);
        UNIFORM(uTexture1);
        UNIFORM(uTexture2);
        UNIFORM(uTexture3);
#undef UNIFORM
        glUseProgram(p.id);
        glUniform1i(p.uTexture, 0);
        glUniform1i(p.uTexture1, 1);
        glUniform1i(p.uTexture2, 2);
        glUniform1i(p.uTexture3, 3);
        uniformCaches[i] = UniformCache();
    }
    dev->programInUse = 1;
    uniformCache = &uniformCaches[1];
    for (int& c : capabilities)
        c = -1;

    for (StreamBuffer& buffer : dev->stream) {
        glGenVertexArrays(1, &buffer.vao);
        glGenBuffers(1, &buffer.vbo);
        glBindVertexArray(buffer.vao);
        glBindBuffer(GL_ARRAY_BUFFER, buffer.vbo);
        buffer.capacity = STREAM_BYTES;
        glBufferData(GL_ARRAY_BUFFER, buffer.capacity, nullptr, GL_STREAM_DRAW);
        SetupVertexLayout();
    }

    const u8 white[4] = {255, 255, 255, 255};
    dev->white.id = NewTexture(GL_RGBA8, 1, 1, GL_RGBA, white);
    dev->white.width = dev->white.height = 1;

    // The canvas the game draws on; its alpha is never shown.
    dev->canvasTexture = NewTexture(GL_RGBA8, CANVAS_WIDTH, CANVAS_HEIGHT, GL_RGBA, nullptr);
    Surface* canvas = MakeColorSurface(dev->canvasTexture, CANVAS_WIDTH, CANVAS_HEIGHT);
    dev->canvas = *canvas;
    delete canvas;
    dev->canvas.owned = false;
    dev->canvasDepth.depth = true;
    dev->canvasDepth.owned = false;
    dev->canvasDepth.width = CANVAS_WIDTH;
    dev->canvasDepth.height = CANVAS_HEIGHT;
    glGenRenderbuffers(1, &dev->canvasDepth.id);
    glBindRenderbuffer(GL_RENDERBUFFER, dev->canvasDepth.id);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, CANVAS_WIDTH, CANVAS_HEIGHT);
    dev->target = &dev->canvas;
    dev->depthTarget = &dev->canvasDepth;
    dev->colorSurfaces.push_back(&dev->canvas);

    dev->state.world = dev->state.view = dev->state.projection = MatrixIdentity();
    dev->state.material.diffuse = {1, 1, 1, 1};

    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    BindTarget(dev->target, dev->depthTarget, dev->state.viewport);
    dev->canvas.sig = dev->canvas.held = FreshSig();
    dev->canvasDepth.sig = dev->canvasDepth.held = FreshSig();
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return true;
}

namespace {
void ForgetPictures();
} // namespace

void DestroyDevice() {
    if (!dev) return;
    DropRecord();
    ForgetSharedFonts();
    ForgetPictures();
    if (dev->logicOnly) {
        delete dev;
        dev = nullptr;
        return;
    }
    if (!Live()) {
        if (SDL_WasInit(SDL_INIT_VIDEO) && dev->context) SDL_GL_DeleteContext(dev->context);
        delete dev;
        dev = nullptr;
        return;
    }
    glDeleteTextures(1, &dev->white.id);
    glDeleteTextures(1, &dev->canvasTexture);
    if (dev->presentedFbo) {
        glDeleteFramebuffers(1, &dev->presentedFbo);
        glDeleteTextures(1, &dev->presentedTexture);
    }
    glDeleteFramebuffers(1, &dev->canvas.fbo);
    glDeleteRenderbuffers(1, &dev->canvasDepth.id);
    for (StreamBuffer& buffer : dev->stream) {
        if (buffer.leftAt) glDeleteSync(buffer.leftAt);
        glDeleteBuffers(1, &buffer.vbo);
        glDeleteVertexArrays(1, &buffer.vao);
    }
    for (const Program& p : dev->programs)
        glDeleteProgram(p.id);
    SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(dev->context);
    delete dev;
    dev = nullptr;
}

bool DeviceExists() {
    return dev != nullptr;
}

Texture* CreateTextureRgba(u32 width, u32 height, const u8* pixels) {
    if (!(Live() || LogicOnly()) || width == 0 || height == 0 || width > 8192 || height > 8192)
        return nullptr;
    auto* t = new Texture;
    if (!dev->logicOnly) t->id = NewTexture(GL_RGBA8, width, height, GL_RGBA, pixels);
    t->sig = FreshSig();
    t->width = width;
    t->height = height;
    return t;
}

namespace {

// Pictures' textures, kept by the bytes they came from: a game enters the
// same maps and battles again and again, and decoding and uploading their
// pictures anew each time made every entry stall. Every load of the same
// bytes shares one texture (nothing draws into a picture); one no longer
// used stays for the next load, the longest idle going first once the idle
// ones pass a budget.
constexpr size_t IDLE_PICTURE_BYTES = size_t{96} << 20;

size_t TextureBytes(const Texture* t) {
    return static_cast<size_t>(t->width) * t->height * 4;
}

void DeleteTexture(Texture* texture);

void TrimIdlePictures() {
    while (dev->idlePictureBytes > IDLE_PICTURE_BYTES) {
        auto oldest = dev->pictures.end();
        for (auto it = dev->pictures.begin(); it != dev->pictures.end(); ++it) {
            if (it->second->users == 0 &&
                (oldest == dev->pictures.end() || it->second->idleSince < oldest->second->idleSince))
                oldest = it;
        }
        if (oldest == dev->pictures.end()) return;
        dev->idlePictureBytes -= TextureBytes(oldest->second);
        DeleteTexture(oldest->second);
        dev->pictures.erase(oldest);
    }
}

// As the device goes: idle pictures with it; those still held are no longer
// shared and are deleted as their holders let them go.
void ForgetPictures() {
    for (auto& [key, texture] : dev->pictures) {
        if (texture->users == 0)
            DeleteTexture(texture);
        else
            texture->picture = false;
    }
    dev->pictures.clear();
    dev->idlePictureBytes = 0;
}

} // namespace

// Decoded even when nothing is drawn: a damaged picture fails alike.
Texture* CreateTextureFromImage(const u8* data, u32 size) {
    if (!(Live() || LogicOnly()) || !data) return nullptr;
    const ContentKey key = ContentKeyOf(data, size);
    if (auto it = dev->pictures.find(key); it != dev->pictures.end()) {
        Texture* t = it->second;
        if (t->users++ == 0) dev->idlePictureBytes -= TextureBytes(t);
        return t;
    }
    Texture* t = nullptr;
    if (dev->logicOnly) {
        // Nothing to upload: what the decode gave is all it needs, the same
        // for the same bytes in every device of the process.
        u32 width = 0, height = 0;
        if (!DecodedImageSize(key, data, size, &width, &height)) return nullptr;
        t = CreateTextureRgba(NextPowerOfTwo(width), NextPowerOfTwo(height), nullptr);
    } else {
        Image image;
        if (!DecodeImage(data, size, &image)) return nullptr;
        u32 w = NextPowerOfTwo(image.width), h = NextPowerOfTwo(image.height);
        if (w != image.width || h != image.height) {
            Image scaled;
            if (!ResizeImage(image, w, h, &scaled)) return nullptr;
            t = CreateTextureRgba(w, h, scaled.pixels.data());
        } else {
            t = CreateTextureRgba(w, h, image.pixels.data());
        }
    }
    if (!t) return nullptr;
    t->picture = true;
    t->users = 1;
    dev->pictures.emplace(key, t);
    return t;
}

Texture* CreateTextureFromFile(const char* path) {
    FileHandle* file = OpenFile(path, FILE_ACCESS_READ, FileDisposition::OpenExisting);
    if (!file) return nullptr;
    i64 size = FileSize(file);
    Texture* t = nullptr;
    if (size > 0 && size < (1 << 28)) {
        std::vector<u8> data(static_cast<size_t>(size));
        if (ReadFile(file, data.data(), static_cast<u32>(size)) == static_cast<u32>(size))
            t = CreateTextureFromImage(data.data(), static_cast<u32>(size));
    }
    CloseFile(file);
    return t;
}

Texture* CreateRenderTargetTexture(u32 width, u32 height) {
    if (!(Live() || LogicOnly()) || width == 0 || height == 0 || width > 8192 || height > 8192)
        return nullptr;
    Flush();
    auto* t = new Texture;
    if (dev->logicOnly) {
        t->width = width;
        t->height = height;
        t->surface = new Surface;
        t->surface->width = width;
        t->surface->height = height;
        t->surface->owned = false;
        dev->colorSurfaces.push_back(t->surface);
        return t;
    }
    t->id = NewTexture(GL_RGBA8, width, height, GL_RGBA, nullptr);
    // Drawn over with blending, a target keeps blended alpha; it is an
    // opaque surface, so it reads alpha 1 whatever was stored.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    t->width = width;
    t->height = height;
    t->surface = MakeColorSurface(t->id, width, height);
    t->surface->owned = false;
    t->surface->sig = t->surface->held = FreshSig();
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glDeleteFramebuffers(1, &t->surface->fbo);
        delete t->surface;
        glDeleteTextures(1, &t->id);
        delete t;
        glBindFramebuffer(GL_FRAMEBUFFER, dev->target->fbo);
        return nullptr;
    }
    // A new target holds whatever memory it was given, and a scene may show
    // one before it has drawn into it: it starts black, not as stale pixels.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Listed only once it is kept: the list is walked when a depth surface goes.
    dev->colorSurfaces.push_back(t->surface);
    glBindFramebuffer(GL_FRAMEBUFFER, dev->target->fbo);
    return t;
}

Texture* CreateCoverageTexture(u32 width, u32 height) {
    if (!(Live() || LogicOnly())) return nullptr;
    if (dev->logicOnly) {
        auto* t = new Texture;
        t->width = width;
        t->height = height;
        return t;
    }
    std::vector<u8> zero(static_cast<size_t>(width) * height, 0);
    auto* t = new Texture;
    t->id = NewTexture(GL_R8, width, height, GL_RED, zero.data());
    t->sig = FreshSig();
    const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    t->width = width;
    t->height = height;
    return t;
}

void UpdateCoverageTexture(Texture* texture, u32 x, u32 y, u32 width, u32 height, const u8* coverage) {
    if (!Live() || !texture || width == 0 || height == 0) return;
    Flush();
    // Draws recorded before it see the texture as it was.
    if (texture->usedIn == dev->record) SendRecord();
    texture->sig = FreshSig();
    glBindTexture(GL_TEXTURE_2D, texture->id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(x), static_cast<GLint>(y),
                    static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RED, GL_UNSIGNED_BYTE,
                    coverage);
    ++textureUploads;
}

namespace {

void DeleteTexture(Texture* texture) {
    bool live = Live();
    if (dev) {
        bool pending = false;
        for (u32 i = 0; i < dev->batchTextureCount; ++i)
            pending = pending || dev->batchTextures[i] == texture;
        if (pending || (texture->surface && dev->target == texture->surface)) Flush();
        // What the record drew with it or into it is sent while it exists.
        if (texture->usedIn == dev->record || (texture->surface && texture->surface->usedIn == dev->record))
            SendRecord();
        if (dev->state.texture == texture) dev->state.texture = nullptr;
        if (texture->surface) {
            if (dev->target == texture->surface) {
                dev->target = &dev->canvas;
                dev->state.viewport = {0, 0, CANVAS_WIDTH, CANVAS_HEIGHT};
            }
            std::erase(dev->colorSurfaces, texture->surface);
            if (live) glDeleteFramebuffers(1, &texture->surface->fbo);
        }
        if (live) glDeleteTextures(1, &texture->id);
    }
    delete texture->surface;
    delete texture;
}

} // namespace

void ReleaseTexture(Texture* texture) {
    if (!texture) return;
    if (!texture->picture) {
        DeleteTexture(texture);
        return;
    }
    if (texture->users == 0 || --texture->users > 0) return;
    texture->idleSince = ++dev->releases;
    dev->idlePictureBytes += TextureBytes(texture);
    TrimIdlePictures();
}

bool GetTextureSize(const Texture* texture, u32* width, u32* height) {
    if (!texture) return false;
    if (width) *width = texture->width;
    if (height) *height = texture->height;
    return true;
}

Surface* GetTextureSurface(Texture* texture) {
    return texture ? texture->surface : nullptr;
}

Surface* CreateDepthSurface(u32 width, u32 height) {
    if (!(Live() || LogicOnly()) || width == 0 || height == 0 || width > 8192 || height > 8192)
        return nullptr;
    auto* s = new Surface;
    s->depth = true;
    s->width = width;
    s->height = height;
    s->sig = s->held = FreshSig();
    if (dev->logicOnly) return s;
    glGenRenderbuffers(1, &s->id);
    glBindRenderbuffer(GL_RENDERBUFFER, s->id);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, static_cast<GLsizei>(width),
                          static_cast<GLsizei>(height));
    return s;
}

void ReleaseSurface(Surface* surface) {
    if (!surface || !surface->owned) return;
    if (dev && dev->depthTarget == surface) {
        Flush();
        dev->depthTarget = nullptr;
    }
    if (dev && surface->usedIn == dev->record) SendRecord();
    if (Live()) {
        if (surface->depth) {
            // A deleted renderbuffer stays attached to framebuffers that are not
            // bound, and its name may come back; detach it everywhere first.
            Flush();
            for (Surface* color : dev->colorSurfaces) {
                if (color->attachedDepth != surface->id) continue;
                glBindFramebuffer(GL_FRAMEBUFFER, color->fbo);
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
                color->attachedDepth = 0;
            }
            glDeleteRenderbuffers(1, &surface->id);
            glBindFramebuffer(GL_FRAMEBUFFER, dev->target->fbo);
        }
    }
    delete surface;
}

Surface* GetBackBuffer() {
    return dev ? &dev->canvas : nullptr;
}
Surface* GetBackBufferDepth() {
    return dev ? &dev->canvasDepth : nullptr;
}

VertexBuffer* CreateVertexBuffer(u32 bytes) {
    if (bytes == 0 || bytes > (1u << 24)) return nullptr;
    auto* b = new VertexBuffer;
    b->data.assign(bytes, 0);
    return b;
}

void ReleaseVertexBuffer(VertexBuffer* buffer) {
    delete buffer;
}

void* LockVertexBuffer(VertexBuffer* buffer, u32 offset, u32 bytes) {
    if (!buffer || offset > buffer->data.size() || bytes > buffer->data.size() - offset) return nullptr;
    return buffer->data.data() + offset;
}

void UnlockVertexBuffer(VertexBuffer*) {}

void SetRenderTarget(Surface* color) {
    if (!dev || !color || color->depth) return;
    Flush();
    dev->target = color;
    dev->state.viewport = {0, 0, color->width, color->height};
}

void SetDepthSurface(Surface* depth) {
    if (!dev || (depth && !depth->depth)) return;
    Flush();
    dev->depthTarget = depth;
}

void SetViewport(u32 x, u32 y, u32 width, u32 height) {
    if (!dev) return;
    Changed(dev->state.viewport, Viewport{x, y, width, height});
}

namespace {

// A clear over the whole of a surface leaves it holding what the clear
// alone says, whatever it held before: that is what lets a frame that
// starts with one come out as the frame before it did.
u64 ClearedSig(const Surface& s, const Viewport& vp, u32 width, u32 height, u64 value) {
    const bool whole = vp.x == 0 && vp.y == 0 && vp.width >= s.width && vp.height >= s.height &&
                       s.width <= width && s.height <= height;
    return MixWord(MixWord(whole ? 0xC1EA2ull : s.sig, value),
                   whole ? 0
                         : static_cast<u64>(vp.x) | static_cast<u64>(vp.y) << 16 |
                               static_cast<u64>(vp.width) << 32 | static_cast<u64>(vp.height) << 48);
}

} // namespace

void Clear(u32 flags, u32 argb, f32 depth) {
    if (!Live()) return;
    Flush();
    Command c;
    c.op = Op::Clear;
    c.target = dev->target;
    c.depthTarget = dev->depthTarget;
    c.state.viewport = dev->state.viewport;
    c.clearFlags = (flags & 1) | (dev->depthTarget ? flags & 2 : 0);
    c.clearColor = argb;
    c.clearDepth = depth;
    if (c.clearFlags == 0) return;
    const Viewport& vp = c.state.viewport;
    u32 depthBits;
    std::memcpy(&depthBits, &depth, 4);
    c.own =
        Finish(MixWord(MixWord(MixWord(0xC1EA2ull, c.clearFlags | static_cast<u64>(argb) << 8), depthBits),
                       static_cast<u64>(vp.x) | static_cast<u64>(vp.y) << 16 |
                           static_cast<u64>(vp.width) << 32 | static_cast<u64>(vp.height) << 48));
    if (c.clearFlags & 1) {
        Touch(c.target);
        c.target->sig = ClearedSig(*c.target, vp, c.target->width, c.target->height, argb);
    }
    if (c.clearFlags & 2) {
        u32 bits;
        std::memcpy(&bits, &depth, 4);
        Touch(c.depthTarget);
        c.depthTarget->sig = ClearedSig(*c.depthTarget, vp, c.target->width, c.target->height, bits);
    }
    dev->commands.push_back(std::move(c));
}

void SetDepthEnable(bool on) {
    if (dev) Changed(dev->state.depth, on);
}
void SetBlendEnable(bool on) {
    if (dev) Changed(dev->state.blend, on);
}
void SetAlphaTest(bool on, u8 reference) {
    if (!dev) return;
    Changed(dev->state.alphaTest, on);
    Changed(dev->state.alphaRef, reference);
}
void SetLinearFilter(bool on) {
    if (dev) Changed(dev->state.linear, on);
}
void SetFogEnable(bool on) {
    if (dev) Changed(dev->state.fog, on);
}
void SetFogRange(f32 start, f32 end) {
    if (!dev) return;
    Changed(dev->state.fogStart, start);
    Changed(dev->state.fogEnd, end);
}
void SetFogColor(u32 argb) {
    if (dev) Changed(dev->state.fogColor, argb);
}
void SetAmbient(u32 argb) {
    if (dev) Changed(dev->state.ambient, argb);
}
void SetCullMode(CullMode mode) {
    if (dev) Changed(dev->state.cull, mode);
}
void SetLight(const Light& light) {
    if (dev) Changed(dev->state.light, light);
}
void SetLightEnable(bool on) {
    if (dev) Changed(dev->state.lightEnable, on);
}
void SetLighting(bool on) {
    if (dev) Changed(dev->state.lighting, on);
}
void SetMaterial(const Material& material) {
    if (dev) Changed(dev->state.material, material);
}

void SetTransform(TransformKind kind, const Matrix& matrix) {
    if (!dev) return;
    switch (kind) {
    case TransformKind::World: // applied to the vertices as they are queued
        dev->state.world = matrix;
        break;
    case TransformKind::View:
        if (Changed(dev->state.view, matrix)) dev->planesKnown = false;
        break;
    case TransformKind::Projection:
        if (Changed(dev->state.projection, matrix)) dev->planesKnown = false;
        break;
    }
}

void SetTexture(u32 stage, Texture* texture) {
    if (!dev || stage != 0) return;
    // Batched draws keep their own texture (see BatchUnit).
    dev->state.texture = texture;
}

Texture* GetTexture(u32 stage) {
    return dev && stage == 0 ? dev->state.texture : nullptr;
}

void SetVertexFormat(u32 fvf) {
    if (dev) dev->state.fvf = fvf;
}

void BeginScene() {}
void EndScene() {
    Flush();
}

void DrawTriangleStrip(VertexBuffer* buffer, u32 stride, u32 firstVertex, u32 triangleCount) {
    if (!dev || !buffer || triangleCount == 0) return;
    u32 fvf = dev->state.fvf;
    u32 need = fvf == FVF_SCREEN ? 28u : 24u;
    if (stride < need || (fvf != FVF_SCREEN && fvf != FVF_WORLD)) return;
    u64 vertexCount = static_cast<u64>(triangleCount) + 2;
    u64 end = (static_cast<u64>(firstVertex) + vertexCount - 1) * stride + need;
    if (end > buffer->data.size()) return;
    if (dev->logicOnly) return;
    int mode = fvf == FVF_SCREEN ? MODE_SCREEN : MODE_WORLD;
    if (BatchSize() > 0 && (dev->batchMode != mode || dev->batchMesh)) Flush();
    dev->batchMode = mode;
    dev->batchMesh = false;
    const f32 unit = BatchUnit();

    GpuVertex strip[64];
    u32 count = static_cast<u32>(vertexCount < 64 ? vertexCount : 64);
    const u8* base = buffer->data.data() + static_cast<size_t>(firstVertex) * stride;
    const Matrix& w = dev->state.world;
    for (u32 i = 0; i < count; ++i) {
        const u8* p = base + static_cast<size_t>(i) * stride;
        GpuVertex& v = strip[i];
        f32 f[4];
        if (mode == MODE_SCREEN) {
            std::memcpy(f, p, 16);
            std::memcpy(&v.diffuse, p + 16, 4);
            std::memcpy(&v.u, p + 20, 4);
            std::memcpy(&v.v, p + 24, 4);
            std::memcpy(v.position, f, 16);
        } else {
            std::memcpy(f, p, 12);
            std::memcpy(&v.diffuse, p + 12, 4);
            std::memcpy(&v.u, p + 16, 4);
            std::memcpy(&v.v, p + 20, 4);
            Vec4 t = Vec3Transform({f[0], f[1], f[2]}, w);
            // The world matrices of quads are affine; w stays 1.
            v.position[0] = t.x;
            v.position[1] = t.y;
            v.position[2] = t.z;
            v.position[3] = 1.0f;
        }
        v.normal[0] = v.normal[1] = v.normal[2] = 0.0f;
        v.unit = unit;
    }
    for (u32 i = 0; i + 2 < count; ++i) {
        // Odd triangles of a strip swap their first two vertices to keep the winding.
        if (i & 1) {
            dev->vertices.push_back(strip[i + 1]);
            dev->vertices.push_back(strip[i]);
        } else {
            dev->vertices.push_back(strip[i]);
            dev->vertices.push_back(strip[i + 1]);
        }
        dev->vertices.push_back(strip[i + 2]);
    }
}

void DrawSpriteTriangles(Texture* texture, const GpuVertex* vertices, u32 count) {
    if (!Live() || count == 0) return;
    Flush();
    Command c;
    c.op = Op::Triangles;
    c.mode = MODE_SCREEN;
    c.target = dev->target;
    c.depthTarget = dev->depthTarget;
    c.state = dev->state;
    DeviceState& s = c.state;
    s.depth = false;
    s.blend = true;
    s.alphaTest = true;
    s.alphaRef = 1;
    s.cull = CullMode::None;
    s.fog = false;
    s.lighting = false;
    s.texture = texture;
    s.linear = false;
    c.first = static_cast<u32>(dev->vertices.size());
    c.count = count;
    dev->vertices.insert(dev->vertices.end(), vertices, vertices + count);
    dev->batchStart = dev->vertices.size();
    RecordDraw(std::move(c));
}

namespace {

void BoundMesh(const Mesh& mesh, MeshGpu* gpu) {
    if (mesh.vertices.empty()) return;
    Vec3 lo = mesh.vertices[0].position, hi = lo;
    for (const MeshVertex& v : mesh.vertices) {
        lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y), std::min(lo.z, v.position.z)};
        hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y), std::max(hi.z, v.position.z)};
    }
    gpu->centre = {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
    f32 r2 = 0;
    for (const MeshVertex& v : mesh.vertices) {
        f32 dx = v.position.x - gpu->centre.x, dy = v.position.y - gpu->centre.y,
            dz = v.position.z - gpu->centre.z;
        r2 = std::max(r2, dx * dx + dy * dy + dz * dz);
    }
    gpu->radius = std::sqrt(r2) * 1.001f + 1e-4f;
}

// Whole meshes outside the view are not sent at all: the wrapping world
// map asks for thousands per frame, most of them off screen.
bool OutsideView(const MeshGpu& gpu, const Matrix& world) {
    const DeviceState& s = dev->state;
    Vec4 c = Vec3Transform(gpu.centre, world);
    f32 scale = 0;
    for (int i = 0; i < 3; ++i)
        scale = std::max(scale, std::sqrt(world.m[i][0] * world.m[i][0] + world.m[i][1] * world.m[i][1] +
                                          world.m[i][2] * world.m[i][2]));
    f32 radius = gpu.radius * scale;
    if (!dev->planesKnown) {
        ViewVolumePlanes(MatrixMultiply(s.view, s.projection), dev->planes);
        dev->planesKnown = true;
    }
    for (const Vec4& plane : dev->planes) {
        f32 distance = plane.x * c.x + plane.y * c.y + plane.z * c.z + plane.w;
        if (distance < -radius) return true;
    }
    return false;
}

} // namespace

// A subset's faces into the batch, moved by the world matrix: positions by
// the matrix, normals by its inverse transpose keeping the length that
// gives them (n' = n (W^-1)^T for a row vector), as the shader does for a
// mesh drawn from its own buffers. Faces the culling would drop are left
// out here, where it is cheap: a face wholly in front of the eye whose
// corners run clockwise on screen.
void AppendMeshTriangles(const Mesh& mesh, const MeshSubset& range, const Matrix& w) {
    const f32 unit = BatchUnit();
    Matrix inverse;
    MatrixInverse(w, &inverse);
    const auto& n = inverse.m;
    const bool cull = dev->state.cull == CullMode::CounterClockwise;
    const Matrix c = MatrixMultiply(MatrixMultiply(w, dev->state.view), dev->state.projection);
    size_t at = dev->vertices.size();
    dev->vertices.resize(at + range.indexCount);
    GpuVertex* out = dev->vertices.data() + at;
    const u16* index = mesh.indices.data() + range.firstIndex;
    const size_t vertexCount = mesh.vertices.size();
    u32 written = 0;
    for (u32 t = 0; t + 2 < range.indexCount; t += 3) {
        const u16* face = index + t;
        if (face[0] >= vertexCount || face[1] >= vertexCount || face[2] >= vertexCount) continue;
        if (cull) {
            f32 sx[3], sy[3];
            bool inFront = true;
            for (int k = 0; k < 3 && inFront; ++k) {
                const Vec3& p = mesh.vertices[face[k]].position;
                f32 cw = p.x * c.m[0][3] + p.y * c.m[1][3] + p.z * c.m[2][3] + c.m[3][3];
                if (!(cw > 0)) {
                    inFront = false;
                    break;
                }
                sx[k] = (p.x * c.m[0][0] + p.y * c.m[1][0] + p.z * c.m[2][0] + c.m[3][0]) / cw;
                sy[k] = (p.x * c.m[0][1] + p.y * c.m[1][1] + p.z * c.m[2][1] + c.m[3][1]) / cw;
            }
            // Screen y grows downward: clockwise there has a positive area here.
            if (inFront && (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]) > 0)
                continue;
        }
        for (int k = 0; k < 3; ++k) {
            const MeshVertex& m = mesh.vertices[face[k]];
            GpuVertex& v = out[written++];
            const Vec3& p = m.position;
            v.position[0] = p.x * w.m[0][0] + p.y * w.m[1][0] + p.z * w.m[2][0] + w.m[3][0];
            v.position[1] = p.x * w.m[0][1] + p.y * w.m[1][1] + p.z * w.m[2][1] + w.m[3][1];
            v.position[2] = p.x * w.m[0][2] + p.y * w.m[1][2] + p.z * w.m[2][2] + w.m[3][2];
            v.position[3] = 1.0f;
            const Vec3& q = m.normal;
            v.normal[0] = n[0][0] * q.x + n[0][1] * q.y + n[0][2] * q.z;
            v.normal[1] = n[1][0] * q.x + n[1][1] * q.y + n[1][2] * q.z;
            v.normal[2] = n[2][0] * q.x + n[2][1] * q.y + n[2][2] * q.z;
            v.diffuse = 0xFFFFFFFF;
            v.u = m.u;
            v.v = m.v;
            v.unit = unit;
        }
    }
    dev->vertices.resize(at + written);
}

u32 GpuDrawCalls() {
    return GpuCounters().drawCalls;
}

const char* GpuRendererName() {
    return rendererName.c_str();
}

GpuCounts GpuCounters() {
    // The recorded frame's draws count as sent; a present that finds it
    // changes nothing takes them back.
    if (Live()) Flush();
    if (!dev) return {drawCalls, verticesDrawn, textureUploads, framesShown, partFrames};
    return {drawCalls + dev->recordedDraws, verticesDrawn + dev->recordedVertices, textureUploads,
            framesShown, partFrames};
}

void DrawMeshSubset(Mesh* mesh, u32 subset) {
    if (!Live() || !mesh || subset >= mesh->subsets.size()) return;
    const MeshSubset& range = mesh->subsets[subset];
    if (range.indexCount == 0) return;
    if (mesh->gpu && OutsideView(*mesh->gpu, dev->state.world)) return;
    if (range.indexCount <= BATCHED_MESH_INDICES &&
        range.firstIndex + range.indexCount <= mesh->indices.size()) {
        if (!mesh->gpu) {
            mesh->gpu = new MeshGpu;
            BoundMesh(*mesh, mesh->gpu);
            if (OutsideView(*mesh->gpu, dev->state.world)) return;
        }
        if (BatchSize() > 0 && (dev->batchMode != MODE_WORLD || !dev->batchMesh)) Flush();
        dev->batchMode = MODE_WORLD;
        dev->batchMesh = true;
        AppendMeshTriangles(*mesh, range, dev->state.world);
        return;
    }
    Flush();
    if (!mesh->gpu) mesh->gpu = new MeshGpu;
    if (!mesh->gpu->vao) {
        BoundMesh(*mesh, mesh->gpu);
        std::vector<GpuVertex> vertices(mesh->vertices.size());
        for (size_t i = 0; i < vertices.size(); ++i) {
            const MeshVertex& m = mesh->vertices[i];
            GpuVertex& v = vertices[i];
            v.position[0] = m.position.x;
            v.position[1] = m.position.y;
            v.position[2] = m.position.z;
            v.position[3] = 1.0f;
            v.normal[0] = m.normal.x;
            v.normal[1] = m.normal.y;
            v.normal[2] = m.normal.z;
            v.diffuse = 0xFFFFFFFF;
            v.u = m.u;
            v.v = m.v;
        }
        glGenVertexArrays(1, &mesh->gpu->vao);
        glGenBuffers(1, &mesh->gpu->vbo);
        glGenBuffers(1, &mesh->gpu->ibo);
        mesh->gpu->sig = FreshSig();
        glBindVertexArray(mesh->gpu->vao);
        glBindBuffer(GL_ARRAY_BUFFER, mesh->gpu->vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(GpuVertex)),
                     vertices.data(), GL_STATIC_DRAW);
        SetupVertexLayout();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh->gpu->ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(u16)),
                     mesh->indices.data(), GL_STATIC_DRAW);
    }
    Command c;
    c.op = Op::Mesh;
    c.mode = MODE_WORLD;
    c.meshDraw = true;
    c.target = dev->target;
    c.depthTarget = dev->depthTarget;
    c.state = dev->state;
    c.mesh = mesh->gpu;
    c.first = range.firstIndex;
    c.count = range.indexCount;
    RecordDraw(std::move(c));
}

void ReleaseMeshGpu(MeshGpu* gpu) {
    if (!gpu) return;
    if (dev && gpu->usedIn == dev->record) SendRecord();
    if (Live()) {
        glDeleteBuffers(1, &gpu->vbo);
        glDeleteBuffers(1, &gpu->ibo);
        glDeleteVertexArrays(1, &gpu->vao);
    }
    delete gpu;
}

// Defined at the end of this file, where the window-system headers cannot
// clash with the names above.
void WindowFramebufferSize(SDL_Window* window, int* width, int* height);
bool CopyToWindow(SDL_Window* window, int x, int y, int width, int height);

bool Present() {
    if (LogicOnly()) return true;
    if (!Live()) return false;
    Flush();
    // The frame is sent only if it leaves some surface holding other than
    // it holds: the same frame as the last, drawn on a canvas it clears
    // first, leaves each as it was.
    const bool redraw = dev->redrawNext;
    bool changes = redraw;
    for (const Surface* s : dev->touched)
        changes = changes || s->sig != s->held;
    if (changes)
        SendRecord();
    else
        DropRecord();
    dev->redrawNext = false;
    int w = 0, h = 0;
    WindowFramebufferSize(dev->window, &w, &h);
    const u64 canvas = dev->canvas.held;
    const bool keep = dev->keepPresented && (!dev->presentedFbo || dev->keptSig != canvas);
    const bool show =
        redraw || dev->showAgain || canvas != dev->shownSig || w != dev->shownWidth || h != dev->shownHeight;
    if (!keep && !show) return true;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, dev->canvas.fbo);
    // Shown by copying to the window only what changed since it last
    // showed the canvas, the rest of it showing that already.
    bool copied = false;
    if (show && w > 0 && h > 0) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glViewport(0, 0, w, h);
        // Fit 640 x 480 into the window with its aspect kept.
        i64 fitW = w, fitH = static_cast<i64>(w) * CANVAS_HEIGHT / CANVAS_WIDTH;
        if (fitH > h) {
            fitH = h;
            fitW = static_cast<i64>(h) * CANVAS_WIDTH / CANVAS_HEIGHT;
        }
        GLint x0 = static_cast<GLint>((w - fitW) / 2), y0 = static_cast<GLint>((h - fitH) / 2);
        const GLint x1 = x0 + static_cast<GLint>(fitW), y1 = y0 + static_cast<GLint>(fitH);
        const GLenum filter = (fitW % CANVAS_WIDTH) == 0 ? GL_NEAREST : GL_LINEAR;
        // A few pixels of a cursor or a clock changed: scaling and sending
        // the whole canvas to a full screen cost many times their drawing.
        // The blit is the same over the part (a scissor only keeps what it
        // writes elsewhere), with a pixel more on each side for the filter.
        const Box& u = dev->unshown;
        if (!redraw && !dev->showAgain && !dev->noCopyToWindow && w == dev->shownWidth &&
            h == dev->shownHeight && !u.Whole()) {
            copied = true;
            if (!u.Empty()) {
                auto across = [&](i64 at, bool up) {
                    const i64 scaled = at * fitW;
                    return std::clamp<i64>(x0 + (up ? (scaled + CANVAS_WIDTH - 1) / CANVAS_WIDTH
                                                    : (scaled >= 0 ? scaled / CANVAS_WIDTH : -1)),
                                           x0, x1);
                };
                auto down = [&](i64 row, bool up) {
                    const i64 scaled = row * fitH;
                    return std::clamp<i64>(y1 - (up ? (scaled + CANVAS_HEIGHT - 1) / CANVAS_HEIGHT
                                                    : (scaled >= 0 ? scaled / CANVAS_HEIGHT : -1)),
                                           y0, y1);
                };
                const GLint left = static_cast<GLint>(across(u.x0 - 1, false));
                const GLint right = static_cast<GLint>(across(u.x1 + 1, true));
                const GLint bottom = static_cast<GLint>(down(u.y1 + 1, true));
                const GLint top = static_cast<GLint>(down(u.y0 - 1, false));
                glEnable(GL_SCISSOR_TEST);
                glScissor(left, bottom, right - left, top - bottom);
                glBlitFramebuffer(0, 0, CANVAS_WIDTH, CANVAS_HEIGHT, x0, y1, x1, y0, GL_COLOR_BUFFER_BIT,
                                  filter);
                glDisable(GL_SCISSOR_TEST);
                copied = CopyToWindow(dev->window, left, bottom, right - left, top - bottom);
                dev->noCopyToWindow = !copied;
            }
        }
        if (!copied) {
            // Only the bars beside or above the canvas are cleared: the blit
            // covers the rest, and a whole-window clear was a second pass over
            // every pixel of a full screen.
            const GLint bars[4][4] = {{0, 0, x0, h}, {x1, 0, w - x1, h}, {0, 0, w, y0}, {0, y1, w, h - y1}};
            glClearColor(0, 0, 0, 1);
            glEnable(GL_SCISSOR_TEST);
            for (const auto& bar : bars) {
                if (bar[2] <= 0 || bar[3] <= 0) continue;
                glScissor(bar[0], bar[1], bar[2], bar[3]);
                glClear(GL_COLOR_BUFFER_BIT);
            }
            glDisable(GL_SCISSOR_TEST);
            // The canvas holds its top row first; the window's first row is its bottom.
            glBlitFramebuffer(0, 0, CANVAS_WIDTH, CANVAS_HEIGHT, x0, y1, x1, y0, GL_COLOR_BUFFER_BIT, filter);
        }
    }
    if (keep) {
        if (!dev->presentedFbo) {
            dev->presentedTexture = NewTexture(GL_RGBA8, CANVAS_WIDTH, CANVAS_HEIGHT, GL_RGBA, nullptr);
            glGenFramebuffers(1, &dev->presentedFbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dev->presentedFbo);
            glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                   dev->presentedTexture, 0);
        }
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dev->presentedFbo);
        glBlitFramebuffer(0, 0, CANVAS_WIDTH, CANVAS_HEIGHT, 0, 0, CANVAS_WIDTH, CANVAS_HEIGHT,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        dev->keptSig = canvas;
    }
    if (show) {
        if (!copied) SDL_GL_SwapWindow(dev->window);
        dev->unshown = {CANVAS_WIDTH, CANVAS_HEIGHT, 0, 0};
        ++framesShown;
        dev->shownSig = canvas;
        dev->shownWidth = w;
        dev->shownHeight = h;
        dev->showAgain = false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, dev->target->fbo);
    return true;
}

void ShowFrameAgain() {
    if (dev) dev->showAgain = true;
}

void RedrawNextFrame() {
    if (dev) dev->redrawNext = true;
}

void KeepPresentedFrame(bool on) {
    if (dev) dev->keepPresented = on;
}

bool ReadPresentedFrame(std::vector<u8>* rgba) {
    if (!Live() || !rgba || !dev->presentedFbo) return false;
    rgba->assign(static_cast<size_t>(CANVAS_WIDTH) * CANVAS_HEIGHT * 4, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, dev->presentedFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, CANVAS_WIDTH, CANVAS_HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, rgba->data());
    for (size_t i = 3; i < rgba->size(); i += 4)
        (*rgba)[i] = 255;
    glBindFramebuffer(GL_FRAMEBUFFER, dev->target->fbo);
    return true;
}

std::vector<const char*> HashedStateWords() {
    std::vector<const char*> names;
    for (const StateWord& word : STATE_WORDS)
        names.push_back(word.name);
    return names;
}

bool ReadFrame(std::vector<u8>* rgba) {
    if (!Live() || !rgba) return false;
    SendRecord();
    rgba->assign(static_cast<size_t>(CANVAS_WIDTH) * CANVAS_HEIGHT * 4, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, dev->canvas.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, CANVAS_WIDTH, CANVAS_HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, rgba->data());
    for (size_t i = 3; i < rgba->size(); i += 4)
        (*rgba)[i] = 255;
    glBindFramebuffer(GL_FRAMEBUFFER, dev->target->fbo);
    return true;
}

} // namespace platform

#include <SDL2/SDL_syswm.h>

namespace platform {

// The size of the window's own framebuffer. Under X11 the server's window is
// what GLX draws into, and SDL's idea of it can run ahead of the server: a
// full-screen request with no window manager to carry it out leaves the
// window at its old size while SDL already reports the desktop's. The
// server is asked directly then; elsewhere SDL's drawable size holds.
void WindowFramebufferSize(SDL_Window* window, int* width, int* height) {
    SDL_GL_GetDrawableSize(window, width, height);
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    using GetGeometryFn =
        int (*)(Display*, ::Window, ::Window*, int*, int*, unsigned*, unsigned*, unsigned*, unsigned*);
    // SDL has libX11 loaded already on this path; the handle is kept for the process.
    static void* x11 = SDL_LoadObject("libX11.so.6");
    static auto getGeometry =
        x11 ? reinterpret_cast<GetGeometryFn>(SDL_LoadFunction(x11, "XGetGeometry")) : nullptr;
    if (!getGeometry) return;
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (getGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &w, &h, &border, &depth) &&
        w > 0 && h > 0) {
        *width = static_cast<int>(w);
        *height = static_cast<int>(h);
    }
#endif
}

// Copies a rectangle of the window's back buffer (from its bottom left) to
// what the window shows, leaving the rest as it is, where the window system
// can (GLX_MESA_copy_sub_buffer); false where it cannot.
bool CopyToWindow(SDL_Window* window, int x, int y, int width, int height) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    using ExtensionsFn = const char* (*)(Display*, int);
    using CurrentDrawableFn = unsigned long (*)();
    using CopySubBufferFn = void (*)(Display*, unsigned long, int, int, int, int);
    static int known = -1;
    static CopySubBufferFn copy = nullptr;
    static CurrentDrawableFn current = nullptr;
    if (known < 0) {
        auto extensions = reinterpret_cast<ExtensionsFn>(SDL_GL_GetProcAddress("glXQueryExtensionsString"));
        copy = reinterpret_cast<CopySubBufferFn>(SDL_GL_GetProcAddress("glXCopySubBufferMESA"));
        current = reinterpret_cast<CurrentDrawableFn>(SDL_GL_GetProcAddress("glXGetCurrentDrawable"));
        const char* list = extensions ? extensions(info.info.x11.display, 0) : nullptr;
        known = list && copy && current && std::strstr(list, "GLX_MESA_copy_sub_buffer") ? 1 : 0;
    }
    if (!known) return false;
    const unsigned long drawable = current();
    if (!drawable) return false;
    copy(info.info.x11.display, drawable, x, y, width, height);
    return true;
#else
    (void)window, (void)x, (void)y, (void)width, (void)height;
    return false;
#endif
}

} // namespace platform
