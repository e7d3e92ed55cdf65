/*
 * Passes the method and header text checks on to their HttpText_ counterparts.
 */
#include "host/http_text.h"

#include "host/http_client.h"

bool Host_HttpIsMethodToken(const std::string& text) {
    return HttpText_IsMethodToken(text);
}

bool Host_HttpIsSafeHeaderText(const std::string& text) {
    return HttpText_IsSafeHeaderText(text);
}
