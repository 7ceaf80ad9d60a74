/*
 * Checks the shape of ids by their characters alone.
 */
#include "core/session/SessionIDs.h"

namespace purrlot::SessionIDs {

bool isUUID(QStringView text)
{
    if (text.size() != 36)
        return false;
    // With the length fixed at 36, hyphens at 8, 13, 18 and 23 leave groups of 8, 4, 4, 4 and 12.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-')
                return false;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) {
            return false;
        }
    }
    return true;
}

bool isHostID(QStringView text)
{
    return text.startsWith(u"local_");
}

} // namespace purrlot::SessionIDs
