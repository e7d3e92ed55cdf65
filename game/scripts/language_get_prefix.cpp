// Script asset language_get_prefix: the member prefix of a language in localized records.
#include "qvl.h"

RValue* qvl_GlobalScript_language_get_prefix(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript_language_get_prefix", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::language_get_prefix, qvl_Script_language_get_prefix);
    return result;
}

// language_get_prefix(language = Settings.GAME.language): "ENG", "ESP", "FRA" or "JAP";
// any number but 1 to 3 gives "ENG".
RValue* qvl_Script_language_get_prefix(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_language_get_prefix", self, other, result, argc, args, 1);
    f.line(1);
    if (IsUndefined(f.arg(0))) {
        Local settings, game;
        Global_Get(gv::Settings, settings);
        Member_Get(Struct_Of(settings), mv::GAME, game);
        Member_Get(Struct_Of(game), mv::language, f.argRef(0));
    }
    f.line(2);
    static const char* const kPrefixes[] = {"ENG", "ESP", "FRA", "JAP"};
    int language = 0;
    f.line(3);
    for (int n = 1; n <= 3 && language == 0; ++n)
        if (Value_EqualsInt(&f.arg(0), n)) language = n;
    Value_SetString(result, kPrefixes[language]);
    return result;
}
