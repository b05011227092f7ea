/*
 * Builds a sparse table of text cells and turns it into comma-separated text. SetCell grows the
 * row list and then the row itself, leaving the gaps absent, and GetCell treats a gap and an index
 * beyond the end alike. ToText produces the text, and both Save overloads end by handing it to
 * SaveApi for writing.
 */
#include "game/save/SaveSheet.h"

#include "game/save/SaveApi.h"

namespace longhaul {
namespace {

bool NeedsEnclosing(std::string_view text) {
    return text.find(SaveSheet::kSeparator) != std::string_view::npos || text.find_first_of("\r\n\"") != std::string_view::npos;
}

}  // namespace

std::optional<std::string> SaveSheetRow::GetCell(int column) const {
    if (column < 0 || column >= Count()) return std::nullopt;
    return cells_[static_cast<std::size_t>(column)];
}

void SaveSheetRow::SetCell(int column, std::string text) {
    if (column < 0) throw std::out_of_range("A sheet column must not be negative: " + std::to_string(column));
    if (column >= Count()) cells_.resize(static_cast<std::size_t>(column) + 1);
    cells_[static_cast<std::size_t>(column)] = std::move(text);
}

std::string SaveSheetRow::GetCellBytes(int column) const {
    const std::optional<std::string> cell = GetCell(column);
    if (!cell || cell->empty()) return {};
    if (!NeedsEnclosing(*cell)) return *cell;
    std::string out = "\"";
    // A double quote is followed by a second one, so the cell a"b comes out as "a""b".
    for (char c : *cell) {
        out += c;
        if (c == '"') out += '"';
    }
    out += '"';
    return out;
}

// Quotes inside a cell are not doubled here and an absent cell looks like an empty one, so the
// text cannot be parsed back reliably.
std::string SaveSheetRow::ToString() const {
    std::string out = "[";
    for (int i = 0; i < Count(); ++i) {
        if (i) out += SaveSheet::kSeparator;
        out += '"';
        out += GetCell(i).value_or(std::string());
        out += '"';
    }
    return out + "]";
}

void SaveSheet::CheckIndex(int index, const char* what) {
    if (index < 0) throw std::out_of_range(std::string("A sheet ") + what + " must not be negative: " + std::to_string(index));
}

void SaveSheet::SetCell(std::string_view value, int column, int row) {
    // Both indices are checked before rows_ grows, so a negative column leaves the sheet
    // unchanged.
    CheckIndex(column, "column");
    CheckIndex(row, "row");
    if (row >= RowCount()) rows_.resize(static_cast<std::size_t>(row) + 1);
    std::optional<SaveSheetRow>& slot = rows_[static_cast<std::size_t>(row)];
    if (!slot) slot.emplace();
    slot->SetCell(column, std::string(value));
}

std::optional<std::string> SaveSheet::GetCell(int column, int row) const {
    if (row < 0 || row >= RowCount()) return std::nullopt;
    const std::optional<SaveSheetRow>& slot = rows_[static_cast<std::size_t>(row)];
    if (!slot) return std::nullopt;
    return slot->GetCell(column);
}

// A row ends at its own highest set column, so rows can differ in field count. With only "x" set,
// at column 2 of row 1, the result is an empty line followed by ",,x".
std::string SaveSheet::ToText() const {
    std::string text;
    for (const std::optional<SaveSheetRow>& row : rows_) {
        if (row) {
            for (int i = 0; i < row->Count(); ++i) {
                if (i) text += kSeparator;
                text += row->GetCellBytes(i);
            }
        }
        text += kRowTerminator;
    }
    return text;
}

void SaveSheet::Save(std::string_view identifier) const { Save(identifier, SaveSettings()); }

void SaveSheet::Save(std::string_view identifier, const SaveSettings& settings) const {
    // Either flag is enough: false in the settings does not cancel the sheet's own append.
    if (append || settings.append) {
        SaveApi::AppendRaw(ToText(), identifier, settings);
    } else {
        SaveApi::SaveRaw(ToText(), identifier, settings);
    }
}

std::string SaveSheet::ToString() const {
    std::string out;
    for (const std::optional<SaveSheetRow>& row : rows_) {
        out += row ? row->ToString() : std::string(kAbsentRowText);
        out += kRowTerminator;
    }
    return out;
}

}  // namespace longhaul
