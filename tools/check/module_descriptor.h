#pragma once
// What the checker reads of a module: the name and the main class that a
// module-info.class declares, from a module folder or a modular jar.
#include <string>

struct ModuleDescriptor {
    std::string name;       // "com.example.app"
    std::string mainClass;  // its ModuleMainClass, "." form; empty when it names none
};

// Reads a module-info.class: false when it is no class file or declares no
// module.
bool readModuleDescriptor(const std::string& classFile, ModuleDescriptor& out);
