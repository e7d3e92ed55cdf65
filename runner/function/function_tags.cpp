/*
 * Lets scripts put tags on assets, take them off and query them. A handler checks the argument
 * count, has AssetArg_Get and TagArgs_Get turn the script values into an asset and a list of tag
 * texts, and passes these to the tag manager, which holds the tags. The four built-ins that answer
 * 1 or 0 share AssetTagsCall and differ in the operation they hand it. Handlers store a default
 * answer, 0 or an empty array, before any check, so an early return still leaves a usable result.
 * TagFunctions_Handler is the way in: it finds a handler by its script name.
 */
#include "function/function_tags.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "code/argument_check.h"
#include "code/array.h"
#include "code/console.h"
#include "code/object.h"
#include "code/script_error.h"
#include "code/value.h"
#include "function/function_handler_table.h"
#include "function/function_asset.h"
#include "tags/tag_manager.h"

// Gives every handler the same signature, as the table in TagFunctions_Handler needs. The
// parameters are marked maybe_unused because the handlers here leave self and other alone.
#define TAG_BUILTIN(name)                                                                                   \
    static void name([[maybe_unused]] RValue* result, [[maybe_unused]] QBObjectBase* self,                  \
                     [[maybe_unused]] QBObjectBase* other, [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

namespace {

// The tag texts of argument position: one string, or the string elements of an array (other
// elements skipped). False, with the message logged, for anything else.
bool TagArgs_Get(const RValue* args, int position, const char* builtin, std::vector<const char*>* texts) {
    const RValue& arg = args[position];
    if (Value_Kind(&arg) == VALUE_STRING) {
        // The list holds pointers, not copies, so the strings behind them must outlive it. The
        // handlers use it within a single call.
        texts->push_back(Arg_GetString(args, position));
        return true;
    }
    if (Value_Kind(&arg) == VALUE_ARRAY) {
        // Our arrays keep no element storage while empty: an empty array is an empty list.
        if (arg.arr == nullptr || (arg.arr->elements == nullptr && arg.arr->length > 0)) {
            OutputConsole_Printf("%s: array parameter %d invalid\n", builtin, position + 1);
            return false;
        }
        for (int32_t i = 0; i < arg.arr->length; ++i) {
            const RValue* e = &arg.arr->elements[i];
            // An element is passed as an argument list of its own, at position 0. The array ["a",
            // 5, "b"] gives "a" and "b"; one without any strings gives an empty list and still
            // counts as valid.
            if (Value_Kind(e) == VALUE_STRING) texts->push_back(Arg_GetString(e, 0));
        }
        return true;
    }
    OutputConsole_Printf("%s: parameter %d should be string or array of strings\n", builtin, position + 1);
    return false;
}

// An index and type of -1 stand for no asset, which is also what a name that isn't found produces.
struct AssetArg {
    int32_t index = -1;
    int32_t type = -1;
};

// The asset of argument 0: a name, or an index with its type at typePosition. False after
// raising typeRequired when an index comes without its type.
bool AssetArg_Get(int argc, const RValue* args, int typePosition, const char* typeRequired, AssetArg* asset) {
    if (Value_Kind(&args[0]) == VALUE_STRING) {
        int32_t type = -1;
        asset->index = Asset_FindByName(Arg_GetString(args, 0), &type);
        // The type is forced to -1 for an unknown name, whatever the lookup left in it. The
        // function still returns true, so an unknown name goes on to the tag manager and raises no
        // script error here.
        asset->type = asset->index < 0 ? -1 : type;
        return true;
    }
    // The type exists when argc is greater than typePosition: asset_add_tags passes 2 and so needs
    // three arguments for an index, asset_clear_tags passes 1 and needs two. With a name this test
    // is never reached and an extra type argument is ignored.
    if (argc <= typePosition) {
        Runtime_ErrorText(typeRequired);
        return false;
    }
    asset->index = Arg_GetInt32(args, 0);
    asset->type = Arg_GetInt32(args, typePosition);
    return true;
}

// The common shape of the four built-ins (asset, tags, [type]) that answer 1 or 0.
using TagsOperation = bool (*)(const AssetArg&, std::vector<const char*>&);

void AssetTagsCall(RValue* result, int argc, RValue* args, const char* label, const char* builtin, TagsOperation op) {
    Value_SetReal(result, 0);
    // The helpers read args[0] and args[1] without looking at argc for them, so the count has to
    // be checked first.
    if (argc != 2 && argc != 3) {
        Runtime_Error("%s() - wrong number of arguments", label);
        return;
    }
    AssetArg asset;
    std::vector<const char*> texts;
    // The message lives in a named string so that the pointer from c_str() stays valid throughout
    // the call below.
    const std::string typeRequired = std::string(label) + "() - asset type argument is required";
    // The asset comes first, and the tags are read just when it was accepted. If either one fails,
    // its message is already out and the result stays 0.
    if (!AssetArg_Get(argc, args, 2, typeRequired.c_str(), &asset) || !TagArgs_Get(args, 1, builtin, &texts)) return;
    Value_SetReal(result, op(asset, texts) ? 1 : 0);
}

// The vector comes in non-const, so data() yields a const char** for the tag manager. For an empty
// list the count is 0 and the pointer may be null.
bool Add(const AssetArg& a, std::vector<const char*>& t) {
    return TagManager_AddTags(a.index, a.type, t.data(), static_cast<int32_t>(t.size()));
}
bool Remove(const AssetArg& a, std::vector<const char*>& t) {
    return TagManager_RemoveTags(a.index, a.type, t.data(), static_cast<int32_t>(t.size()));
}
// The last argument is what separates this from HasAny: true asks for all the tags, false for at
// least one.
bool HasAll(const AssetArg& a, std::vector<const char*>& t) {
    return TagManager_HasTags(a.index, a.type, t.data(), static_cast<int32_t>(t.size()), true);
}
bool HasAny(const AssetArg& a, std::vector<const char*>& t) {
    return TagManager_HasTags(a.index, a.type, t.data(), static_cast<int32_t>(t.size()), false);
}

// result := an array of new strings, or of reals.
void SetTextArray(RValue* result, const std::vector<const char*>& texts) {
    RefDynamicArrayOfRValue* array = Array_CreateInValue(result);
    // The array must have its full length before the loop asks for element pointers. An empty list
    // skips the growth and leaves an array of length 0, which TagArgs_Get accepts when a script
    // passes it back.
    if (!texts.empty()) Array_Grow(array, static_cast<int32_t>(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i) Value_SetString(Array_GetElementPtr(array, static_cast<int32_t>(i)), texts[i]);
}
// Works as SetTextArray does, for numbers; a double holds any int32_t exactly.
void SetRealArray(RValue* result, const std::vector<int32_t>& values) {
    RefDynamicArrayOfRValue* array = Array_CreateInValue(result);
    if (!values.empty()) Array_Grow(array, static_cast<int32_t>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) Value_SetReal(Array_GetElementPtr(array, static_cast<int32_t>(i)), values[i]);
}

}  // namespace

TAG_BUILTIN(F_AssetAddTags) {
    AssetTagsCall(result, argc, args, "asset_add_tags", "asset_add_tags", Add);
}
TAG_BUILTIN(F_AssetRemoveTags) {
    AssetTagsCall(result, argc, args, "asset_remove_tags", "asset_remove_tags", Remove);
}
TAG_BUILTIN(F_AssetHasTags) {
    AssetTagsCall(result, argc, args, "asset_has_tag", "asset_has_tag", HasAll);
}
TAG_BUILTIN(F_AssetHasAnyTag) {
    AssetTagsCall(result, argc, args, "asset_has_any_tag", "asset_has_tag", HasAny);
}

TAG_BUILTIN(F_AssetClearTags) {
    Value_SetReal(result, 0);
    if (argc != 1 && argc != 2) {
        Runtime_ErrorText("asset_clear_tags() - wrong number of arguments");
        return;
    }
    AssetArg asset;
    // No tags argument here, so the type sits at position 1 and not at 2 as in AssetTagsCall.
    if (!AssetArg_Get(argc, args, 1, "asset_clear_tags() - asset type argument is required", &asset)) return;
    Value_SetReal(result, TagManager_ClearTags(asset.index, asset.type) ? 1 : 0);
}

TAG_BUILTIN(F_AssetGetTags) {
    SetTextArray(result, {});
    if (argc != 1 && argc != 2) {
        Runtime_ErrorText("asset_get_tags() - wrong number of arguments");
        return;
    }
    AssetArg asset;
    if (!AssetArg_Get(argc, args, 1, "asset_get_tags() - asset type argument is required", &asset)) return;
    // A null list means the asset has no tags to report; the empty array stored at the start is
    // then the answer.
    if (const TagList* list = TagManager_GetTags(asset.index, asset.type)) SetTextArray(result, *list);
}

TAG_BUILTIN(F_TagGetAssets) {
    SetTextArray(result, {});
    if (argc != 1) {
        Runtime_ErrorText("tag_get_assets() - wrong number of arguments");
        return;
    }
    std::vector<const char*> texts;
    // When the argument is neither a string nor a usable array, the message has been logged and
    // the script gets the empty array.
    if (!TagArgs_Get(args, 0, "tag_get_assets", &texts)) return;
    SetTextArray(result, TagManager_GetAssets(texts.data(), static_cast<int32_t>(texts.size())));
}

TAG_BUILTIN(F_TagGetAssetIds) {
    SetRealArray(result, {});
    if (argc != 2) {
        Runtime_ErrorText("tag_get_asset_ids() - wrong number of arguments");
        return;
    }
    std::vector<const char*> texts;
    if (!TagArgs_Get(args, 0, "tag_get_asset_ids", &texts)) return;
    const int32_t type = Arg_GetInt32(args, 1);
    // The type goes between the texts and their count here, unlike in the other tag manager calls,
    // where the count directly follows the texts.
    SetRealArray(result, TagManager_GetAssetIds(texts.data(), type, static_cast<int32_t>(texts.size())));
}

// The handlers are static, so this table is the one route to them from outside: a new built-in
// needs a row here or it can't be found.
BuiltinHandler TagFunctions_Handler(const char* name) {
    static constexpr NamedHandler kHandlers[] = {
        {"tag_get_asset_ids", F_TagGetAssetIds}, {"tag_get_assets", F_TagGetAssets},
        {"asset_get_tags", F_AssetGetTags},      {"asset_add_tags", F_AssetAddTags},
        {"asset_remove_tags", F_AssetRemoveTags}, {"asset_has_tags", F_AssetHasTags},
        {"asset_has_any_tag", F_AssetHasAnyTag}, {"asset_clear_tags", F_AssetClearTags},
    };
    return NamedHandler_Find(kHandlers, name);
}
