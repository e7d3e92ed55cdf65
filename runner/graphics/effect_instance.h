// Effect instances: what scripts and layers hold of a layer effect. An instance (a managed
// object) carries the host that does the work: for a filter a FilterHost, which draws the
// layer or the render target through the filter's shader; for a script effect the struct
// its constructor script built. The host keeps one member per definition parameter (the
// values the filter's uniforms receive) and the member "kwAffectsSingleLayerOnly".
//
// An instance keeps its own copy of the definition, so an instance that outlives the
// definitions table (a relaunch) still reads valid parameters.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "code/object.h"
#include "graphics/layer_effect_defs.h"

struct CShader;
struct RValue;

// The member that tells a filter to draw only its own layer.
constexpr const char* kEffectSingleLayerMember = "kwAffectsSingleLayerOnly";

using EffectDefinitionRef = std::shared_ptr<const EffectDefinition>;

class FilterHost : public QBObjectBase {
public:
    // A registered host with its default callback members; the engine's filter uniforms
    // and the parameters' uniform handles are resolved now when there is a shader.
    FilterHost(CShader* shader, EffectDefinitionRef definition);
    ~FilterHost() override;
    void Free(bool keepMap) override;
    void ThreadFree(bool keepMap, GCFreeBatch* batch) override;

    CShader* shader = nullptr;
    EffectDefinitionRef definition;
    int32_t tempSurface = -1;  // the single-layer surface between layer_begin and layer_end
    int64_t startTime = -1;    // microseconds at the first step
    int64_t elapsed = 0;       // microseconds since the first step
    int32_t uTime = -1, uPTime = -1, uSurfaceDimensions = -1, uSurfaceTexelSize = -1, uCamOffset = -1,
            uPreMultiplyAlpha = -1;
    // Per definition parameter: its uniform (a sampler's register for samplers), and for
    // samplers the "<name>Dimensions" and "<name>TexelSize" uniforms (-1 otherwise).
    std::vector<int32_t> paramHandles, dimensionHandles, texelHandles;
};

class EffectInstance : public QBObjectBase {
public:
    EffectInstance(QBObjectBase* host, EffectDefinitionRef definition);
    ~EffectInstance() override;
    bool Mark(uint32_t* bitmap, int32_t capacity) override;
    void MarkChildren(uint32_t* bitmap, int32_t capacity) override;
    void Free(bool keepMap) override;
    void ThreadFree(bool keepMap, GCFreeBatch* batch) override;
    void ClearWeakRefs() override;

    QBObjectBase* host = nullptr;  // a FilterHost or a script-built struct
    EffectDefinitionRef definition;
    int32_t number = 0;     // process-wide creation count
    int32_t lastStep = -1;  // step counter at its last step callback
};

// A new instance of the named definition (found or made by EffectDefinition_Find) with the
// defaults applied and not single-layer; null for a null name, an unknown kind, or when
// the filter's shader or the effect's constructor script does not exist.
EffectInstance* EffectInstance_Create(const char* name);

// True for an object value holding an effect instance.
bool Value_IsEffectInstance(const RValue* value);
// The instance an object value holds, or null.
EffectInstance* Value_EffectInstance(const RValue* value);
// The host of the instance a value holds, or null.
QBObjectBase* EffectInstance_GetHost(const RValue* value);
// The host for a FilterHost, else null.
FilterHost* FilterHost_Of(QBObjectBase* host);

// Calls the host's member name with the host as self when it holds a method; false when it
// does not (nothing called).
bool FilterHost_CallCallback(QBObjectBase* host, const char* name, int argc, RValue* args);

// ---- Parameters ---------------------------------------------------------------------------

// Sets the host member name from raw values of a parameter type: one value (count below 2)
// or an array of count values; floats become reals, ints and bools 32-bit integers, sampler
// names sprite indices (-1 when unknown). Nothing without host, name or values.
void EffectInstance_SetParamFromData(EffectInstance* instance, const char* name, int32_t type, int32_t count,
                                     const void* values);
// The defaults block of every named parameter.
void EffectInstance_SetDefaults(EffectInstance* instance);
// out := a new array of the parameter names; false without host or parameters.
bool EffectInstance_GetParameterNames(EffectInstance* instance, RValue* out);
// out := a copy of the host member of a parameter named name; false when name is no
// parameter (or no host or parameters).
bool EffectInstance_GetParameter(EffectInstance* instance, const char* name, RValue* out);
// A new struct (class "EffectParameterObject") holding a copy of every parameter member in
// order; null without host or parameters.
QBObjectBase* EffectInstance_GetParameters(EffectInstance* instance);
// The host member of a parameter becomes a copy of value; false when name is no parameter.
bool EffectInstance_SetParameter(EffectInstance* instance, const char* name, const RValue* value);
// Every parameter named in values is copied into the host; false without host, parameters
// or struct.
bool EffectInstance_SetParameters(EffectInstance* instance, QBObjectBase* values);
// out := the host's single-layer member; false when it has none.
bool EffectInstance_GetSingleLayer(EffectInstance* instance, RValue* out);
// The single-layer member as an integer 1 or 0.
void EffectInstance_SetSingleLayer(EffectInstance* instance, bool on);

// The object that script effects are constructed with as self (kept alive by the
// effects manager); null clears it.
void EffectInstance_SetConstructSelf(QBObjectBase* self);
