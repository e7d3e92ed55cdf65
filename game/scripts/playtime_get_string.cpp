// Script asset playtime_get_string: the play time TIME_PLAYED (whole seconds) as hh:mm:ss.
#include "qvl.h"

namespace {

// "0" + string(x) below 10, else string(x).
void PadTwo(CompiledFrame& f, const Local& x, Local& out) {
    Builtin(f, bi::string, &out.v, x);
    if (Value_LessReal(&x.v, 10.0)) {
        Local zero("0");
        Add(out, zero, out);
    }
}

}  // namespace

// Top-level body: binds the asset's function to the global of its name.
RValue* qvl_GlobalScript_playtime_get_string(QBObjectBase* self, QBObjectBase* other, RValue* result,
                                             int argc, RValue** args) {
    CompiledFrame f("qvl_GlobalScript_playtime_get_string", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::playtime_get_string, qvl_Script_playtime_get_string);
    return result;
}

// The minutes and seconds come from the fraction of an hour, not from T mod 60, so some
// whole values lose a second to rounding (13 gives 00:00:12): kept, the save menus show it.
RValue* qvl_Script_playtime_get_string(QBObjectBase* self, QBObjectBase* other, RValue* result, int argc,
                                       RValue** args) {
    CompiledFrame f("qvl_Script_playtime_get_string", self, other, result, argc, args, 0);
    Local t, hours, fraction, h, m, s;
    Local hour(3600.0), sixty(60.0), colon(":");
    f.line(1);
    Global_Get(gv::TIME_PLAYED, t);
    Div(hours, t, hour);
    Builtin(f, bi::floor, &h.v, hours);
    f.line(2);
    Mul(fraction, Sub(fraction, hours, h), sixty);
    Builtin(f, bi::floor, &m.v, fraction);
    f.line(3);
    Mul(fraction, Sub(fraction, fraction, m), sixty);
    Builtin(f, bi::floor, &s.v, fraction);
    f.line(4);
    Local hText, mText, sText;
    PadTwo(f, h, hText);
    PadTwo(f, m, mText);
    PadTwo(f, s, sText);
    f.line(5);
    Local text;
    Add(text, hText, colon);
    Add(text, text, mText);
    Add(text, text, colon);
    Add(text, text, sText);
    return Return(f, text);
}
