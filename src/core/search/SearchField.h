#pragma once

#include <QString>
#include <array>

namespace purrlot {

// The searchable fields of an entry; the raw value indexes the entry's folded texts.
enum class SearchField : int {
    ownName = 0,
    projectName = 1,
    title = 2,
    folderName = 3,
    folderPath = 4,
    branch = 5,
    firstPrompt = 6,
    lastPrompt = 7,
};

namespace SearchFields {

inline constexpr std::array<SearchField, 8> allCases = {
    SearchField::ownName,     SearchField::projectName, SearchField::title,
    SearchField::folderName,  SearchField::folderPath,  SearchField::branch,
    SearchField::firstPrompt, SearchField::lastPrompt};

constexpr int rawValue(SearchField field)
{
    return static_cast<int>(field);
}

constexpr bool isPrompt(SearchField field)
{
    return field == SearchField::firstPrompt || field == SearchField::lastPrompt;
}

// The case name, for tools and logs.
QString name(SearchField field);

} // namespace SearchFields

} // namespace purrlot
