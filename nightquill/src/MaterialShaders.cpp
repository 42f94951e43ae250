#include "MaterialShaders.h"

#include <irrlicht.h>

#include "Engine.h"

namespace nq {
namespace {

using namespace irr::video;

// Tangent-space light and eye vectors. Irrlicht feeds a tangent vertex's
// tangent and binormal in as texture coordinates 1 and 2.
const char* const kVertexShader = R"(
varying vec3 lightVector;
varying vec3 eyeVector;
void main() {
    gl_Position = ftransform();
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_FrontColor = gl_Color;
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
// the height in the normal map's alpha.
const char* const kPixelShader = R"(
uniform sampler2D colorMap;
uniform sampler2D normalMap;
uniform float height;
uniform float lighting;
varying vec3 lightVector;
varying vec3 eyeVector;
void main() {
    vec3 eye = normalize(eyeVector);
    vec2 uv = gl_TexCoord[0].st;
    if (height != 0.0)
        uv += (texture2D(normalMap, uv).a - 0.5) * height * eye.xy;
    vec4 base = texture2D(colorMap, uv);
    if (lighting == 0.0) {
        gl_FragColor = base * gl_Color;
        return;
    }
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
}
)";

// Irrlicht's own default parallax height scale.
constexpr float kDefaultHeight = 0.02f;

class BumpConstants : public IShaderConstantSetCallBack {
  public:
    explicit BumpConstants(bool parallax) : parallax_(parallax) {}
    void OnSetMaterial(const SMaterial& material) override {
        const float param = material.MaterialTypeParam;
        height_ = parallax_ ? (param != 0.0f ? param : kDefaultHeight) : 0.0f;
        lighting_ = material.Lighting ? 1.0f : 0.0f;
    }
    void OnSetConstants(IMaterialRendererServices* services, irr::s32) override {
        const irr::s32 colorMap = 0, normalMap = 1;
        services->setPixelShaderConstant("colorMap", &colorMap, 1);
        services->setPixelShaderConstant("normalMap", &normalMap, 1);
        services->setPixelShaderConstant("height", &height_, 1);
        services->setPixelShaderConstant("lighting", &lighting_, 1);
    }

  private:
    bool parallax_;
    float height_ = 0.0f;
    float lighting_ = 1.0f;
};

// Eye-space normal and position for lighting per pixel; the colour maps'
// coordinates as given (layer 1 from the second set).
const char* const kLitVertexShader = R"(
varying vec3 normal;
varying vec3 position;
void main() {
    gl_Position = ftransform();
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_TexCoord[1] = gl_MultiTexCoord1;
    gl_FrontColor = gl_Color;
    normal = gl_NormalMatrix * gl_Normal;
    position = vec3(gl_ModelViewMatrix * gl_Vertex);
    gl_FogFragCoord = length(position);
}
)";

// The fixed-function lighting sum (scene ambient and emissive, the first
// light's ambient, diffuse and specular) worked out per pixel, then the
// scene's exponential fog when the material has it.
const char* const kLitPixelShader = R"(
uniform sampler2D layer0;
uniform sampler2D layer1;
uniform float layer1Scale;
uniform float lighting;
uniform float glow;
uniform float fog;
uniform float vertexAlpha;
varying vec3 normal;
varying vec3 position;
void main() {
    vec4 base = texture2D(layer0, gl_TexCoord[0].st);
    if (layer1Scale > 0.0)
        base.rgb *= texture2D(layer1, gl_TexCoord[1].st).rgb * layer1Scale;
    vec3 n = normalize(gl_FrontFacing ? normal : -normal);
    vec3 eye = normalize(-position);
    vec4 colour;
    if (lighting == 0.0) {
        colour = base * gl_Color;
    } else {
        vec4 light = gl_LightSource[0].position;
        vec3 l = normalize(light.w == 0.0 ? light.xyz : light.xyz - position);
        float diffuse = max(dot(n, l), 0.0);
        float specular = 0.0;
        if (gl_FrontMaterial.shininess > 0.0 && diffuse > 0.0)
            specular = pow(max(dot(n, normalize(l + eye)), 0.0), gl_FrontMaterial.shininess);
        vec3 diffuseColour = vertexAlpha > 0.0
                                 ? gl_Color.rgb * gl_LightSource[0].diffuse.rgb
                                 : gl_FrontLightProduct[0].diffuse.rgb;
        vec3 lit = gl_FrontLightModelProduct.sceneColor.rgb + gl_FrontLightProduct[0].ambient.rgb +
                   diffuseColour * diffuse;
        if (glow == 0.0)
            lit = min(lit, 1.0);
        colour = vec4(lit * base.rgb + gl_FrontLightProduct[0].specular.rgb * specular,
                      base.a * (vertexAlpha > 0.0 ? gl_Color.a : gl_FrontMaterial.diffuse.a));
    }
    if (glow > 0.0) {
        // Light too bright for the screen keeps its hue, as a glowing ember
        // does, rather than washing out towards white channel by channel.
        float brightest = max(colour.r, max(colour.g, colour.b));
        if (brightest > 1.0)
            colour.rgb /= brightest;
        float facing = max(dot(n, eye), 0.0);
        colour.rgb *= facing * facing;
    }
    if (fog > 0.0) {
        float f = clamp(exp(-gl_Fog.density * gl_FogFragCoord), 0.0, 1.0);
        colour.rgb = mix(gl_Fog.color.rgb, colour.rgb, f);
    }
    gl_FragColor = colour;
}
)";

class LitConstants : public IShaderConstantSetCallBack {
  public:
    LitConstants(float layer1Scale, bool glow, bool vertexAlpha)
        : layer1Scale_(layer1Scale), glow_(glow ? 1.0f : 0.0f),
          vertexAlpha_(vertexAlpha ? 1.0f : 0.0f) {}
    void OnSetMaterial(const SMaterial& material) override {
        lighting_ = material.Lighting ? 1.0f : 0.0f;
        fog_ = material.FogEnable ? 1.0f : 0.0f;
    }
    void OnSetConstants(IMaterialRendererServices* services, irr::s32) override {
        const irr::s32 layer0 = 0, layer1 = 1;
        services->setPixelShaderConstant("layer0", &layer0, 1);
        services->setPixelShaderConstant("layer1", &layer1, 1);
        services->setPixelShaderConstant("layer1Scale", &layer1Scale_, 1);
        services->setPixelShaderConstant("lighting", &lighting_, 1);
        services->setPixelShaderConstant("glow", &glow_, 1);
        services->setPixelShaderConstant("fog", &fog_, 1);
        services->setPixelShaderConstant("vertexAlpha", &vertexAlpha_, 1);
    }

  private:
    float layer1Scale_;
    float glow_;
    float vertexAlpha_;
    float lighting_ = 1.0f;
    float fog_ = 0.0f;
};

constexpr int kLitKinds = 6;

// The types registered with the current driver.
struct Registered {
    IVideoDriver* driver = nullptr;
    int types[2] = {-1, -1}; // normal, parallax
    int lit[kLitKinds] = {-1, -1, -1, -1, -1, -1};
};

Registered registered;

void Forget() {
    registered = Registered();
}

int Register(IVideoDriver* driver, bool parallax) {
    IGPUProgrammingServices* gpu = driver->getGPUProgrammingServices();
    if (!gpu || !driver->queryFeature(EVDF_ARB_GLSL))
        return -1;
    auto* constants = new BumpConstants(parallax);
    const int type =
        gpu->addHighLevelShaderMaterial(kVertexShader, "main", EVST_VS_1_1, kPixelShader, "main",
                                        EPST_PS_1_1, constants, EMT_SOLID);
    constants->drop(); // the driver holds it
    return type;
}

int RegisterLit(IVideoDriver* driver, LitKind kind) {
    IGPUProgrammingServices* gpu = driver->getGPUProgrammingServices();
    if (!gpu || !driver->queryFeature(EVDF_ARB_GLSL))
        return -1;
    float scale = 0.0f;
    switch (kind) {
    case LitKind::kReflection:
    case LitKind::kReflectionAlpha:
        scale = 1.0f;
        break;
    case LitKind::kModulate2X:
        scale = 2.0f;
        break;
    case LitKind::kModulate4X:
        scale = 4.0f;
        break;
    default:
        break;
    }
    const bool glow = kind == LitKind::kGlow;
    const bool vertexAlpha = kind == LitKind::kReflectionAlpha;
    auto* constants = new LitConstants(scale, glow, vertexAlpha);
    const int type = gpu->addHighLevelShaderMaterial(
        kLitVertexShader, "main", EVST_VS_1_1, kLitPixelShader, "main", EPST_PS_1_1, constants,
        glow ? EMT_TRANSPARENT_ADD_COLOR : vertexAlpha ? EMT_TRANSPARENT_VERTEX_ALPHA : EMT_SOLID);
    constants->drop(); // the driver holds it
    return type;
}

// Registers every type with the current driver, once per driver.
void RegisterAll() {
    IVideoDriver* driver = Driver();
    if (!driver || registered.driver == driver)
        return;
    AtDeviceDrop(&Forget);
    registered.driver = driver;
    registered.types[0] = Register(driver, false);
    registered.types[1] = Register(driver, true);
    for (int k = 0; k < kLitKinds; ++k)
        registered.lit[k] = RegisterLit(driver, static_cast<LitKind>(k));
}

} // namespace

int BumpMaterialType(bool parallax) {
    RegisterAll();
    return registered.driver ? registered.types[parallax ? 1 : 0] : -1;
}

int LitMaterialType(LitKind kind) {
    RegisterAll();
    return registered.driver ? registered.lit[static_cast<int>(kind)] : -1;
}

} // namespace nq
