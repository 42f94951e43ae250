#include "MaterialShaders.h"

#include <irrlicht.h>

#include <map>
#include <string>
#include <tuple>

#include "Context.h"
#include "Engine.h"
#include "IrrRef.h"
#include "ShaderPrologue.h"

namespace nq {
namespace {

using namespace irr::video;

// Every shader is compiled for one variant of the material: what a material
// holds for all its draws (lighting on or off, fog, the kind's layers) is
// fixed in the source by these definitions, so a pixel pays only for what its
// material does. Each variant is compiled the first time a material asks for
// it.
std::string Definitions(std::initializer_list<std::pair<const char*, std::string>> values) {
    std::string text;
    for (const auto& [name, value] : values)
        text += std::string("#define ") + name + " " + value + "\n";
    return text;
}

std::string Flag(bool on) {
    return on ? "1" : "0";
}

// Tangent-space light and eye vectors. Irrlicht feeds a tangent vertex's
// tangent and binormal in as texture coordinates 1 and 2.
const char* const kVertexShader = R"(
varying vec3 lightVector;
varying vec3 eyeVector;
void main() {
    passFixed();
    vec3 n = normalize(gl_NormalMatrix * gl_Normal);
    vec3 t = normalize(gl_NormalMatrix * gl_MultiTexCoord1.xyz);
    vec3 b = normalize(gl_NormalMatrix * gl_MultiTexCoord2.xyz);
    vec3 position = vec3(gl_ModelViewMatrix * gl_Vertex);
    vec4 light = gl_LightSource[0].position;
    vec3 toLight = light.w == 0.0 ? light.xyz : light.xyz - position;
    lightVector = vec3(dot(toLight, t), dot(toLight, b), dot(toLight, n));
    eyeVector = vec3(dot(-position, t), dot(-position, b), dot(-position, n));
}
)";

// The fixed-function lighting sum, with the normal from the normal map; for
// parallax mapping the texture coordinates first move along the eye vector by
// the height in the normal map's alpha. Defined: LIGHTING, PARALLAX.
const char* const kPixelShader = R"(
uniform sampler2D colorMap;
uniform sampler2D normalMap;
uniform float height;
varying vec3 lightVector;
varying vec3 eyeVector;
void main() {
    vec3 eye = normalize(eyeVector);
    vec2 uv = gl_TexCoord[0].st;
#if PARALLAX
    uv += (texture2D(normalMap, uv).a - 0.5) * height * eye.xy;
#endif
    vec4 base = texture2D(colorMap, uv);
#if !LIGHTING
    gl_FragColor = base * gl_Color;
#else
    vec3 n = normalize(texture2D(normalMap, uv).rgb * 2.0 - 1.0);
    vec3 l = normalize(lightVector);
    float diffuse = max(dot(n, l), 0.0);
    float specular = 0.0;
    if (gl_FrontMaterial.shininess > 0.0 && diffuse > 0.0)
        specular = pow(max(dot(n, normalize(l + eye)), 0.0), gl_FrontMaterial.shininess);
    vec3 lit = gl_FrontLightModelProduct.sceneColor.rgb + gl_FrontLightProduct[0].ambient.rgb +
               gl_FrontLightProduct[0].diffuse.rgb * diffuse;
    gl_FragColor = vec4(lit * base.rgb + gl_FrontLightProduct[0].specular.rgb * specular,
                        base.a * gl_FrontMaterial.diffuse.a);
#endif
}
)";

// Irrlicht's own default parallax height scale.
constexpr float kDefaultHeight = 0.02f;

// A uniform's value remembered as last sent to the program, so that Irrlicht
// (which looks each name up) is asked again only when it changes. The values
// stay in the program between draws.
template <typename T> class Uniform {
  public:
    explicit Uniform(const char* name) : name_(name) {}
    void Send(IMaterialRendererServices* services, T value) {
        if (sent_ && value == value_)
            return;
        sent_ = services->setPixelShaderConstant(name_, &value, 1);
        value_ = value;
    }

  private:
    const char* name_;
    T value_{};
    bool sent_ = false;
};

class BumpConstants : public IShaderConstantSetCallBack {
  public:
    explicit BumpConstants(bool parallax) : parallax_(parallax) {}
    void OnSetMaterial(const SMaterial& material) override {
        const float param = material.MaterialTypeParam;
        heightValue_ = param != 0.0f ? param : kDefaultHeight;
    }
    void OnSetConstants(IMaterialRendererServices* services, irr::s32) override {
        colorMap_.Send(services, 0);
        normalMap_.Send(services, 1);
        if (parallax_)
            height_.Send(services, heightValue_);
    }

  private:
    bool parallax_;
    float heightValue_ = kDefaultHeight;
    Uniform<irr::s32> colorMap_{"colorMap"}, normalMap_{"normalMap"};
    Uniform<float> height_{"height"};
};

// Eye-space normal and position for lighting per pixel; the colour maps'
// coordinates as given (layer 1 from the second set).
const char* const kLitVertexShader = R"(
varying vec3 normal;
varying vec3 position;
void main() {
    passFixed();
    gl_TexCoord[1] = gl_MultiTexCoord1;
    normal = gl_NormalMatrix * gl_Normal;
    position = vec3(gl_ModelViewMatrix * gl_Vertex);
#if FOG
    gl_FogFragCoord = length(position);
#endif
}
)";

// The fixed-function lighting sum (scene ambient and emissive, the first
// light's ambient, diffuse and specular) worked out per pixel, then the
// scene's exponential fog when the material has it. Defined: LAYER1_SCALE
// (how layer 1 brightens, with LAYER1 set when there is one), LIGHTING, GLOW,
// FOG, VERTEX_ALPHA.
const char* const kLitPixelShader = R"(
uniform sampler2D layer0;
#if LAYER1
uniform sampler2D layer1;
#endif
varying vec3 normal;
varying vec3 position;
void main() {
    vec4 base = texture2D(layer0, gl_TexCoord[0].st);
#if LAYER1
    base.rgb *= texture2D(layer1, gl_TexCoord[1].st).rgb * LAYER1_SCALE;
#endif
#if LIGHTING || GLOW
    vec3 n = normalize(gl_FrontFacing ? normal : -normal);
    vec3 eye = normalize(-position);
#endif
    vec4 colour;
#if !LIGHTING
    colour = base * gl_Color;
#else
    vec4 light = gl_LightSource[0].position;
    vec3 l = normalize(light.w == 0.0 ? light.xyz : light.xyz - position);
    float diffuse = max(dot(n, l), 0.0);
    float specular = 0.0;
    if (gl_FrontMaterial.shininess > 0.0 && diffuse > 0.0)
        specular = pow(max(dot(n, normalize(l + eye)), 0.0), gl_FrontMaterial.shininess);
#if VERTEX_ALPHA
    vec3 diffuseColour = gl_Color.rgb * gl_LightSource[0].diffuse.rgb;
    float alpha = gl_Color.a;
#else
    vec3 diffuseColour = gl_FrontLightProduct[0].diffuse.rgb;
    float alpha = gl_FrontMaterial.diffuse.a;
#endif
    vec3 lit = gl_FrontLightModelProduct.sceneColor.rgb + gl_FrontLightProduct[0].ambient.rgb +
               diffuseColour * diffuse;
#if !GLOW
    lit = min(lit, 1.0);
#endif
    colour = vec4(lit * base.rgb + gl_FrontLightProduct[0].specular.rgb * specular,
                  base.a * alpha);
#endif
#if GLOW
    // Light too bright for the screen keeps its hue, as a glowing ember
    // does, rather than washing out towards white channel by channel.
    float brightest = max(colour.r, max(colour.g, colour.b));
    if (brightest > 1.0)
        colour.rgb /= brightest;
    float facing = max(dot(n, eye), 0.0);
    colour.rgb *= facing * facing;
#endif
#if FOG
    float f = clamp(exp(-gl_Fog.density * gl_FogFragCoord), 0.0, 1.0);
    colour.rgb = mix(gl_Fog.color.rgb, colour.rgb, f);
#endif
    gl_FragColor = colour;
}
)";

// The samplers' texture units, sent once per program.
class LitConstants : public IShaderConstantSetCallBack {
  public:
    explicit LitConstants(bool layer1) : layer1_(layer1) {}
    void OnSetConstants(IMaterialRendererServices* services, irr::s32) override {
        layer0_.Send(services, 0);
        if (layer1_)
            layer1Unit_.Send(services, 1);
    }

  private:
    bool layer1_;
    Uniform<irr::s32> layer0_{"layer0"}, layer1Unit_{"layer1"};
};

// The variants compiled for the current driver, by what defines them.
using BumpKey = std::tuple<bool, bool>;         // parallax, lighting
using LitKey = std::tuple<LitKind, bool, bool>; // kind, lighting, fog

} // namespace

// The variants registered with the display's driver, in the engine context.
struct ShaderVariants {
    IVideoDriver* driver = nullptr;
    std::map<BumpKey, int> bump;
    std::map<LitKey, int> lit;
};

void Destroy(ShaderVariants* variants) {
    delete variants;
}

Owned<ShaderVariants> NewShaderVariants() {
    return Owned<ShaderVariants>(new ShaderVariants());
}

namespace {

ShaderVariants& Registered() {
    return *Engine().shaderVariants;
}

void Forget() {
    Registered() = ShaderVariants();
}

// The GPU services of the current driver when it runs GLSL, after making
// sure the variants of an earlier driver are forgotten.
IGPUProgrammingServices* Gpu() {
    IVideoDriver* driver = Driver();
    if (!driver)
        return nullptr;
    if (Registered().driver != driver) {
        Forget();
        AtDeviceDrop(&Forget);
        Registered().driver = driver;
    }
    IGPUProgrammingServices* gpu = driver->getGPUProgrammingServices();
    return gpu && driver->queryFeature(EVDF_ARB_GLSL) ? gpu : nullptr;
}

// Takes over the caller's reference to `constants` (new); the driver keeps a
// reference of its own.
int Compile(IGPUProgrammingServices* gpu, const std::string& definitions, const char* vertex,
            const char* pixel, IShaderConstantSetCallBack* constants, E_MATERIAL_TYPE base) {
    const auto held = IrrRef<IShaderConstantSetCallBack>::Adopt(constants);
    const std::string vertexSource = definitions + kVertexPrologue + vertex;
    const std::string pixelSource = definitions + pixel;
    return gpu->addHighLevelShaderMaterial(vertexSource.c_str(), "main", EVST_VS_1_1,
                                           pixelSource.c_str(), "main", EPST_PS_1_1, held.Get(),
                                           base);
}

float Layer1Scale(LitKind kind) {
    switch (kind) {
    case LitKind::kReflection:
    case LitKind::kReflectionAlpha:
        return 1.0f;
    case LitKind::kModulate2X:
        return 2.0f;
    case LitKind::kModulate4X:
        return 4.0f;
    default:
        return 0.0f;
    }
}

} // namespace

int BumpMaterialType(bool parallax, bool lighting) {
    IGPUProgrammingServices* gpu = Gpu();
    if (!gpu)
        return -1;
    const BumpKey key{parallax, lighting};
    if (const auto found = Registered().bump.find(key); found != Registered().bump.end())
        return found->second;
    const int type =
        Compile(gpu, Definitions({{"PARALLAX", Flag(parallax)}, {"LIGHTING", Flag(lighting)}}),
                kVertexShader, kPixelShader, new BumpConstants(parallax), EMT_SOLID);
    Registered().bump[key] = type;
    return type;
}

int LitMaterialType(LitKind kind, bool lighting, bool fog) {
    IGPUProgrammingServices* gpu = Gpu();
    if (!gpu)
        return -1;
    const LitKey key{kind, lighting, fog};
    if (const auto found = Registered().lit.find(key); found != Registered().lit.end())
        return found->second;
    const float scale = Layer1Scale(kind);
    const bool glow = kind == LitKind::kGlow;
    const bool vertexAlpha = kind == LitKind::kReflectionAlpha;
    const int type = Compile(gpu,
                             Definitions({{"LAYER1", Flag(scale > 0.0f)},
                                          {"LAYER1_SCALE", std::to_string(scale)},
                                          {"LIGHTING", Flag(lighting)},
                                          {"GLOW", Flag(glow)},
                                          {"FOG", Flag(fog)},
                                          {"VERTEX_ALPHA", Flag(vertexAlpha)}}),
                             kLitVertexShader, kLitPixelShader, new LitConstants(scale > 0.0f),
                             glow          ? EMT_TRANSPARENT_ADD_COLOR
                             : vertexAlpha ? EMT_TRANSPARENT_VERTEX_ALPHA
                                           : EMT_SOLID);
    Registered().lit[key] = type;
    return type;
}

} // namespace nq
