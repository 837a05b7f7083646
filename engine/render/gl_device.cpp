/*
 * Turns a frame description into OpenGL calls, on desktop GL or GL ES 3. Create loads the GL
 * functions and Init builds the programs, shared buffers, shadow map and ImGui, so both come
 * before any drawing. DrawFrame then renders the shadow map, draws each camera into the window or
 * a smaller scene target, and scales that target up. Meshes and textures are uploaded on first use
 * and cached by id. Uniform writes go through U, which looks names up in the program held in
 * current_, so current_ must match the bound program. The overlay is drawn after DrawFrame, whose
 * frame size it reuses.
 */
#include "engine/render/gl_device.hpp"

#include <imgui.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <glm/gtc/type_ptr.hpp>

#include "engine/platform/content.hpp"
#include "engine/platform/device_info.hpp"
#include "engine/platform/paths.hpp"
#include "engine/render/gl.hpp"
#include "third_party/imgui_backends/imgui_impl_opengl3.h"

namespace eng::render {

namespace {

// ---- shaders -----------------------------------------------------------------------------

// Linear blend skinning for the vertex stages. Joint matrices are affine, so three rows each:
// 64 joints take 192 vectors, inside the 256 every ES 3 vertex stage has. SKINNED is set per
// program: software GL runs both sides of a uniform branch, so every unskinned vertex of the
// scene would pay for the blend.
const char* kSkinFn = R"(
#if SKINNED
layout(location = 8) in vec4 aJoints;
layout(location = 9) in vec4 aWeights;
uniform vec4 uJoints[192];
#endif
// Rows of the vertex's blended joint matrix; the identity for unskinned vertices.
void SkinRows(out vec4 r0, out vec4 r1, out vec4 r2) {
  r0 = vec4(1.0, 0.0, 0.0, 0.0);
  r1 = vec4(0.0, 1.0, 0.0, 0.0);
  r2 = vec4(0.0, 0.0, 1.0, 0.0);
#if SKINNED
  if (dot(aWeights, vec4(1.0)) <= 0.0) return;
  ivec4 j = ivec4(aJoints) * 3;
  r0 = aWeights.x * uJoints[j.x] + aWeights.y * uJoints[j.y] + aWeights.z * uJoints[j.z] +
       aWeights.w * uJoints[j.w];
  r1 = aWeights.x * uJoints[j.x + 1] + aWeights.y * uJoints[j.y + 1] +
       aWeights.z * uJoints[j.z + 1] + aWeights.w * uJoints[j.w + 1];
  r2 = aWeights.x * uJoints[j.x + 2] + aWeights.y * uJoints[j.y + 2] +
       aWeights.z * uJoints[j.z + 2] + aWeights.w * uJoints[j.w + 2];
#endif
}
vec3 SkinPoint(vec4 r0, vec4 r1, vec4 r2, vec3 p) {
  vec4 h = vec4(p, 1.0);
  return vec3(dot(r0, h), dot(r1, h), dot(r2, h));
}
)";

// Attributes 4 to 7 are the four columns of the instance's model matrix and advance once per
// instance. Skinning happens in mesh space, before that matrix. The location numbers must stay in
// step with the attribute set-up in Upload and DrawBatches.
const char* kLitVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 4) in vec4 aM0;
layout(location = 5) in vec4 aM1;
layout(location = 6) in vec4 aM2;
layout(location = 7) in vec4 aM3;
uniform mat4 uViewProj;
uniform mat4 uShadowVP;
out vec3 vPos;
out vec3 vNormal;
out vec2 vUV;
out vec4 vShadow;
void main() {
  mat4 m = mat4(aM0, aM1, aM2, aM3);
  vec4 r0, r1, r2;
  SkinRows(r0, r1, r2);
  vec4 wp = m * vec4(SkinPoint(r0, r1, r2, aPos), 1.0);
  vPos = wp.xyz;
  vNormal = mat3(m) * vec3(dot(r0.xyz, aNormal), dot(r1.xyz, aNormal), dot(r2.xyz, aNormal));
  vUV = aUV;
  vShadow = uShadowVP * wp;
  gl_Position = uViewProj * wp;
}
)";

// FogFactor returns the share of the surface colour that survives: 1 is no fog, 0 is fog alone. In
// linear mode with start 10 and end 50, a point 30 away gives (50 - 30) / (50 - 10) = 0.5. Compile
// puts this text before the lit and quad fragment shaders, which is why they use uEye and
// uFogColor without declaring them.
const char* kFogFn = R"(
uniform vec3 uEye;
uniform vec4 uFog;  // mode (0 none, 1 linear, 2 exp, 3 exp2), density, start, end
uniform vec3 uFogColor;
float FogFactor(vec3 p) {
  if (uFog.x < 0.5) return 1.0;
  float d = length(uEye - p);
  if (uFog.x < 1.5) return clamp((uFog.w - d) / (uFog.w - uFog.z), 0.0, 1.0);
  float e = uFog.y * d;
  if (uFog.x < 2.5) return exp(-e);
  return exp(-e * e);
}
)";

// Light arrays have LIGHTS + 1 elements because an array of size zero is illegal GLSL. Only light
// 0, and only if directional, is shadowed, and full shadow still leaves a quarter of it. Point and
// spot lights fade as the square of the remaining range: at half the range x is 0.5 and att 0.25.
// A spot with edge 0.8 rises smoothly to full strength at 0.8 + 0.06 + 0.005 = 0.865. Fog is mixed
// in last, so it covers emission too.
const char* kLitFs = R"(
in vec3 vPos;
in vec3 vNormal;
in vec2 vUV;
in vec4 vShadow;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform int uLit;
uniform int uTextured;
uniform sampler2D uTex;
uniform int uBumped;
uniform sampler2D uBump;
uniform float uTiling;  // metres per repeat, mapped by world position; 0: the mesh's UVs
uniform vec3 uAmbient;
// LIGHTS and SHADOWS are set per program: a loop of known length costs far less per pixel.
uniform vec4 uLightPos[LIGHTS + 1];    // xyz: direction towards the light, or position; w: 0 dir, 1 point, 2 spot
uniform vec4 uLightColor[LIGHTS + 1];  // rgb, w: range
uniform vec4 uLightSpot[LIGHTS + 1];   // xyz: spot direction, w: cos of the half angle
out vec4 oColor;
#if SHADOWS
uniform highp sampler2DShadow uShadowMap;
float Shadow() {
  vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  // One filtered tap (the sampler compares the four texels round it): on software GL each
  // further tap costs as much again over every lit pixel of the frame.
  return texture(uShadowMap, vec3(p.xy, p.z - 0.0015));
}
#endif
// Level boxes are scaled freely: projecting the picture on the face's main axis keeps the
// bricks one size on every wall, and pictures stay upright on vertical faces.
vec2 SurfaceUV(vec3 n) {
  if (uTiling <= 0.0) return vec2(vUV.x, 1.0 - vUV.y);
  vec3 a = abs(n);
  vec2 w = a.x > a.y && a.x > a.z ? vec2(vPos.z, -vPos.y)
         : a.y > a.z              ? vPos.xz
                                  : vec2(vPos.x, -vPos.y);
  return w / uTiling;
}
// The tangent frame from screen derivatives, so meshes need no tangents: the surface
// gradients of u and v, signed so mirrored or left-handed faces bend the right way.
vec3 Bumped(vec3 n, vec2 uv) {
  vec3 dp1 = dFdx(vPos), dp2 = dFdy(vPos);
  vec2 du1 = dFdx(uv), du2 = dFdy(uv);
  vec3 p2 = cross(dp2, n), p1 = cross(n, dp1);
  vec3 t = p2 * du1.x + p1 * du2.x;
  vec3 b = p2 * du1.y + p1 * du2.y;
  float m = max(dot(t, t), dot(b, b));
  if (m < 1e-24) return n;
  float k = inversesqrt(m) * (dot(dp1, p2) < 0.0 ? -1.0 : 1.0);
  vec3 s = texture(uBump, uv).xyz * 2.0 - 1.0;
  return normalize(t * (k * s.x) + b * (k * s.y) + n * s.z);
}
void main() {
  vec3 n = normalize(vNormal);
  vec2 uv = SurfaceUV(n);
  vec4 base = uColor;
  if (uTextured == 1) base *= texture(uTex, uv);
  vec3 c = base.rgb;
  if (uLit == 1) {
    if (uBumped == 1) n = Bumped(n, uv);
    vec3 v = normalize(uEye - vPos);
    vec3 light = uAmbient;
    for (int i = 0; i < LIGHTS; ++i) {
      vec3 L;
      float att = 1.0;
      if (uLightPos[i].w < 0.5) {
        L = uLightPos[i].xyz;
#if SHADOWS
        if (i == 0) att = mix(0.25, 1.0, Shadow());
#endif
      } else {
        vec3 d = uLightPos[i].xyz - vPos;
        float dist = length(d);
        L = d / max(dist, 1e-4);
        float x = clamp(1.0 - dist / uLightColor[i].w, 0.0, 1.0);
        att = x * x;
        if (uLightPos[i].w > 1.5) {
          float edge = uLightSpot[i].w;
          att *= smoothstep(edge, edge + (1.0 - edge) * 0.3 + 0.005, dot(-L, uLightSpot[i].xyz));
        }
      }
      float ndl = max(dot(n, L), 0.0);
      float spec = ndl > 0.0 ? pow(max(dot(n, normalize(L + v)), 0.0), 32.0) * 0.3 : 0.0;
      light += uLightColor[i].rgb * (ndl + spec) * att;
    }
    c *= light;
  }
  c += uEmission;
  c = mix(uFogColor, c, FogFactor(vPos));
  oColor = vec4(c, base.a);
}
)";

// Quad vertices arrive in world space, so no model matrix is applied and the position feeds the
// fog distance directly. Locations 0, 2 and 3 match the quad vertex array set up in Init.
const char* kQuadVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
uniform mat4 uViewProj;
out vec3 vPos;
out vec2 vUV;
out vec4 vColor;
void main() {
  vPos = aPos;
  vUV = aUV;
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Additive quads fade towards black in fog, because mixing in the fog colour would add that colour
// to the scene a second time. Other quads fade towards the fog colour as solid surfaces do.
const char* kQuadFs = R"(
in vec3 vPos;
in vec2 vUV;
in vec4 vColor;
uniform vec4 uColor;
uniform int uTextured;
uniform int uAdditive;
uniform sampler2D uTex;
out vec4 oColor;
void main() {
  vec4 c = uColor * vColor;
  if (uTextured == 1) c *= texture(uTex, vec2(vUV.x, 1.0 - vUV.y));
  float f = FogFactor(vPos);
  if (uAdditive == 1) c.rgb *= f; else c.rgb = mix(uFogColor, c.rgb, f);
  oColor = c;
}
)";

// The full-screen triangle of the sky. Its view ray is worked out per vertex, scaled to a unit
// step along the camera's forward axis: so scaled it is linear across the screen and
// interpolates exactly, which spares every pixel two matrix products.
const char* kSkyVs = R"(
uniform mat4 uInvViewProj;
out vec3 vRay;
vec3 Unproject(vec2 ndc, float z) {
  vec4 p = uInvViewProj * vec4(ndc, z, 1.0);
  return p.xyz / p.w;
}
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vec3 forward = normalize(Unproject(vec2(0.0), 1.0) - Unproject(vec2(0.0), -1.0));
  vec3 ray = Unproject(p, 1.0) - Unproject(p, -1.0);
  vRay = ray / dot(ray, forward);
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The ray is normalised per pixel, since its interpolated length varies, and y is then the sine of
// the elevation. Exponents below 1 make the colour leave the horizon quickly: at y = 0.1 the sky
// is already about 25% uTop, and at y = -0.1 about 40% uBottom.
const char* kSkyFs = R"(
in vec3 vRay;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uBottom;
out vec4 oColor;
void main() {
  float y = normalize(vRay).y;
  vec3 c = y > 0.0 ? mix(uHorizon, uTop, pow(y, 0.6)) : mix(uHorizon, uBottom, pow(-y, 0.4));
  oColor = vec4(c, 1.0);
}
)";

// Vertex numbers 0, 1 and 2 give the corners (-1,-1), (3,-1) and (-1,3), one triangle that covers
// the whole screen. No vertex buffer is read, but a vertex array must still be bound for the draw.
const char* kScreenVs = R"(
out vec2 vNdc;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Scales the scene, drawn at a lower resolution, up onto the screen.
const char* kPresentFs = R"(
in vec2 vNdc;
uniform sampler2D uScene;
out vec4 oColor;
void main() { oColor = vec4(texture(uScene, vNdc * 0.5 + 0.5).rgb, 1.0); }
)";

// Uses the same attribute slots and the same skinning as the lit vertex shader, so one vertex
// array per mesh serves both passes and shadows follow the animated pose.
const char* kDepthVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 4) in vec4 aM0;
layout(location = 5) in vec4 aM1;
layout(location = 6) in vec4 aM2;
layout(location = 7) in vec4 aM3;
uniform mat4 uViewProj;
void main() {
  vec4 r0, r1, r2;
  SkinRows(r0, r1, r2);
  gl_Position = uViewProj * (mat4(aM0, aM1, aM2, aM3) * vec4(SkinPoint(r0, r1, r2, aPos), 1.0));
}
)";

// The body is empty because the shadow framebuffer has no colour buffer; depth is written by the
// fixed pipeline.
const char* kDepthFs = R"(
void main() {}
)";

// Interleaved layout of a mesh's vertex buffer. Upload passes the offsets of these fields to GL,
// so a change here must be matched by its attribute calls.
struct Vertex {
  vec3 p, n;
  vec2 uv;
};

}  // namespace

// ---- set-up ------------------------------------------------------------------------------

namespace {

// Asks for the extensions one at a time, because a core profile rejects the single long extension
// string. Whole names are compared, so a name that merely begins with the wanted one does not
// match.
bool HasExtension(const char* name) {
  GLint n = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &n);
  for (GLint i = 0; i < n; ++i) {
    const GLubyte* e = glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
    if (e && std::string(reinterpret_cast<const char*>(e)) == name) return true;
  }
  return false;
}

// Dedicated video memory in MB where the driver tells it: NVIDIA's GL extension, or Mesa's
// renderer query (GLX only); 0 otherwise, as on an EGL context.
int VideoMemoryMB(void* (*getProc)(const char*)) {
  if (HasExtension("GL_NVX_gpu_memory_info")) {
    constexpr GLenum kDedicatedVidmemNvx = 0x9047;  // in KB
    GLint kb = 0;
    glGetIntegerv(kDedicatedVidmemNvx, &kb);
    // The error check rejects a driver that lists the extension but refuses the query. The value
    // comes in KB: 8388608 becomes 8192.
    if (glGetError() == GL_NO_ERROR && kb > 0) return kb / 1024;
  }
  // Under EGL this look-up can hand back a do-nothing dispatch stub whose return value is
  // junk, so only a number the query actually wrote counts.
  using QueryRenderer = int (*)(int attribute, unsigned* value);
  auto query = reinterpret_cast<QueryRenderer>(getProc("glXQueryCurrentRendererIntegerMESA"));
  constexpr int kRendererVideoMemoryMesa = 0x8187;  // in MB
  unsigned mb = 0;
  // mb starts at 0, so a stub that writes nothing fails the last test and falls through to 0. The
  // cap at 2^30 keeps the cast to int from turning negative.
  if (query && query(kRendererVideoMemoryMesa, &mb) && mb > 0)
    return static_cast<int>(std::min<unsigned>(mb, 1u << 30));
  return 0;
}

}  // namespace

// The GL functions are loaded first because everything after them calls GL. A null result comes
// with the reason in error. When Init fails, the partly built device is destroyed here, so the
// destructor has to cope with objects that were never made.
std::unique_ptr<GlDevice> GlDevice::Create(void* (*getProc)(const char*), bool es,
                                           std::string& error) {
  std::string missing;
  if (!gl::Load(getProc, missing)) {
    error = "the GL context lacks " + missing;
    return nullptr;
  }
  std::unique_ptr<GlDevice> d(new GlDevice());
  if (!d->Init(es, error)) return nullptr;
  d->videoMemoryMB = VideoMemoryMB(getProc);
  // Publishes the driver's facts for the rest of the program; the destructor withdraws them.
  SetGraphicsInfo({d->renderer, d->vendor, d->version, es, d->maxTextureSize, d->videoMemoryMB});
  return d;
}

// Caches each uniform's location under program number and name, such as "7:uColor", because a
// location is valid for one program only. A name the program lacks gives -1, which is cached too.
// GL ignores writes to -1, so callers can set uShadowMap even in a variant built without shadows.
int GlDevice::U(const char* name) {
  std::string key = std::to_string(current_) + ":" + name;
  auto it = uniforms_.find(key);
  if (it != uniforms_.end()) return it->second;
  int loc = glGetUniformLocation(current_, name);
  uniforms_[key] = loc;
  return loc;
}

// Builds both stages and links them, returning the program, or 0 with the driver's log in error.
// The shared fog and skinning text is chosen by comparing pointers, not contents, so callers must
// pass the shader constants themselves; a copy of the text would compile without its helper
// functions.
unsigned GlDevice::Compile(const char* vs, const char* fs, std::string& error,
                           const std::string& defines) {
  auto stage = [&](GLenum type, const char* body, bool withFog) -> unsigned {
    const bool skins = type == GL_VERTEX_SHADER && (body == kLitVs || body == kDepthVs);
    // The order matters: #version must come first, and the defines must precede the #if lines that
    // test them in the skinning text and the body.
    std::string src = glsl_ + defines + (withFog ? kFogFn : "") + (skins ? kSkinFn : "") + body;
    unsigned s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    int ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char log[2048] = {0};
      glGetShaderInfoLog(s, sizeof log, nullptr, log);
      error = std::string("shader compile failed: ") + log;
      glDeleteShader(s);
      return 0;
    }
    return s;
  };
  bool fog = fs == kLitFs || fs == kQuadFs;
  unsigned v = stage(GL_VERTEX_SHADER, vs, false);
  unsigned f = v ? stage(GL_FRAGMENT_SHADER, fs, fog) : 0;
  // If the vertex stage failed, the fragment stage was never tried and error still holds the first
  // log. If only the fragment stage failed, the vertex shader is still ours to delete.
  if (!f) {
    if (v) glDeleteShader(v);
    return 0;
  }
  unsigned prog = glCreateProgram();
  glAttachShader(prog, v);
  glAttachShader(prog, f);
  glLinkProgram(prog);
  // Deleting an attached shader only marks it; GL frees it along with the program, so nothing has
  // to track the two stages after this.
  glDeleteShader(v);
  glDeleteShader(f);
  int ok = 0;
  glGetProgramiv(prog, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {0};
    glGetProgramInfoLog(prog, sizeof log, nullptr, log);
    error = std::string("shader link failed: ") + log;
    glDeleteProgram(prog);
    return 0;
  }
  return prog;
}

// A program that fails to build, or a UI backend that fails to start, makes the whole set-up fail.
// A missing shadow map only turns shadows off, and a missing font only changes the look of the
// text.
bool GlDevice::Init(bool es, std::string& error) {
  es_ = es;
  // GL ES has no default float precision in fragment shaders, so it must be declared; desktop GL
  // does not need it.
  glsl_ = es ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
             : "#version 330 core\n";
  auto str = [](GLenum e) {
    const GLubyte* s = glGetString(e);
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("unknown");
  };
  renderer = str(GL_RENDERER);
  vendor = str(GL_VENDOR);
  version = str(GL_VERSION);
  GLint maxTexture = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
  maxTextureSize = std::max(0, maxTexture);
  // The chain stops at the first failure, so error describes that one. The eight-light programs
  // without shadows, unskinned and skinned, are built up front because DrawCamera falls back on
  // them when a wanted variant will not build.
  if (!(lit_ = LitProgram({8, false, false}, error)) || !LitProgram({8, false, true}, error) ||
      !(quad_ = Compile(kQuadVs, kQuadFs, error)) || !(sky_ = Compile(kSkyVs, kSkyFs, error)) ||
      !(depth_ = Compile(kDepthVs, kDepthFs, error, "#define SKINNED 0\n")) ||
      !(depthSkinned_ = Compile(kDepthVs, kDepthFs, error, "#define SKINNED 1\n")) ||
      !(present_ = Compile(kScreenVs, kPresentFs, error)))
    return false;

  // One buffer carries the instance matrices of every mesh. It has to exist before the first
  // Upload, which binds it.
  glGenBuffers(1, &instanceVbo_);
  // This vertex array stays without attributes; it serves the draws that make their vertices from
  // gl_VertexID.
  glGenVertexArrays(1, &skyVao_);
  glGenVertexArrays(1, &quadVao_);
  glGenBuffers(1, &quadVbo_);
  // The vertex array remembers the buffer bound at each pointer call, so the quad buffer must be
  // bound first. Afterwards a frame only refills the buffer and binds this array.
  glBindVertexArray(quadVao_);
  glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                        reinterpret_cast<void*>(offsetof(QuadVertex, position)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                        reinterpret_cast<void*>(offsetof(QuadVertex, uv)));
  glEnableVertexAttribArray(3);
  // Normalised bytes: a colour byte of 255 reaches the shader as 1.0.
  glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(QuadVertex),
                        reinterpret_cast<void*>(offsetof(QuadVertex, rgba)));
  glBindVertexArray(0);

  // Shadow map.
  glGenTextures(1, &shadowTex_);
  glBindTexture(GL_TEXTURE_2D, shadowTex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize_, shadowSize_, 0,
               GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Compare mode is what lets the shader read this through a sampler2DShadow. A texel counts as
  // lit when the tested depth is less than or equal to the stored one, and the linear filter
  // blends the four results into a soft edge.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
  // With only a depth attachment, drawing and reading of colour are both switched off; desktop GL
  // can otherwise report the framebuffer as incomplete.
  GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    spdlog::warn("render: no shadow map on this GL ({}); shadows are off", renderer);
    glDeleteFramebuffers(1, &shadowFbo_);
    // Zero is the flag for no shadows that DrawFrame, DrawCamera and Prepare test. The depth
    // texture stays, so binding it to unit 1 remains valid.
    shadowFbo_ = 0;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);

  // The UI: ImGui's draw lists and font atlas, drawn by its GL backend.
  IMGUI_CHECKVERSION();
  imgui_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(imgui_);
  ImGuiIO& io = ImGui::GetIO();
  // Null names keep ImGui from writing its settings and log files to the working directory.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  namespace fs = std::filesystem;
  // Candidates are tried in order, the game's own content before the system's copy, and the first
  // one that loads wins.
  std::vector<std::string> fonts;
  if (auto p = ResolveContentPath(TextureContentRoot(), "ui/fonts/DejaVuSans.ttf"))
    fonts.push_back(p->string());
  fonts.push_back("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ImFontConfig cfg;
  cfg.OversampleH = 2;
  cfg.OversampleV = 2;
  // Inclusive first and last pairs closed by a 0: U+0020 to U+00FF, U+2010 to U+2027, and the
  // single character U+20AC. The array is static because ImGui keeps the pointer and reads it when
  // the atlas is built, not during the call below.
  static const ImWchar ranges[] = {0x0020, 0x00FF, 0x2010, 0x2027, 0x20AC, 0x20AC, 0};
  for (const auto& f : fonts) {
    const auto bytes = ReadContent(f);
    // The size is passed on as an int, so a larger file is skipped along with missing and empty
    // ones, and the next candidate gets its turn.
    if (!bytes || bytes->empty() || bytes->size() > size_t(INT_MAX)) continue;
    // The atlas frees the font's bytes with ImGui's allocator.
    void* data = IM_ALLOC(bytes->size());
    std::memcpy(data, bytes->data(), bytes->size());
    font_ = io.Fonts->AddFontFromMemoryTTF(data, int(bytes->size()), 48.0f, &cfg, ranges);
    if (font_) break;
  }
  if (!font_) {
    spdlog::error(
        "render: the UI font ui/fonts/DejaVuSans.ttf is missing; using ImGui's built-in font");
    font_ = io.Fonts->AddFontDefault();
  }
  imguiBackend_ = ImGui_ImplOpenGL3_Init(es ? "#version 300 es" : "#version 330 core");
  if (!imguiBackend_) return error = "the UI renderer could not start", false;
  // Its program and font atlas now, with the window, rather than in the first frame.
  ImGui_ImplOpenGL3_CreateDeviceObjects();
  return true;
}

// The GL context must still be current here. The UI backend is shut down before its ImGui context
// is destroyed, because it keeps its state in that context and needs it to release its own GL
// objects.
GlDevice::~GlDevice() {
  ClearGraphicsInfo();
  if (fences_ && glDeleteSync) fences_->Clear();
  if (imgui_) {
    ImGui::SetCurrentContext(imgui_);
    if (imguiBackend_) ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext(imgui_);
  }
  // These are loaded function pointers; without them there is nothing to call.
  if (!glDeleteBuffers) return;
  for (auto& [id, m] : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
    if (m.skinVbo) glDeleteBuffers(1, &m.skinVbo);
  }
  for (auto& [id, t] : textures_) glDeleteTextures(1, &t);
  glDeleteBuffers(1, &instanceVbo_);
  glDeleteBuffers(1, &quadVbo_);
  glDeleteVertexArrays(1, &quadVao_);
  glDeleteVertexArrays(1, &skyVao_);
  // This map holds every lit program, lit_ among them, so lit_ gets no delete of its own.
  for (auto& [k, p] : litPrograms_) glDeleteProgram(p);
  glDeleteProgram(quad_);
  glDeleteProgram(sky_);
  glDeleteProgram(depth_);
  glDeleteProgram(depthSkinned_);
  glDeleteProgram(present_);
  if (sceneFbo_) glDeleteFramebuffers(1, &sceneFbo_);
  if (sceneColor_) glDeleteTextures(1, &sceneColor_);
  if (sceneDepth_) glDeleteRenderbuffers(1, &sceneDepth_);
  if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
  glDeleteTextures(1, &shadowTex_);
  if (warmTexture_) glDeleteTextures(1, &warmTexture_);
}

// Returns the lit program for a combination of light count, shadows and skinning, building it on
// first request. {2, true, false} yields LIGHTS 2, SHADOWS 1 and SKINNED 0. A failure returns 0
// and is not remembered, so the next request compiles again.
unsigned GlDevice::LitProgram(const LitVariant& v, std::string& error) {
  if (auto it = litPrograms_.find(v); it != litPrograms_.end()) return it->second;
  std::string defines = "#define LIGHTS ";
  defines += std::to_string(v.lights);
  defines += "\n#define SHADOWS ";
  defines += v.shadows ? "1" : "0";
  defines += "\n#define SKINNED ";
  defines += v.skinned ? "1" : "0";
  defines += "\n";
  unsigned p = Compile(kLitVs, kLitFs, error, defines);
  if (p) litPrograms_[v] = p;
  return p;
}

// ---- resources ---------------------------------------------------------------------------

GlDevice::GpuMesh& GlDevice::Upload(const Mesh& m) {
  // The id alone decides: once a mesh is uploaded, later changes to its arrays under the same id
  // do not reach the GPU.
  auto it = meshes_.find(m.id);
  if (it != meshes_.end()) return it->second;
  GpuMesh g;
  std::vector<Vertex> verts(m.positions.size());
  for (size_t i = 0; i < verts.size(); ++i) {
    verts[i].p = m.positions[i];
    // Normal and UV arrays may be shorter than the positions or empty. The gaps get an upward
    // normal and a zero UV, so every vertex has defined data.
    verts[i].n = i < m.normals.size() ? m.normals[i] : vec3(0, 1, 0);
    verts[i].uv = i < m.uvs.size() ? m.uvs[i] : vec2(0);
  }
  glGenVertexArrays(1, &g.vao);
  glGenBuffers(1, &g.vbo);
  glGenBuffers(1, &g.ibo);
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, verts.size() * sizeof(Vertex), verts.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<void*>(offsetof(Vertex, n)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<void*>(offsetof(Vertex, uv)));
  // Joints and weights must each have one entry per vertex. Otherwise no skin buffer is made, and
  // DrawBatches draws the mesh unskinned even when a pose is supplied.
  if (m.skin && m.joints.size() == m.positions.size() && m.weights.size() == m.positions.size()) {
    std::vector<vec4> skin;
    skin.reserve(m.positions.size() * 2);
    for (size_t i = 0; i < m.positions.size(); ++i) {
      // Joints and weights alternate in one buffer, hence the stride of two vec4, 32 bytes, with
      // the weights 16 bytes in.
      skin.push_back(m.joints[i]);
      skin.push_back(m.weights[i]);
    }
    glGenBuffers(1, &g.skinVbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.skinVbo);
    glBufferData(GL_ARRAY_BUFFER, skin.size() * sizeof(vec4), skin.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(8);
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, 2 * sizeof(vec4), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(9);
    glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, 2 * sizeof(vec4),
                          reinterpret_cast<void*>(sizeof(vec4)));
  }
  // The index buffer binding is stored in the vertex array, so this must happen while g.vao is
  // bound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, m.indices.size() * sizeof(uint32_t), m.indices.data(),
               GL_STATIC_DRAW);
  // The instance matrix takes four slots, one per column, stepping once per instance. DrawBatches
  // sets their pointers before each draw.
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  for (int k = 0; k < 4; ++k) {
    glEnableVertexAttribArray(4 + k);
    glVertexAttribDivisor(4 + k, 1);
  }
  glBindVertexArray(0);
  g.indexCount = static_cast<int>(m.indices.size());
  return meshes_.emplace(m.id, g).first->second;
}

// Returns the GL texture for a picture, uploading it on first use; a null picture gives 0, GL's
// name for no texture. An upload leaves the new texture bound to whichever unit is active, so
// callers select their unit before calling.
unsigned GlDevice::Texture(const TexturePtr& t) {
  if (!t) return 0;
  auto it = textures_.find(t->id);
  if (it != textures_.end()) return it->second;
  unsigned tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               t->rgba.data());
  // Placeholders and pictures up to 8 wide keep hard texel edges; linear filtering would blur so
  // few texels into a smear.
  bool tiny = t->placeholder || t->width <= 8;
  glGenerateMipmap(GL_TEXTURE_2D);
  // Adds up the whole mip chain at four bytes per texel. A 4 by 2 picture counts 8 + 2 + 1 = 11
  // texels, 44 bytes. Clamping each side to 1 lets a long thin picture run down to 1 by 1, where
  // the loop ends.
  for (int w = std::max(1, t->width), h = std::max(1, t->height);;
       w = std::max(1, w / 2), h = std::max(1, h / 2)) {
    textureBytes += size_t(w) * size_t(h) * 4;
    if (w == 1 && h == 1) break;
  }
  ++texturesUploaded;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  tiny ? GL_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, tiny ? GL_NEAREST : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  textures_[t->id] = tex;
  return tex;
}

// Carries the GL texture name inside a pointer-sized value rather than pointing at anything, so it
// must never be dereferenced.
void* GlDevice::TextureId(const TexturePtr& t) {
  return reinterpret_cast<void*>(static_cast<intptr_t>(Texture(t)));
}

// Frames at full resolution go straight to the window and need no target. Otherwise the target is
// made once, and its storage is replaced only when the size changes. A rebuild leaves the scene
// framebuffer bound, so callers bind the one they want afterwards.
void GlDevice::EnsureTargets(int w, int h, bool scaled) {
  if (!scaled || (sceneFbo_ && sceneW_ == w && sceneH_ == h)) return;
  if (!sceneFbo_) {
    glGenFramebuffers(1, &sceneFbo_);
    glGenTextures(1, &sceneColor_);
    glGenRenderbuffers(1, &sceneDepth_);
  }
  // A texture, not a renderbuffer: drawing it scaled is far cheaper than a scaling blit.
  glBindTexture(GL_TEXTURE_2D, sceneColor_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor_, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                            sceneDepth_);
  sceneW_ = w;
  sceneH_ = h;
}

// ---- drawing -----------------------------------------------------------------------------

void GlDevice::DrawBatches(const std::vector<InstanceBatch>& batches, RenderStats& stats,
                           const Programs& programs) {
  // Each batch becomes one instanced draw. Uniforms belong to a program, so setUp runs again
  // whenever the batch switches programs. It does not run if the wanted program is already
  // current, so the caller must either have set that program up or have cleared current_ first.
  for (const InstanceBatch& b : batches) {
    if (b.models.empty()) continue;
    GpuMesh& g = Upload(*b.mesh);
    // Skinning needs both a pose from the batch and a skin buffer on the mesh; if either is
    // missing the mesh is drawn in its stored shape.
    const bool skinned = !b.jointRows.empty() && g.skinVbo;
    const unsigned want = skinned ? programs.skinned : programs.plain;
    if (want && current_ != want) {
      glUseProgram(current_ = want);
      if (programs.setUp) programs.setUp();
    }
    // Must follow the program switch, since material values are written into the current program.
    // The shadow pass leaves litBound_ false and so skips materials.
    if (litBound_) SetMaterial(*b.material, true);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // Respecifying the buffer for every batch lets the driver hand out fresh storage while earlier
    // draws may still be reading the old contents.
    glBufferData(GL_ARRAY_BUFFER, b.models.size() * sizeof(glm::mat4), b.models.data(),
                 GL_STREAM_DRAW);
    glBindVertexArray(g.vao);
    // The four columns of a matrix lie 16 bytes apart, at 0, 16, 32 and 48, with 64 bytes from one
    // instance to the next.
    for (int k = 0; k < 4; ++k)
      glVertexAttribPointer(4 + k, 4, GL_FLOAT, GL_FALSE, sizeof(glm::mat4),
                            reinterpret_cast<void*>(sizeof(vec4) * k));
    if (skinned) {
      // Three rows per joint: a 20-joint pose sends 60 vectors. All instances in the batch share
      // this one pose.
      glUniform4fv(U("uJoints"), static_cast<GLsizei>(b.jointRows.size()),
                   glm::value_ptr(b.jointRows[0]));
    }
    glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(b.models.size()));
    stats.drawCalls++;
    stats.instances += static_cast<int>(b.models.size());
    // Ten instances of a 36-index mesh count as 10 * 36 / 3 = 120 triangles.
    stats.triangles += static_cast<int>(b.models.size()) * g.indexCount / 3;
  }
  glBindVertexArray(0);
}

// Writes a material into the current program, which must be a lit one when litProgram is true and
// the quad program otherwise. The base colour is multiplied by the tint channel by channel, alpha
// included.
void GlDevice::SetMaterial(const Material& m, bool litProgram) {
  Color tint = m.GetColor("_TintColor");
  Color c(m.color.r * tint.r, m.color.g * tint.g, m.color.b * tint.b, m.color.a * tint.a);
  glUniform4f(U("uColor"), c.r, c.g, c.b, c.a);
  TexturePtr tex = m.mainTexture();
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, Texture(tex));
  // Without a picture the shader skips the texture read and shows the plain colour; sampling unit
  // 0 with nothing bound would give black.
  glUniform1i(U("uTextured"), tex ? 1 : 0);
  if (litProgram) {
    TexturePtr bump = bumps_ ? m.bumpTexture() : nullptr;
    if (bump) {
      // The unit is chosen before Texture runs, as an upload binds there too. Going back to unit 0
      // keeps later colour texture binds from landing on the bump unit.
      glActiveTexture(GL_TEXTURE2);
      glBindTexture(GL_TEXTURE_2D, Texture(bump));
      glActiveTexture(GL_TEXTURE0);
    }
    // A placeholder leaves the surface flat, because its texels would otherwise be read as surface
    // directions.
    glUniform1i(U("uBumped"), bump && !bump->placeholder ? 1 : 0);
    glUniform1f(U("uTiling"), m.tiling);
    glUniform3f(U("uEmission"), m.emission.r, m.emission.g, m.emission.b);
    // The other shader kinds skip lighting and show colour, texture, emission and fog only.
    glUniform1i(U("uLit"), m.shader == Shader::Lit || m.shader == Shader::Transparent ? 1 : 0);
  } else {
    glUniform1i(U("uAdditive"), m.shader == Shader::Additive ? 1 : 0);
  }
}

// Renders depth as seen from the light. It changes the framebuffer, viewport and several states,
// which DrawFrame and DrawCamera set again afterwards.
void GlDevice::DrawShadowMap(const FrameView& f, RenderStats& stats) {
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glViewport(0, 0, shadowSize_, shadowSize_);
  // The scissor and the depth mask both limit glClear. Either one left over from earlier drawing
  // would leave old depths in the map.
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  // Both sides of a surface cast a shadow, so thin or open meshes leave no holes.
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes the stored depths slightly away from the light, so that lit surfaces do not shadow
  // themselves. It adds to the small bias in the shader's Shadow function.
  glPolygonOffset(2.0f, 4.0f);
  litBound_ = false;
  // Forces the first batch to bind its program and upload this frame's light matrix, even if the
  // same program was the last one used.
  current_ = 0;
  DrawBatches(f.shadowCasters, stats, {depth_, depthSkinned_, [&] {
                                         glUniformMatrix4fv(U("uViewProj"), 1, GL_FALSE,
                                                            glm::value_ptr(f.shadowViewProjection));
                                       }});
  glDisable(GL_POLYGON_OFFSET_FILL);
}

// Draws one camera in a fixed order: clear or sky, opaque batches, decals, blended batches,
// remaining quads. The later groups test against the depth of the opaque ones, so the order cannot
// be changed freely. w and h are the size of the target, which may be smaller than the frame.
void GlDevice::DrawCamera(const FrameView& f, const CameraView& v, int w, int h,
                          RenderStats& stats) {
  // The camera's rectangle is in frame pixels from the top left, while GL counts from the bottom
  // left. For a 1280 by 720 frame drawn at 640 by 360, the rectangle (640, 0, 640, 360) gives vx
  // 320, vw 320, vh 180 and vy 360 - 0 - 180 = 180, the upper right quarter.
  float sx = static_cast<float>(w) / f.width, sy = static_cast<float>(h) / f.height;
  int vx = static_cast<int>(std::lround(v.pixelRect.x * sx));
  int vw = std::max(1, static_cast<int>(std::lround(v.pixelRect.z * sx)));
  int vh = std::max(1, static_cast<int>(std::lround(v.pixelRect.w * sy)));
  int vy = h - static_cast<int>(std::lround(v.pixelRect.y * sy)) - vh;
  glViewport(vx, vy, vw, vh);
  glScissor(vx, vy, vw, vh);
  // glClear ignores the viewport but obeys the scissor, which keeps one camera from wiping
  // another's part of the screen. It also obeys the depth and colour masks, so they are opened
  // before the switch below.
  glEnable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glm::mat4 vp = v.projection * v.view;
  switch (v.clear) {
    case CameraClearFlags::SolidColor:
      glClearColor(v.background.r, v.background.g, v.background.b, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    case CameraClearFlags::Skybox:
      // Only depth is cleared, because the sky covers every pixel of the rectangle. With the depth
      // test off the sky writes no depth either, so all later geometry passes in front of it.
      glClear(GL_DEPTH_BUFFER_BIT);
      glDisable(GL_DEPTH_TEST);
      glDisable(GL_BLEND);
      glUseProgram(current_ = sky_);
      glUniformMatrix4fv(U("uInvViewProj"), 1, GL_FALSE, glm::value_ptr(glm::inverse(vp)));
      glUniform3f(U("uTop"), f.skyTop.r, f.skyTop.g, f.skyTop.b);
      glUniform3f(U("uHorizon"), f.skyHorizon.r, f.skyHorizon.g, f.skyHorizon.b);
      glUniform3f(U("uBottom"), f.skyBottom.r, f.skyBottom.g, f.skyBottom.b);
      glBindVertexArray(skyVao_);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      stats.drawCalls++;
      break;
    case CameraClearFlags::Depth:
      glClear(GL_DEPTH_BUFFER_BIT);
      break;
    case CameraClearFlags::Nothing:
      break;
  }

  // Lit objects. The game's space is left-handed, so front faces wind clockwise on screen.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);
  glDisable(GL_BLEND);
  // The variant fixes the loop length in the shader, and n is how many of the frame's lights are
  // packed below.
  const LitVariant plain = LitVariantFor(f, false, shadowFbo_ != 0);
  int n = plain.lights;
  std::string why;
  unsigned lit = LitProgram(plain, why);
  unsigned litSkinned = lit ? LitProgram(LitVariantFor(f, true, shadowFbo_ != 0), why) : 0;
  // Falls back to the eight-light programs from Init if either variant fails. With n at 0 no light
  // data is uploaded.
  if (!lit || !litSkinned) {
    spdlog::error("render: {}", why);
    lit = lit_;
    litSkinned = LitProgram({8, false, true}, why);
    n = 0;
  }
  // Zero means no fog to the shader, whatever mode the frame carries.
  float fogMode = f.fog ? static_cast<float>(f.fogMode) : 0.0f;
  vec4 pos[8], col[8], spot[8];
  for (int i = 0; i < n; ++i) {
    const LightData& l = f.lights[i];
    float kind = l.type == LightType::Directional ? 0.0f : l.type == LightType::Point ? 1.0f : 2.0f;
    // The shader wants the direction towards the light, so a directional light's own direction is
    // negated. The fourth component tells it the kind: 0 directional, 1 point, 2 spot.
    pos[i] = l.type == LightType::Directional ? vec4(-l.direction, 0) : vec4(l.position, kind);
    col[i] = vec4(l.color, l.range);
    spot[i] = vec4(l.direction, l.cosHalfAngle);
  }
  // The camera's uniforms, for whichever of the two programs (unskinned, skinned) is bound.
  const Programs litPrograms{
      lit, litSkinned, [&] {
        glUniformMatrix4fv(U("uViewProj"), 1, GL_FALSE, glm::value_ptr(vp));
        glUniform3f(U("uEye"), v.position.x, v.position.y, v.position.z);
        glUniform3f(U("uAmbient"), f.ambient.r, f.ambient.g, f.ambient.b);
        glUniform4f(U("uFog"), fogMode, f.fogDensity, f.fogStart, f.fogEnd);
        glUniform3f(U("uFogColor"), f.fogColor.r, f.fogColor.g, f.fogColor.b);
        if (n > 0) {
          glUniform4fv(U("uLightPos"), n, glm::value_ptr(pos[0]));
          glUniform4fv(U("uLightColor"), n, glm::value_ptr(col[0]));
          glUniform4fv(U("uLightSpot"), n, glm::value_ptr(spot[0]));
        }
        glUniformMatrix4fv(U("uShadowVP"), 1, GL_FALSE, glm::value_ptr(f.shadowViewProjection));
        // Units are fixed across the device: 0 colour, 1 shadow map, 2 bump. Samplers start out
        // all on unit 0, and GL refuses a draw in which a shadow sampler and an ordinary one share
        // a unit.
        glUniform1i(U("uTex"), 0);
        glUniform1i(U("uShadowMap"), 1);
        glUniform1i(U("uBump"), 2);
      }};
  // current_ is set before setUp because U reads it. As the unskinned program is now ready,
  // DrawBatches calls setUp again only when it switches programs.
  glUseProgram(current_ = lit);
  litPrograms.setUp();
  litBound_ = true;
  // The Low preset's phones get flat surfaces: a second texture read per pixel is its cost.
  bumps_ = f.quality.pixelLights > 2;
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowTex_);
  DrawBatches(v.opaque, stats, litPrograms);

  // Quads: decals first (on the surfaces just drawn), then blended objects, then the rest.
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // See-through surfaces are still hidden by nearer opaque ones, but they write no depth, so they
  // cannot cut holes in one another.
  glDepthMask(GL_FALSE);
  size_t firstQuad = 0;
  std::vector<QuadVertex> all;
  // All quad groups go into one buffer in their listed order, so a single upload serves both
  // passes of drawQuads.
  for (const auto& q : v.quads) all.insert(all.end(), q.vertices.begin(), q.vertices.end());
  // Draws the groups whose decal flag matches. The offset moves on for skipped groups too: with
  // groups of 6, 12 and 6 vertices, the third starts at 18 even when the second is left out.
  auto drawQuads = [&](bool decals) {
    glUseProgram(current_ = quad_);
    litBound_ = false;
    glUniformMatrix4fv(U("uViewProj"), 1, GL_FALSE, glm::value_ptr(vp));
    glUniform3f(U("uEye"), v.position.x, v.position.y, v.position.z);
    glUniform4f(U("uFog"), fogMode, f.fogDensity, f.fogStart, f.fogEnd);
    glUniform3f(U("uFogColor"), f.fogColor.r, f.fogColor.g, f.fogColor.b);
    glUniform1i(U("uTex"), 0);
    glBindVertexArray(quadVao_);
    size_t offset = 0;
    for (const auto& q : v.quads) {
      size_t count = q.vertices.size();
      if (q.decal == decals) {
        SetMaterial(*q.material, false);
        // Additive groups add their colour times alpha. The others mix by alpha, with separate
        // factors for the alpha channel so an opaque target stays opaque: alpha 0.5 over 1 gives
        // 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.75.
        if (q.material->shader == Shader::Additive)
          glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        else
          glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // A negative offset pulls decals towards the camera, so they win the depth test against
        // the surface they lie on instead of flickering with it.
        if (decals) {
          glEnable(GL_POLYGON_OFFSET_FILL);
          glPolygonOffset(-1.0f, -2.0f);
        }
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(offset), static_cast<GLsizei>(count));
        glDisable(GL_POLYGON_OFFSET_FILL);
        stats.drawCalls++;
      }
      offset += count;
    }
    glBindVertexArray(0);
  };
  if (!all.empty()) {
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    glBufferData(GL_ARRAY_BUFFER, all.size() * sizeof(QuadVertex), all.data(), GL_STREAM_DRAW);
    drawQuads(true);
  }
  (void)firstQuad;
  if (!v.blended.empty()) {
    // The decal pass may have bound the quad program and cleared litBound_, so the lit program and
    // its camera values are put back first.
    glUseProgram(current_ = lit);
    litPrograms.setUp();
    litBound_ = true;
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_CULL_FACE);
    // Batches are drawn one at a time in the order given, because the blend function can differ
    // from one to the next.
    for (const InstanceBatch& b : v.blended) {
      if (b.material->shader == Shader::Additive)
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      else
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      DrawBatches({b}, stats, litPrograms);
    }
    glDisable(GL_CULL_FACE);
  }
  if (!all.empty()) drawQuads(false);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

// Renders a whole frame into the window's framebuffer. The size is kept because EndOverlay and
// ReadPixels use it later, so they belong after at least one call of this.
void GlDevice::DrawFrame(const FrameView& f, RenderStats& stats) {
  width_ = f.width;
  height_ = f.height;
  // The scale is held between 0.25 and 1, and from 0.999 up the frame is drawn directly. At 0.5 a
  // 1920 by 1080 frame is drawn at 960 by 540; the lower limit of 1 keeps a tiny window from
  // getting an empty target.
  float scale = std::clamp(f.quality.resolutionScale, 0.25f, 1.0f);
  bool scaled = scale < 0.999f;
  int w = scaled ? std::max(1, static_cast<int>(std::lround(f.width * scale))) : f.width;
  int h = scaled ? std::max(1, static_cast<int>(std::lround(f.height * scale))) : f.height;
  if (f.shadows && shadowFbo_) DrawShadowMap(f, stats);
  EnsureTargets(w, h, scaled);
  // Going from 1 to 0 leaves unit 0 active for the draws that follow.
  for (int unit : {1, 0}) {  // the scene picture is no texture while it is drawn into
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, scaled ? sceneFbo_ : 0);
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, w, h);
  // Cameras clear only their own rectangles. The whole target is wiped here when there are none,
  // and for the scaled target, where uncovered areas would otherwise show an old picture.
  if (f.cameras.empty() || scaled) {
    glClearColor(0, 0, 0, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  for (const CameraView& v : f.cameras) DrawCamera(f, v, w, h, stats);
  glDisable(GL_SCISSOR_TEST);
  if (scaled) {
    // The window must be bound before the scene texture is sampled, as GL leaves reading a texture
    // that is being drawn into undefined. The overlay comes later and so keeps full resolution.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, f.width, f.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(current_ = present_);
    glUniform1i(U("uScene"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sceneColor_);
    glBindVertexArray(skyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    stats.drawCalls++;
  }
}

// Does slow first-use work ahead of play: uploads meshes and pictures, compiles the lit variants
// the frame may need, and draws once with each program. Its draws are not counted in any
// statistics.
void GlDevice::Prepare(const FrameView& f, const std::vector<InstanceBatch>& meshes) {
  for (const InstanceBatch& b : meshes) {
    Upload(*b.mesh);
    if (!b.material) continue;
    Texture(b.material->mainTexture());
    // The same threshold as bumps_ in DrawCamera, so bump pictures are loaded only when they will
    // be sampled.
    if (f.quality.pixelLights > 2) Texture(b.material->bumpTexture());
  }
  std::string why;
  std::vector<unsigned> lit;
  for (const LitVariant& v : LitVariantsToPrepare(f, shadowFbo_ != 0)) {
    if (unsigned p = LitProgram(v, why))
      lit.push_back(p);
    else
      spdlog::error("render: {}", why);
  }
  // Software GL builds a program's machine code on its first draw, once per set of states
  // and targets: one draw of each program in each state it meets does that here. Their
  // vertices all land on one point, so nothing shows.
  float scale = std::clamp(f.quality.resolutionScale, 0.25f, 1.0f);
  // Clamp, threshold and rounding repeat those of DrawFrame, so the target warmed here is the one
  // the frames will use.
  bool scaled = scale < 0.999f;
  EnsureTargets(std::max(1, static_cast<int>(std::lround(f.width * scale))),
                std::max(1, static_cast<int>(std::lround(f.height * scale))), scaled);
  // Made once and kept until the device is destroyed. It has mipmaps and the same filters as an
  // ordinary large picture, so the warm-up draws sample in the same way.
  if (!warmTexture_) {
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &warmTexture_);
    glBindTexture(GL_TEXTURE_2D, warmTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  }
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D, warmTexture_);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, warmTexture_);
  glBindVertexArray(skyVao_);
  glEnable(GL_SCISSOR_TEST);
  // The sky and present programs place their vertices from gl_VertexID and would cover the screen,
  // so the scissor holds them to one corner pixel.
  glScissor(0, 0, 1, 1);
  // Binds programs without updating current_, which is why current_ is reset at the end.
  auto draw = [&](unsigned program) {
    glUseProgram(program);
    glDrawArrays(GL_TRIANGLES, 0, 3);
  };
  if (f.quality.shadows && shadowFbo_) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, 1, 1);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    draw(depth_);
    draw(depthSkinned_);
    glDisable(GL_POLYGON_OFFSET_FILL);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, scaled ? sceneFbo_ : 0);
  glViewport(0, 0, 1, 1);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowTex_);
  glActiveTexture(GL_TEXTURE0);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  draw(sky_);
  // From here the depth, cull, blend and offset states step through the combinations DrawCamera
  // uses. A state changed there has to be changed here as well, or its first real draw pays the
  // cost again.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
  for (unsigned p : lit) draw(p);  // opaque
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  for (unsigned p : lit) draw(p);  // blended
  glDisable(GL_CULL_FACE);
  draw(quad_);
  glEnable(GL_POLYGON_OFFSET_FILL);
  draw(quad_);  // decals
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  draw(quad_);  // additive
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  if (scaled) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sceneColor_);
    draw(present_);
  }
  glBindVertexArray(0);
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // Ends with unit 0 active and nothing bound, so the scene texture is free to be drawn into.
  for (int unit : {2, 1, 0}) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  // Makes the next pass bind its program and set its uniforms afresh.
  current_ = 0;
  litBound_ = false;
  // Waits for the warm-up draws to complete, so that their cost falls here and not in the first
  // frame.
  glFinish();
}

// Opens an ImGui frame; the caller then issues its widgets and closes with EndOverlay. After a
// false result no frame is open, so EndOverlay must not be called.
bool GlDevice::BeginOverlay(int width, int height, float dt) {
  if (!imguiBackend_) return false;
  ImGui::SetCurrentContext(imgui_);
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize =
      ImVec2(static_cast<float>(std::max(1, width)), static_cast<float>(std::max(1, height)));
  // ImGui needs a time step above zero, so a paused or repeated clock reading is raised to a tenth
  // of a millisecond.
  io.DeltaTime = std::max(dt, 1e-4f);
  ImGui_ImplOpenGL3_NewFrame();
  ImGui::NewFrame();
  return true;
}

// Render must come before GetDrawData, which is valid only once the frame is closed. The UI goes
// straight to the window, over the finished scene, at the size the last DrawFrame recorded.
void GlDevice::EndOverlay(RenderStats& stats) {
  ImGui::SetCurrentContext(imgui_);
  ImGui::Render();
  ImDrawData* d = ImGui::GetDrawData();
  for (int i = 0; i < d->CmdListsCount; ++i) stats.uiDrawCalls += d->CmdLists[i]->CmdBuffer.Size;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width_, height_);
  ImGui_ImplOpenGL3_RenderDrawData(d);
}

void GlDevice::Finish() {
  glFinish();
}

// Hands the end of the frame to the fence queue. The queue is made on the first call and given
// three functions: create a fence, wait for one, delete one.
void GlDevice::EndFrame() {
  if (!fences_) {
    fences_ = std::make_unique<FrameFences>(FrameFences::Api{
        [] { return static_cast<void*>(glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0)); },
        [](void* f) {
          // Bounded: a lost context must not hang the game, it only loses the pacing.
          for (int tries = 0; tries < 20; ++tries) {
            // The timeout is in nanoseconds, 0.1 s per try, so 20 tries wait 2 s at most. The
            // flush bit makes sure the fence has been sent to the GPU; an unsent fence would never
            // signal. Any result but a timeout, failure included, ends the loop.
            GLenum r =
                glClientWaitSync(static_cast<GLsync>(f), GL_SYNC_FLUSH_COMMANDS_BIT, 100'000'000);
            if (r != GL_TIMEOUT_EXPIRED) break;
          }
        },
        [](void* f) { glDeleteSync(static_cast<GLsync>(f)); }});
  }
  fences_->EndFrame();
}

// Copies the window's picture, at the size of the last DrawFrame, into tightly packed RGBA with
// the top row first. It should run before the buffers are swapped, since the back buffer's
// contents are undefined afterwards.
bool GlDevice::ReadPixels(int& width, int& height, std::vector<uint8_t>& rgba) {
  width = width_;
  height = height_;
  std::vector<uint8_t> raw(static_cast<size_t>(width) * height * 4);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  rgba.resize(raw.size());
  size_t row = static_cast<size_t>(width) * 4;
  // GL returns the bottom row first, so the rows are reversed: at height 3, output row 0 comes
  // from raw row 2.
  for (int y = 0; y < height; ++y)
    std::copy_n(raw.data() + (height - 1 - y) * row, row, rgba.data() + y * row);
  return glGetError() == GL_NO_ERROR;
}

}  // namespace eng::render
