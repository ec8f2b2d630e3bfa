#include "runtime/jre_not_found.h"

// Until the dialog exists, the search ends as if the user had cancelled it:
// without a message, and start-up fails.
bool askUserForRuntime(Launcher&, const std::string&, std::string& vmLibraryPath) {
    vmLibraryPath.clear();
    return false;
}
