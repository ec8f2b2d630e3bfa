#pragma once
// Edits of an application manifest that packagers ask for most, made in its
// text so that everything else stays as it was written.
#include <optional>
#include <string>

struct ManifestEdits {
    std::optional<std::string> executionLevel;  // asInvoker, highestAvailable, requireAdministrator
    bool longPathAware = false;
    std::optional<std::string> dpiAwareness;  // as the dpiAwareness element holds it
    bool any() const { return executionLevel || longPathAware || dpiAwareness; }
};

// `value` as the execution level the manifest names, or false.
bool parseExecutionLevel(const std::string& value, std::string& level);

// `value` as a dpiAwareness list: one or more of unaware, system,
// PerMonitor, PerMonitorV2 (any case), separated by commas, the first that
// the Windows version knows taking effect. `setting` gets their written form.
bool parseDpiAwareness(const std::string& value, std::string& setting);

// `manifest` with `edits` made: the level attribute of requestedExecutionLevel,
// the content of dpiAwareness (and of the older dpiAware, which Windows
// before 10 reads, to match), longPathAware set or added in windowsSettings.
// False, with `error`, when the manifest lacks the element an edit needs.
bool editManifest(const std::string& manifest, const ManifestEdits& edits, std::string& edited, std::string& error);
