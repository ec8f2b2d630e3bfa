/*
 * Checks the textual editing of an application manifest and the parsing of the values that go into
 * it. A table pairs a manifest and one requested edit with the exact text expected back, so a byte
 * changed anywhere outside the edit fails the case. Three small builders each set one field of
 * ManifestEdits and leave the others as constructed, so a case exercises one switch at a time. The
 * second test calls the two value parsers directly, without a manifest.
 */
#include "tools/brand/manifest_edit.h"

#include <gtest/gtest.h>

namespace {

// The level goes to editManifest as it stands, without passing through parseExecutionLevel first.
ManifestEdits levelEdit(const char* level) {
    ManifestEdits e;
    e.executionLevel = level;
    return e;
}

// One value can change two elements: dpiAwareness takes it word for word, and a dpiAware element,
// where there is one, gets the older equivalent. The cases below expect "system" to give true,
// "unaware" false and "PerMonitor, system" true/PM.
ManifestEdits dpiEdit(const char* awareness) {
    ManifestEdits e;
    e.dpiAwareness = awareness;
    return e;
}

// The one edit that may add its element. It still needs a windowsSettings element with an end tag
// to insert before, so the self-closed <windowsSettings/> is refused.
ManifestEdits longPathEdit() {
    ManifestEdits e;
    e.longPathAware = true;
    return e;
}

struct EditCase {
    const char* what;
    const char* manifest;
    ManifestEdits edits;
    const char* expected;  // null: refused
};

TEST(ManifestEdit, EditsOnlyWhatIsAsked) {
    const EditCase cases[] = {
        {"level, double quotes", R"(<a><requestedExecutionLevel level="asInvoker" uiAccess="false"/></a>)",
         levelEdit("requireAdministrator"),
         R"(<a><requestedExecutionLevel level="requireAdministrator" uiAccess="false"/></a>)"},
        {"level, single quotes and blanks round '='",
         "<a><requestedExecutionLevel uiAccess='false' level = 'asInvoker'/></a>", levelEdit("highestAvailable"),
         "<a><requestedExecutionLevel uiAccess='false' level = 'highestAvailable'/></a>"},
        {"an attribute that only ends in 'level' is not it",
         R"(<a><requestedExecutionLevel xlevel="x" level="asInvoker"/></a>)", levelEdit("highestAvailable"),
         R"(<a><requestedExecutionLevel xlevel="x" level="highestAvailable"/></a>)"},
        {"level under a namespace prefix",
         R"(<a><v3:requestedExecutionLevel level="asInvoker"></v3:requestedExecutionLevel></a>)",
         levelEdit("requireAdministrator"),
         R"(<a><v3:requestedExecutionLevel level="requireAdministrator"></v3:requestedExecutionLevel></a>)"},
        {"no requestedExecutionLevel", "<a><requestedPrivileges/></a>", levelEdit("asInvoker"), nullptr},
        {"a level-less requestedExecutionLevel", "<a><requestedExecutionLevel uiAccess=\"false\"/></a>",
         levelEdit("asInvoker"), nullptr},
        {"dpiAwareness and the older dpiAware with it",
         "<s><dpiAware>true/PM</dpiAware><dpiAwareness>PerMonitorV2</dpiAwareness></s>", dpiEdit("system"),
         "<s><dpiAware>true</dpiAware><dpiAwareness>system</dpiAwareness></s>"},
        {"unaware turns dpiAware off", "<s><dpiAwareness>system</dpiAwareness><dpiAware>true</dpiAware></s>",
         dpiEdit("unaware"), "<s><dpiAwareness>unaware</dpiAwareness><dpiAware>false</dpiAware></s>"},
        {"a per-monitor list keeps dpiAware per monitor", "<s><dpiAwareness/><dpiAware/></s>",
         dpiEdit("PerMonitor, system"),
         "<s><dpiAwareness>PerMonitor, system</dpiAwareness><dpiAware>true/PM</dpiAware></s>"},
        {"no dpiAwareness", "<s><dpiAware>true</dpiAware></s>", dpiEdit("system"), nullptr},
        {"longPathAware present is set", "<s><longPathAware>false</longPathAware></s>", longPathEdit(),
         "<s><longPathAware>true</longPathAware></s>"},
        {"longPathAware added on a line of its own, CRLF kept",
         "<w:windowsSettings>\r\n    <x/>\r\n  </w:windowsSettings>", longPathEdit(),
         "<w:windowsSettings>\r\n    <x/>\r\n    <longPathAware "
         "xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true</longPathAware>\r\n"
         "  </w:windowsSettings>"},
        {"longPathAware added in a one-line windowsSettings", "<windowsSettings><x/></windowsSettings>",
         longPathEdit(),
         "<windowsSettings><x/><longPathAware "
         "xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true</longPathAware></windowsSettings>"},
        {"no windowsSettings to add longPathAware to", "<a><application/></a>", longPathEdit(), nullptr},
        {"an empty windowsSettings", "<a><windowsSettings/></a>", longPathEdit(), nullptr},
        {"a name that only starts like the element's",
         "<s><dpiAwarenessX>a</dpiAwarenessX><dpiAwareness>b</dpiAwareness></s>", dpiEdit("system"),
         "<s><dpiAwarenessX>a</dpiAwarenessX><dpiAwareness>system</dpiAwareness></s>"},
    };
    for (const EditCase& c : cases) {
        // Fresh strings for each case, so no text or reason from an earlier case can satisfy a
        // later one.
        std::string edited, error;
        bool ok = editManifest(c.manifest, c.edits, edited, error);
        if (c.expected) {
            EXPECT_TRUE(ok) << c.what << ": " << error;
            EXPECT_EQ(edited, c.expected) << c.what;
        } else {
            EXPECT_FALSE(ok) << c.what;
            // The refusals in the table share this wording. One made for another reason, such as a
            // parse error, would fail here.
            EXPECT_NE(error.find("the manifest has no"), std::string::npos) << c.what << ": " << error;
        }
    }
}

TEST(ManifestEdit, ParsesTheValuesTheManifestAllows) {
    std::string level;
    for (const char* known : {"asInvoker", "highestAvailable", "requireAdministrator"}) {
        EXPECT_TRUE(parseExecutionLevel(known, level)) << known;
        EXPECT_EQ(level, known);
    }
    // Execution levels are matched exactly: another case or a trailing blank is enough to refuse
    // one, unlike the DPI names below.
    for (const char* unknown : {"", "asinvoker", "admin", "asInvoker "}) EXPECT_FALSE(parseExecutionLevel(unknown, level)) << unknown;

    // Each value with its normal form, or null where it must be refused. Case and blanks round an
    // item are forgiven, and items are joined again with ", ". An empty item, as after the comma
    // in "system,", refuses the whole list.
    const std::pair<const char*, const char*> lists[] = {
        {"permonitorv2", "PerMonitorV2"},
        {" PerMonitorV2 , PERMONITOR,system ", "PerMonitorV2, PerMonitor, system"},
        {"Unaware", "unaware"},
        {"", nullptr},
        {"system,", nullptr},
        {"system;unaware", nullptr},
        {"true/PM", nullptr},
    };
    for (const auto& [value, written] : lists) {
        std::string setting;
        EXPECT_EQ(parseDpiAwareness(value, setting), written != nullptr) << value;
        if (written) EXPECT_EQ(setting, written) << value;
    }
}

}  // namespace
