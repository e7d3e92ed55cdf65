// o_setter_alarm: one delayed scripted event. event_set_alarm makes it with ev_id, tgr_data
// and alarm 0; when the alarm rings it starts the event and destroys itself.
#include "qvl.h"

RValue* qvl_Object_o_setter_alarm_Alarm_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_setter_alarm_Alarm_0", self, other, result, argc, args, 0);
    Local id, data, undefined;
    f.line(1);
    Member_Get(f.self, mv::ev_id, id);
    Member_Get(f.self, mv::tgr_data, data);
    Script(f, qvl_Script_event_start, nullptr, id, data);
    f.line(2);
    Script(f, qvl_Script_del, nullptr, undefined, undefined);
    return result;
}
