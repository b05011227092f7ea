#include <optional>
#include <string>
#include <vector>

#include "game/save/SaveApi.h"
#include "game/save/SaveSheet.h"
#include "SaveTestUtil.h"

namespace longhaul::test {
namespace {

class SaveSheetTest : public SaveTest {
protected:
    static std::string Text(std::string_view identifier) {
        const Bytes bytes = SaveApi::LoadRaw(identifier);
        return std::string(bytes.begin(), bytes.end());
    }
};

// The text a sheet is written as: cells as they are, or enclosed in quotes with their quotes
// doubled when they hold the separator, a line break or a quote; absent rows and cells keep their
// places, and every row, absent or not, ends with a line break.
TEST_F(SaveSheetTest, WrittenText) {
    struct Cell {
        int column;
        int row;
        const char* text;
    };
    struct Case {
        const char* name;
        std::vector<Cell> cells;
        const char* written;
    };
    const Case cases[] = {
        {"plain cells", {{0, 0, "a"}, {1, 0, "b"}}, "a,b\n"},
        {"empty cell", {{0, 0, ""}, {1, 0, "b"}}, ",b\n"},
        {"separator", {{0, 0, "a,b"}}, "\"a,b\"\n"},
        {"line break", {{0, 0, "two\nlines"}}, "\"two\nlines\"\n"},
        {"carriage return", {{0, 0, "cr\rhere"}}, "\"cr\rhere\"\n"},
        {"quote", {{0, 0, "say \"hi\""}}, "\"say \"\"hi\"\"\"\n"},
        {"only a quote", {{0, 0, "\""}}, "\"\"\"\"\n"},
        {"all three", {{0, 0, "x,\"y\"\nz"}}, "\"x,\"\"y\"\"\nz\"\n"},
        {"not ASCII", {{0, 0, "Zürich"}}, "Zürich\n"},
        {"absent first row and cells", {{2, 1, "c"}}, "\n,,c\n"},
        {"absent middle row", {{0, 0, "a"}, {0, 2, "b"}}, "a\n\nb\n"},
        {"cell overwritten", {{0, 0, "old"}, {0, 0, "new"}}, "new\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveSheet sheet;
        for (const Cell& cell : c.cells) sheet.SetCell(cell.text, cell.column, cell.row);
        EXPECT_EQ(sheet.ToText(), c.written);
        const Cell& last = c.cells.back();
        EXPECT_EQ(sheet.GetCell(last.column, last.row), std::optional<std::string>(last.text));  // kept unescaped
    }
}

// Numbers in the C locale; absent and out-of-range cells read as null.
TEST_F(SaveSheetTest, CellsReadBackByIndex) {
    SaveSheet sheet;
    sheet.SetCell("c", 2, 1);
    sheet.SetCell(int32_t{-4}, 0, 3);
    sheet.SetCell(0.1f, 1, 3);
    EXPECT_EQ(sheet.ToText(), "\n,,c\n\n-4,0.1\n");
    EXPECT_EQ(sheet.GetCell(1, 3), std::optional<std::string>("0.1"));  // the last row reads back
    EXPECT_EQ(sheet.GetCell(0, 1), std::nullopt);                        // absent cell
    EXPECT_EQ(sheet.GetCell(0, 2), std::nullopt);                        // absent row
    EXPECT_EQ(sheet.GetCell(5, 3), std::nullopt);                        // beyond the row
    EXPECT_EQ(sheet.GetCell(0, 9), std::nullopt);                        // beyond the sheet
    EXPECT_EQ(sheet.ToString(), "null\n[\"\",\"\",\"c\"]\nnull\n[\"-4\",\"0.1\"]\n");
    EXPECT_THROW(sheet.SetCell("x", -1, 0), std::out_of_range);
    EXPECT_THROW(sheet.SetCell("x", 0, -1), std::out_of_range);
    EXPECT_EQ(sheet.RowCount(), 4);
}

// Saving replaces the target (entries included), or adds to it with `append`.
TEST_F(SaveSheetTest, SaveReplacesOrAppends) {
    SaveApi::Save(int32_t{1}, "sheets/jobs.csv?tag=a");
    SaveSheet sheet;
    sheet.SetCell("id", 0, 0);
    sheet.SetCell("km", 1, 0);
    sheet.Save("sheets/jobs.csv");
    EXPECT_EQ(Text("sheets/jobs.csv"), "id,km\n");
    EXPECT_EQ(FileBytes("sheets/jobs.csv"), (Bytes{'i', 'd', ',', 'k', 'm', '\n'}));

    SaveSheet more;
    more.append = true;
    more.SetCell("7", 0, 0);
    more.SetCell("a,b", 1, 0);
    more.Save("sheets/jobs.csv");
    EXPECT_EQ(Text("sheets/jobs.csv"), "id,km\n7,\"a,b\"\n");

    sheet.Save("sheets/jobs.csv?location=playerprefs");
    EXPECT_EQ(Text("sheets/jobs.csv?location=playerprefs"), "id,km\n");
    EXPECT_EQ(CountLog(engine::LogType::Error), 0);
}

}  // namespace
}  // namespace longhaul::test
