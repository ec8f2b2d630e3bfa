#include "base/file_search.h"

#include "base/win32/glue_handles.h"

bool fileSearchFinds(const std::string& path) {
    WIN32_FIND_DATAA data;
    UniqueFindHandle find(FindFirstFileA(path.c_str(), &data));
    return find.valid();
}
