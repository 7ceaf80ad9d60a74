/*
 * Maps each search field to its enumerator's spelling through a switch without a default, so
 * compilers that check enum switches can warn when a new field is missing here.
 */
#include "core/search/SearchField.h"

namespace purrlot::SearchFields {

QString name(SearchField field)
{
    switch (field) {
    case SearchField::ownName:
        return QStringLiteral("ownName");
    case SearchField::projectName:
        return QStringLiteral("projectName");
    case SearchField::title:
        return QStringLiteral("title");
    case SearchField::folderName:
        return QStringLiteral("folderName");
    case SearchField::folderPath:
        return QStringLiteral("folderPath");
    case SearchField::branch:
        return QStringLiteral("branch");
    case SearchField::firstPrompt:
        return QStringLiteral("firstPrompt");
    // Leaves the switch for the shared final return, which also gives "lastPrompt" for a value
    // outside the enumerators, such as 8 cast to the type.
    case SearchField::lastPrompt:
        break;
    }
    return QStringLiteral("lastPrompt");
}

} // namespace purrlot::SearchFields
