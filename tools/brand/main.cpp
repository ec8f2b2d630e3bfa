// kesto-brand: brands a built launcher executable. See brand_command.h.
#include <cstdio>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif
#include <string>
#include <vector>

#include "tools/brand/brand_command.h"
#include "tools/common/tool_text.h"

int main(int argc, char** argv) {
    std::string out, err;
#ifdef _WIN32
    // The manifest goes out byte for byte, as the exe carries it.
    if (argc > 1 && std::string(argv[1]) == "--print-manifest") _setmode(_fileno(stdout), _O_BINARY);
#endif
    int code = runBrandCommand(tools::toolArguments(argc, argv), out, err);
    std::fputs(out.c_str(), stdout);
    std::fputs(err.c_str(), stderr);
    return code;
}
