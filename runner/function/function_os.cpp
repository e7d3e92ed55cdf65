/*
 * Registers os_get_language without parameters and answers it by passing the host's language text
 * to the result.
 */
#include "function/function_os.h"

#include "code/value.h"
#include "function/function_math_args.h"
#include "function/function_registry.h"
#include "host/os_info.h"

void OsFunctions_Register() {
    Function_Add("os_get_language", F_OsGetLanguage, 0);
}

FUNCTION_HANDLER(F_OsGetLanguage) {
    Value_SetString(result, HostOs_Language().c_str());
}
