#pragma once
// A table of text cells kept in memory and saved as comma-separated text through the raw write
// path, so it can go to any save location (file, preference key, memory).
//
//   SaveSheet sheet;
//   sheet.SetCell("Route", 0, 0);
//   sheet.SetCell(412.5f, 1, 0);
//   sheet.Save("reports/routes.csv");   // "Route,412.5\n"
//
// A cell holding the separator, a line break or a double quote is enclosed in double quotes,
// with its double quotes doubled. Absent rows are written as empty lines and absent cells as
// empty fields, so every row keeps its index.
#include "platform/io/NumberFormat.h"
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "game/save/SaveSettings.h"

namespace longhaul {

class SaveSheetRow {
public:
    int Count() const { return static_cast<int>(cells_.size()); }
    // Null when the column is beyond the last cell or the cell is absent.
    std::optional<std::string> GetCell(int column) const;
    // Pads the row with absent cells up to `column`.
    void SetCell(int column, std::string text);
    // The cell as written to the file: enclosed and escaped as needed, UTF-8; empty for an absent
    // or empty cell.
    std::string GetCellBytes(int column) const;
    // Debug text: ["a","b"].
    std::string ToString() const;

private:
    std::vector<std::optional<std::string>> cells_;
};

class SaveSheet {
public:
    static constexpr std::string_view kSeparator = ",";
    static constexpr std::string_view kRowTerminator = "\n";

    // When set, Save adds the text after what the target holds.
    bool append = false;

    SaveSheet() = default;

    // Pads the rows with absent rows up to `row`, and that row with absent cells up to `column`.
    // Negative indices throw std::out_of_range.
    void SetCell(std::string_view value, int column, int row);
    void SetCell(const char* value, int column, int row) { SetCell(std::string_view(value), column, row); }
    // Numbers in their shortest round-trip form, in the C locale.
    template <class V>
        requires std::is_arithmetic_v<V>
    void SetCell(V value, int column, int row);
    // Null when the row or cell is beyond the sheet or absent.
    std::optional<std::string> GetCell(int column, int row) const;
    int RowCount() const { return static_cast<int>(rows_.size()); }

    // The target becomes the sheet's text (or gets it appended, see `append`).
    void Save(std::string_view identifier) const;
    void Save(std::string_view identifier, const SaveSettings& settings) const;
    // The text Save writes.
    std::string ToText() const;
    // Debug text: each row's ToString (kAbsentRowText for an absent row), one per line.
    std::string ToString() const;

    static constexpr std::string_view kAbsentRowText = "null";

private:
    static void CheckIndex(int index, const char* what);

    std::vector<std::optional<SaveSheetRow>> rows_;
};

template <class V>
    requires std::is_arithmetic_v<V>
void SaveSheet::SetCell(V value, int column, int row) {
    if constexpr (std::is_same_v<V, bool>) {
        SetCell(value ? std::string_view("true") : std::string_view("false"), column, row);
    } else {
        SetCell(std::string_view(engine::NumberFormat::Shortest(value)), column, row);
    }
}

}  // namespace longhaul
