/*
 * Builds the runtime object of a layer effect and moves parameter values between its definition
 * and script code. EffectInstance_Create looks the definition up by name and makes a host: a
 * struct built by a script for an effect, or a FilterHost around a shader for a filter. The
 * instance refers to that host and keeps it marked for the garbage collector. Parameter values
 * live as ordinary members of the host, so the getters and setters here and the host's own methods
 * see the same data. The definition decides which names count as parameters.
 */
#include "graphics/effect_instance.h"

#include <climits>
#include <string>

#include "code/array.h"
#include "code/gc.h"
#include "code/member_read.h"
#include "code/method_call.h"
#include "code/object_prototype.h"
#include "code/script_ref.h"
#include "code/value.h"
#include "function/function_registry.h"
#include "graphics/filter_pass.h"
#include "graphics_api/shader_table.h"
#include "platform/timing.h"
#include "script/script.h"
#include "sprite/sprite.h"

namespace {

// Passed as both self and other when a script effect's constructor runs; null until
// EffectInstance_SetConstructSelf is called.
QBObjectBase* g_constructSelf = nullptr;
// The number the next instance takes; it goes back to 0 after INT_MAX instead of overflowing.
int32_t g_instanceCounter = 0;
QBObjectBase* g_filterHostPrototype = nullptr;

// Values are stored enumerable, configurable and writable, like members scripts add.
constexpr uint32_t kMemberFlags = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;

// ---- The default members of a FilterHost ---------------------------------------------------

FilterHost* SelfHost(QBObjectBase* self) {
    // Null when a script has called the method on an object of another kind, so the handlers below
    // then do nothing.
    return FilterHost_Of(self);
}

// A negative start time means the clock has not started. The first step records the time and
// leaves elapsed alone; later steps measure from there, so steps at 1000 and 1500 give an elapsed
// of 500.
void HostStep(RValue*, QBObjectBase* self, QBObjectBase*, int, RValue*) {
    FilterHost* host = SelfHost(self);
    if (host == nullptr) return;
    const int64_t now = Timing_Time();
    if (host->startTime < 0)
        host->startTime = now;
    else
        host->elapsed = now - host->startTime;
}

void HostLayerBegin(RValue*, QBObjectBase* self, QBObjectBase*, int, RValue*) {
    if (FilterHost* host = SelfHost(self)) FilterHost_LayerBegin(host);
}

void HostLayerEnd(RValue*, QBObjectBase* self, QBObjectBase*, int, RValue*) {
    if (FilterHost* host = SelfHost(self)) FilterHost_LayerEnd(host);
}

// Gives room_start a callable member, so a callback lookup on the host succeeds even though there
// is no work to do.
void HostNothing(RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) {}

void HostRoomEnd(RValue*, QBObjectBase* self, QBObjectBase*, int, RValue*) {
    if (FilterHost* host = SelfHost(self)) FilterHost_FreeTempSurface(host);
}

// The surface goes back with the pool's sweep; the host only forgets it.
void HostCleanup(RValue*, QBObjectBase* self, QBObjectBase*, int, RValue*) {
    if (FilterHost* host = SelfHost(self)) host->tempSurface = -1;
}

// A script effect's dispose: its own "cleanup" member when that is a method.
void ScriptEffectDispose(RValue*, QBObjectBase* self, QBObjectBase*, int, RValue*) {
    // The member is looked up at dispose time, so a cleanup method assigned after construction is
    // the one that runs.
    if (self == nullptr) return;
    LocalValue cleanup;
    if (!Object_ReadMember(self, "cleanup", &cleanup.value) || !JS_IsCallable(&cleanup.value)) return;
    Callback_InvokeSelfForEffect(self, &cleanup.value);
}

// Flags of 0 leave built-in methods without the enumerable, configurable and writable flags that
// parameter values get through kMemberFlags.
void AddMethod(QBObjectBase* object, const char* name, BuiltinHandler handler) {
    LocalValue method;
    Method_Create(&method.value, handler, nullptr);
    object->AddValue(name, &method.value, 0);
}

// The struct a script effect's constructor builds, or null without that script.
QBObjectBase* ConstructScriptEffect(const std::string& scriptName) {
    // The script's reference becomes the single argument of the runtime's object-construction
    // function, which is found by name. A missing script, a missing function or a result that is
    // not an object ends in null, and EffectInstance_Create then fails too.
    const int32_t ref = Script_Find(scriptName.c_str());
    int32_t id = -1;
    if (ref < 0 || !Function_Find("@@NewQVLObject@@", &id)) return nullptr;
    BuiltinHandler construct = nullptr;
    Function_GetInfo(id, nullptr, &construct, nullptr);
    if (construct == nullptr) return nullptr;
    RValue argument{};
    Value_InitReal(&argument, ref);
    LocalValue made;
    Value_InitUndefined(&made.value);
    construct(&made.value, g_constructSelf, g_constructSelf, 1, &argument);
    if (Value_Kind(&made.value) != VALUE_OBJECT || made.value.obj == nullptr) return nullptr;
    QBObjectBase* host = made.value.obj;
    // Adding the method creates another value, so the new struct stays rooted until that is done.
    // The root ends on return, and the caller has to take its own.
    GCRootScope holder(host);
    AddMethod(host, "@@Dispose@@", ScriptEffectDispose);
    return host;
}

// The parameter of the definition called name, or null.
const EffectParameter* FindParameter(const EffectInstance* instance, const char* name) {
    // Compares exact names in definition order; the first match wins. The pointer reaches into the
    // instance's definition and lasts no longer than it.
    if (instance == nullptr || instance->definition == nullptr || name == nullptr) return nullptr;
    for (const EffectParameter& p : instance->definition->parameters)
        if (p.name == name) return &p;
    return nullptr;
}

// The gate for the parameter functions below: it needs a live host and a definition that declares
// at least one parameter.
bool HasParameters(const EffectInstance* instance) {
    return instance != nullptr && instance->host != nullptr && instance->definition != nullptr &&
           !instance->definition->parameters.empty();
}

// One raw value of a parameter type as a script value.
void ConvertValue(RValue* out, int32_t type, const void* values, int32_t i) {
    // The type decides how the untyped block is read, so it must match the block's real element
    // type: a bool is one byte, and a sampler is a std::string holding a sprite name, which
    // becomes a sprite index. An unknown type gives undefined.
    switch (type) {
        case EFFECT_PARAM_FLOAT:
            Value_SetReal(out, static_cast<const float*>(values)[i]);
            break;
        case EFFECT_PARAM_INT:
            Value_SetInt(out, static_cast<const int32_t*>(values)[i]);
            break;
        case EFFECT_PARAM_BOOL:
            Value_SetInt(out, static_cast<const uint8_t*>(values)[i] != 0 ? 1 : 0);
            break;
        case EFFECT_PARAM_SAMPLER:
            Value_SetInt(out, Sprite_Find(static_cast<const std::string*>(values)[i].c_str()));
            break;
        default:
            Value_SetUndefined(out);
            break;
    }
}

// The raw block of a parameter's defaults for its type, or null.
const void* BlockData(const EffectParameter& p) {
    // The element type returned for a parameter type is the one ConvertValue casts back to, so the
    // two switches must change together. The pointer refers to the definition's own storage and is
    // not to be freed.
    const EffectValueBlock& b = p.defaults;
    if (!b.present) return nullptr;
    switch (p.type) {
        case EFFECT_PARAM_FLOAT:
            return b.floats.data();
        case EFFECT_PARAM_INT:
            return b.ints.data();
        case EFFECT_PARAM_BOOL:
            return b.bools.data();
        case EFFECT_PARAM_SAMPLER:
            return b.samplers.data();
        default:
            return nullptr;
    }
}

void ObjectToString(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    Value_SetString(result, "EffectParameterObject");
}

}  // namespace

// ---- FilterHost ------------------------------------------------------------------------------

FilterHost::FilterHost(CShader* s, EffectDefinitionRef def)
    : QBObjectBase(0, VALUE_UNSET), shader(s), definition(std::move(def)) {
    Object_Register(this, OBJECT_KIND_FILTER_HOST);
    InitManaged(&g_filterHostPrototype, "FilterHost", "FilterHostPrototype", nullptr, 0);
    // Holds the half-built host for the collector while its method members are created.
    GCRootScope holder(this);
    // Both cleanup and @@Dispose@@ run the same handler, which may safely run twice because it
    // just sets the surface to -1.
    AddMethod(this, "cleanup", HostCleanup);
    AddMethod(this, "step", HostStep);
    AddMethod(this, "layer_begin", HostLayerBegin);
    AddMethod(this, "layer_end", HostLayerEnd);
    AddMethod(this, "room_start", HostNothing);
    AddMethod(this, "room_end", HostRoomEnd);
    AddMethod(this, "@@Dispose@@", HostCleanup);
    // Without a shader the host still has its methods, but its uniform handles and the three
    // parameter lists are not filled in.
    if (shader == nullptr) return;
    uTime = Shader_GetUniform(shader, "kw_vTime");
    uPTime = Shader_GetUniform(shader, "kw_pTime");
    uSurfaceDimensions = Shader_GetUniform(shader, "kw_pSurfaceDimensions");
    uSurfaceTexelSize = Shader_GetUniform(shader, "kw_pSurfaceTexelSize");
    uCamOffset = Shader_GetUniform(shader, "kw_pCamOffset");
    uPreMultiplyAlpha = Shader_GetUniform(shader, "kw_pPreMultiplyAlpha");
    if (definition == nullptr) return;
    // The three lists grow together, so index i in them belongs to parameter i of the definition.
    // A sampler stores its sampler index as the handle and looks up two more uniforms: one named
    // noise would use noiseDimensions and noiseTexelSize. Other types store -1 in those two places
    // to keep the indices aligned.
    for (const EffectParameter& p : definition->parameters) {
        const bool sampler = p.type == EFFECT_PARAM_SAMPLER;
        paramHandles.push_back(sampler ? Shader_GetSamplerIndex(shader, p.name.c_str())
                                       : Shader_GetUniform(shader, p.name.c_str()));
        dimensionHandles.push_back(sampler ? Shader_GetUniform(shader, (p.name + "Dimensions").c_str()) : -1);
        texelHandles.push_back(sampler ? Shader_GetUniform(shader, (p.name + "TexelSize").c_str()) : -1);
    }
}

FilterHost::~FilterHost() = default;

void FilterHost::Free(bool keepMap) {
    QBObjectBase::Free(keepMap);
    // Comes after the base class has released its part, and the object is not touched afterwards.
    Object_Delete(this);
}

void FilterHost::ThreadFree(bool keepMap, GCFreeBatch* batch) {
    // Runs just the base class's release with the batch; unlike Free, it makes no Object_Delete
    // call itself.
    QBObjectBase::ThreadFree(keepMap, batch);
}

// The kind tag is checked before the cast, so the struct of a script effect gives null here.
FilterHost* FilterHost_Of(QBObjectBase* host) {
    if (host == nullptr || host->objectKind != OBJECT_KIND_FILTER_HOST) return nullptr;
    return static_cast<FilterHost*>(host);
}

// ---- EffectInstance --------------------------------------------------------------------------

EffectInstance::EffectInstance(QBObjectBase* h, EffectDefinitionRef def)
    : QBObjectBase(0, VALUE_UNSET), host(h), definition(std::move(def)) {
    Object_Register(this, OBJECT_KIND_EFFECT_INSTANCE);
    // Tells the collector about the reference stored by the initialiser list, which it would not
    // see otherwise.
    GC_WriteBarrier(this, host);
    number = g_instanceCounter;
    g_instanceCounter = g_instanceCounter == INT_MAX ? 0 : g_instanceCounter + 1;
}

EffectInstance::~EffectInstance() = default;

bool EffectInstance::Mark(uint32_t* bitmap, int32_t capacity) {
    // A false result from the base class stops the marking here, so the host is not marked a
    // second time through this instance.
    if (!QBObjectBase::Mark(bitmap, capacity)) return false;
    if (host != nullptr) GC_MarkObject(host, false);
    return true;
}

void EffectInstance::MarkChildren(uint32_t* bitmap, int32_t capacity) {
    QBObjectBase::MarkChildren(bitmap, capacity);
    // The host is reachable through a C++ field and not a script member, so the base class does
    // not find it and it has to be marked by hand.
    if (host != nullptr) host->MarkSelf(bitmap, capacity);
}

void EffectInstance::Free(bool keepMap) {
    QBObjectBase::Free(keepMap);
    Object_Delete(this);
}

void EffectInstance::ThreadFree(bool keepMap, GCFreeBatch* batch) {
    QBObjectBase::ThreadFree(keepMap, batch);
}

void EffectInstance::ClearWeakRefs() {
    // The functions here that take an instance and use its host check for null, so a cleared
    // instance answers with false or null or does nothing.
    host = nullptr;
    QBObjectBase::ClearWeakRefs();
}

// ---- Creation --------------------------------------------------------------------------------

EffectInstance* EffectInstance_Create(const char* name) {
    if (name == nullptr) return nullptr;
    const EffectDefinition* found = EffectDefinition_Find(name);
    if (found == nullptr) return nullptr;
    // Copied from the registry's entry and shared by the instance and a filter's host, so both
    // keep the same parameter order and neither depends on how long that entry lives.
    auto definition = std::make_shared<const EffectDefinition>(*found);
    QBObjectBase* host = nullptr;
    if (definition->kind == EFFECT_KIND_EFFECT) {
        host = ConstructScriptEffect(definition->targetName);
    } else if (definition->kind == EFFECT_KIND_FILTER) {
        CShader* shader = Shader_Get(Shader_Find(definition->targetName.c_str()));
        if (shader != nullptr) host = new FilterHost(shader, definition);
    }
    if (host == nullptr) return nullptr;
    // Host first, then instance: creating the instance and filling in the defaults both allocate
    // while nothing else is known to hold these objects. The roots end on return, so the caller
    // must make the instance reachable before the next collection.
    GCRootScope holdHost(host);
    auto* instance = new EffectInstance(host, definition);
    GCRootScope holdInstance(instance);
    EffectInstance_SetDefaults(instance);
    // Written after the defaults, so a new instance starts with the single-layer member at false
    // even if the definition has a parameter of that name.
    EffectInstance_SetSingleLayer(instance, false);
    return instance;
}

EffectInstance* Value_EffectInstance(const RValue* value) {
    // The kind tag is tested before the cast below, so a value holding some other object gives
    // null.
    if (value == nullptr || Value_Kind(value) != VALUE_OBJECT || value->obj == nullptr ||
        value->obj->objectKind != OBJECT_KIND_EFFECT_INSTANCE)
        return nullptr;
    return static_cast<EffectInstance*>(value->obj);
}

bool Value_IsEffectInstance(const RValue* value) {
    return Value_EffectInstance(value) != nullptr;
}

QBObjectBase* EffectInstance_GetHost(const RValue* value) {
    EffectInstance* instance = Value_EffectInstance(value);
    return instance != nullptr ? instance->host : nullptr;
}

// Takes a host of either sort, despite the name, since it goes by the member found. False means
// that nothing was called because the member is missing or not callable; true says that the call
// was made, not what it returned.
bool FilterHost_CallCallback(QBObjectBase* host, const char* name, int argc, RValue* args) {
    if (host == nullptr || name == nullptr) return false;
    LocalValue member;
    if (!Object_ReadMember(host, name, &member.value) || !JS_IsCallable(&member.value)) return false;
    LocalValue result;
    Value_InitUndefined(&result.value);
    // The callback can run script code that drops other references to the host, so it is held for
    // the length of the call. The host is both self and other, and the result is discarded.
    GCRootScope holder(host);
    Callback_Invoke(host, host, &result.value, &member.value, argc, args);
    return true;
}

void EffectInstance_SetConstructSelf(QBObjectBase* self) {
    g_constructSelf = self;
}

// ---- Parameters ------------------------------------------------------------------------------

void EffectInstance_SetParamFromData(EffectInstance* instance, const char* name, int32_t type, int32_t count,
                                     const void* values) {
    if (instance == nullptr || instance->host == nullptr || name == nullptr || values == nullptr) return;
    QBObjectBase* host = instance->host;
    GCRootScope holder(host);
    LocalValue value;
    Value_InitUndefined(&value.value);
    // A count below 2 stores a plain value and reads element 0 even when count is 0, so values
    // must point at one element at least. Three floats, by contrast, become an array of three
    // reals.
    if (count < 2) {
        ConvertValue(&value.value, type, values, 0);
    } else {
        RefDynamicArrayOfRValue* array = Array_CreateInValue(&value.value);
        // When the array cannot grow, it is still stored under the name, without the converted
        // values.
        if (Array_Grow(array, count))
            for (int32_t i = 0; i < count; ++i) ConvertValue(Array_GetElementPtr(array, i), type, values, i);
    }
    host->AddValue(name, &value.value, kMemberFlags);
}

void EffectInstance_SetDefaults(EffectInstance* instance) {
    if (instance == nullptr || instance->definition == nullptr) return;
    for (const EffectParameter& p : instance->definition->parameters) {
        const void* block = BlockData(p);
        // A parameter without a name or without defaults gets no member, so reading it later finds
        // nothing until a value is set.
        if (p.name.empty() || block == nullptr) continue;
        // The copy goes by ValueCount(), so the block has to hold at least that many values of the
        // parameter's type.
        EffectInstance_SetParamFromData(instance, p.name.c_str(), p.type, p.ValueCount(), block);
    }
}

void EffectInstance_SetSingleLayer(EffectInstance* instance, bool on) {
    // A byte and not a bool, because ConvertValue reads EFFECT_PARAM_BOOL data as uint8_t. It is
    // converted before the call returns, so a local is enough.
    const uint8_t flag = on ? 1 : 0;
    EffectInstance_SetParamFromData(instance, kEffectSingleLayerMember, EFFECT_PARAM_BOOL, 1, &flag);
}

// Names come in definition order, whether or not the host has a member for them. False means there
// are no parameters to list and leaves out untouched; a failed growth still returns true.
bool EffectInstance_GetParameterNames(EffectInstance* instance, RValue* out) {
    if (!HasParameters(instance)) return false;
    const auto& params = instance->definition->parameters;
    RefDynamicArrayOfRValue* array = Array_CreateInValue(out);
    if (!Array_Grow(array, static_cast<int32_t>(params.size()))) return true;
    for (size_t i = 0; i < params.size(); ++i)
        Value_SetString(Array_GetElementPtr(array, static_cast<int32_t>(i)), params[i].name.c_str());
    return true;
}

bool EffectInstance_GetParameter(EffectInstance* instance, const char* name, RValue* out) {
    // Requiring a declared name keeps the host's other members, such as step, out of reach unless
    // the definition declares them too.
    if (!HasParameters(instance) || FindParameter(instance, name) == nullptr) return false;
    return Object_ReadMember(instance->host, name, out);
}

// Builds a new object from the host's present members. Adding or replacing a member on it does not
// change the effect until it is passed to EffectInstance_SetParameters. It is no longer rooted
// after the return, so the caller has to store it.
QBObjectBase* EffectInstance_GetParameters(EffectInstance* instance) {
    if (!HasParameters(instance)) return nullptr;
    LocalValue made, proto;
    Object_CreatePlain(&made.value);
    QBObjectBase* result = made.value.obj;
    GCRootScope holdResult(result);
    result->className = "EffectParameterObject";
    Object_CreatePlain(&proto.value);
    QBObjectBase* prototype = proto.value.obj;
    prototype->className = "[[EffectParameterObject]]";
    AddMethod(prototype, "toString", ObjectToString);
    result->SetPrototype(prototype);
    for (const EffectParameter& p : instance->definition->parameters) {
        LocalValue member;
        // A parameter the host has no member for is left out, not stored as undefined.
        if (Object_ReadMember(instance->host, p.name.c_str(), &member.value))
            result->AddValue(p.name.c_str(), &member.value, kMemberFlags);
    }
    return result;
}

bool EffectInstance_SetParameter(EffectInstance* instance, const char* name, const RValue* value) {
    if (!HasParameters(instance) || value == nullptr || FindParameter(instance, name) == nullptr)
        return false;
    GCRootScope holder(instance->host);
    // The value is stored as given, with no conversion to the declared type, so whoever reads the
    // member must cope with other kinds.
    instance->host->AddValue(name, value, kMemberFlags);
    return true;
}

// Walks the definition and not the given object, so undeclared members are ignored and parameters
// missing from values keep what they had. The result is true even when no name matched.
bool EffectInstance_SetParameters(EffectInstance* instance, QBObjectBase* values) {
    if (!HasParameters(instance) || values == nullptr) return false;
    GCRootScope holder(instance->host);
    for (const EffectParameter& p : instance->definition->parameters) {
        LocalValue member;
        if (Object_ReadMember(values, p.name.c_str(), &member.value))
            instance->host->AddValue(p.name.c_str(), &member.value, kMemberFlags);
    }
    return true;
}

bool EffectInstance_GetSingleLayer(EffectInstance* instance, RValue* out) {
    // Does not go through HasParameters, because the single-layer member is also set on effects
    // that declare no parameters.
    if (instance == nullptr || instance->host == nullptr) return false;
    return Object_ReadMember(instance->host, kEffectSingleLayerMember, out);
}
