#pragma once

// Which VM library of a runtime is acceptable and which comes first.
enum class JvmType {
    Default,      // client-type VMs first, the server VM after them
    Server,       // only the server VM
    FavorServer,  // the server VM first, the others after it
};
