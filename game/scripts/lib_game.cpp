// Script asset lib_game: the command line as the game sees it, and a fatal error with a
// fixed prefix.
#include "qvl.h"

RValue* qvl_GlobalScript_lib_game(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript_lib_game", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::game_params, qvl_Script_game_params);
    BindMethod(gv::game_get_param_value, qvl_Script_game_get_param_value);
    BindMethod(gv::game_get_param_exists, qvl_Script_game_get_param_exists);
    BindMethod(gv::game_throw_error, qvl_Script_game_throw_error);
    return result;
}

// game_params(): a new array of every command-line token, token 0 the program as typed.
RValue* qvl_Script_game_params(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_game_params", self, other, result, argc, args, 0);
    Local count, params, token;
    f.line(1);
    Builtin(f, bi::parameter_count, &count.v);
    NewArray(f, &params.v);
    for (int32_t i = 0; i < static_cast<int32_t>(count.Real()); ++i) {
        Builtin(f, bi::parameter_string, &token.v, i);
        Builtin(f, bi::array_push, nullptr, params, token);
    }
    return Return(f, params);
}

// game_get_param_value(token): the token after it (the token itself when it is the last);
// 0 when it is absent.
RValue* qvl_Script_game_get_param_value(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_game_get_param_value", self, other, result, argc, args, 1);
    Local params, index, count, next, last;
    f.line(1);
    Script(f, qvl_Script_game_params, &params.v);
    f.line(2);
    Script(f, qvl_Script_array_find_index_by_value, &index.v, params, f.arg(0));
    f.line(3);
    if (Value_EqualsInt(&index.v, -1)) {
        Value_SetReal(result, 0);
        return result;
    }
    f.line(4);
    Script(f, qvl_Script_size, &count.v, params);
    next.Take(Value_AddInt(&index.v, 1));
    last.Take(Value_SubInt(&count.v, 1));
    Builtin(f, bi::min, &index.v, next, last);
    return Element_Get(params, Value_AsInt32(&index.v), *result);
}

// game_get_param_exists(token): true when the command line holds the token.
RValue* qvl_Script_game_get_param_exists(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_game_get_param_exists", self, other, result, argc, args, 1);
    Local params, index;
    f.line(1);
    Script(f, qvl_Script_game_params, &params.v);
    Script(f, qvl_Script_array_find_index_by_value, &index.v, params, f.arg(0));
    index.Take(Value_AddInt(&index.v, 1));
    Value_SetBool(result, Value_AsBool(&index.v));
    return result;
}

// game_throw_error(message): raises the script error "Error: <message>", abort flag set.
RValue* qvl_Script_game_throw_error(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_game_throw_error", self, other, result, argc, args, 1);
    Local text;
    f.line(1);
    Builtin(f, bi::string, &text.v, "Error: {0}", f.arg(0));
    Builtin(f, bi::show_error, nullptr, text, true);
    return result;
}
