// The text form of a grid: version 603, width, height, then the cells column by column.
#include <vector>

#include "support/ds_grid.h"
#include "support/ds_text.h"
#include "support/ds_text_records.h"
#include "support/stream.h"

static constexpr int32_t kGridVersionBase = 600;

std::string CDS_Grid::WriteToString() const {
    CStream stream;
    stream.WriteInteger(kGridVersionBase + 3);
    stream.WriteInteger(width_);
    stream.WriteInteger(height_);
    if (cells_ != nullptr) {
        for (int64_t x = 0; x < width_; ++x) {
            for (int64_t y = 0; y < height_; ++y) DsText_WriteValue(&stream, Cell(x, y));
        }
    }
    return stream.ConvertToString();
}

bool CDS_Grid::ReadFromString(const char* text, bool legacy) {
    CStream stream;
    stream.ConvertFromString(text != nullptr ? text : "");
    const int32_t mode = DsText_ModeFor(stream.ReadInteger(), kGridVersionBase, legacy);
    if (mode < 0) return false;
    const int32_t width = stream.ReadInteger();
    const int32_t height = stream.ReadInteger();
    if (!DsGrid_SizeAllowed(width, height)) return false;
    const int64_t n = width > 0 && height > 0 ? int64_t{width} * height : 0;
    // Every record takes at least its 4-byte kind: a size the text cannot hold is refused
    // before anything is allocated for it.
    if (n > (stream.GetCapacity() - stream.GetPosition()) / 4) return false;
    // Read whole before anything changes, so a refused text leaves the grid as it was.
    std::vector<RValue> columns;
    if (!DsText_ReadRecords(&stream, mode, n, &columns)) return false;
    if (!SetSize(width, height)) {
        DsText_ReleaseAll(&columns);
        return false;
    }
    if (DsText_AnyManaged(columns) && proxy_ == nullptr)
        proxy_ = new DS_GCProxy(DS_KIND_GRID, this, MarkCells);
    // The references pass from the column-ordered records to the cells.
    size_t k = 0;
    for (int64_t x = 0; x < width_ && k < columns.size(); ++x) {
        for (int64_t y = 0; y < height_; ++y) *Cell(x, y) = columns[k++];
    }
    return true;
}
