/*
 * Encodes the page entries, then the pages; a set without pages writes neither, even if it holds
 * entries.
 */
#include "datafile/project_pages.h"

namespace datafile {

void ProjectPages_Encode(ImageBuilder& builder, const ProjectPageSet& set) {
    if (set.pages.empty()) return;
    Tpag_Encode(builder, set.entries);
    Txtr_Encode(builder, set.pages);
}

}  // namespace datafile
