#include <gtest/gtest.h>

#include <windows.h>

#include "base/code_page.h"
#include "base/environment_variable.h"
#include "base/file_search.h"
#include "base/messages.h"
#include "base/win32/glue_handles.h"
#include "settings/known_sections.h"
#include "settings/start_settings.h"
#include "settings/profile_reader.h"
#include "settings/settings_location.h"
#include "support/process.h"

namespace {

const char kJre[] = "Java Runtime Environment";

// Every section and key the launcher reads, each section also with "+".
const char* const kSections[] = {"Product Information", kJre, "Application", "Class Path", "Display"};
const char* const kKeys[] = {"Product Code",
                             "Upgrade Code",
                             "Product Name",
                             "Minimum Version",
                             "Maximum Version",
                             "Preferred versions",
                             "JRE Path",
                             "JVM Type",
                             "JVM Source",
                             "VM Provider",
                             "Main Class",
                             "System Path",
                             "Library Path",
                             "Virtual Machine Parameters",
                             "Application Type",
                             "Failure Check",
                             "Override WorkingDir",
                             "Output File",
                             "Error File",
                             "Cmd",
                             "Single Instance",
                             "Class Path",
                             "Splash Screen",
                             "Splash Screen Shadow",
                             "Preffer Native Splash Screen",
                             "Prefer Native Splash Screen"};

struct SettingsFiles {
    const char* name;
    const char* settings;  // null: no settings file
    const char* user;      // null: no per-user file
};
const SettingsFiles kFiles[] = {
    {"no files", nullptr, nullptr},
    {"empty file", "", nullptr},
    {"the usual sections", "[Java Runtime Environment]\r\nMain Class=a.B\r\n[Class Path]\r\nClass Path=lib\\a.jar\r\n",
     nullptr},
    {"\"+\" sections only",
     "[Java Runtime Environment+]\r\nMain Class=a.B\r\nVirtual Machine Parameters=-Xmx1m\r\n"
     "[Application+]\r\nFailure Check=Yes\r\n[Class Path+]\r\nClass Path=x.jar\r\n",
     nullptr},
    {"names in other cases and with blanks",
     "[java runtime ENVIRONMENT]\r\nmain class=a.B\r\n[ Application ]\r\nFailure Check=Yes\r\n"
     "[CLASS PATH+]  \r\nClass Path=y.jar\r\n[\tDisplay\x1a]\r\nSplash Screen=s.bmp\r\n",
     nullptr},
    {"near misses and odd lines",
     "Main Class=before.Any\r\n[Java Runtime Environment\r\nMain Class=no.Bracket\r\n[Class-Path]\r\nClass "
     "Path=h.jar\r\n"
     "[Application\xE4]\r\nApplication Type=service\r\n[]\r\nCmd=x\r\n[Display]\r\n[Display]\r\nSplash "
     "Screen=t.bmp\r\n",
     nullptr},
    {"the per-user file from the dialog",
     "[Product Information]\r\nProduct Name=My: App\r\nProduct Code=PC\r\n[Java Runtime Environment]\r\nMain "
     "Class=a.B\r\n"
     "JRE Path=C:\\from-settings\r\n",
     "[Java Runtime Environment]\r\nJRE Path=C:\\chosen\r\n"},
    {"a per-user file without the section",
     "[Product Information]\r\nProduct Name=My App\r\nProduct Code=PC\r\n[Java Runtime Environment+]\r\nMain "
     "Class=a.B\r\n",
     "[Other]\r\nJRE Path=C:\\other\r\n"},
};

class FileSources : public SettingsSources {
public:
    std::string embeddedSettingsText(const std::string&) const override { return std::string(); }
    bool fileExists(const std::string& path) const override { return fileSearchFinds(path); }
};

// A file without a main class is reported; on standard error, no box waits.
class StandardErrorReporter : public Reporter {
public:
    void report(const std::string& text) const override { writeStandardErrorLine(text); }
};

// Where a start of the exe at `modulePath` finds its settings.
StartSettings settingsFor(const std::string& modulePath, const std::string& settingsPath, const std::string& appData) {
    StartSettings settings;
    settings.modulePath = modulePath;
    settings.settingsPath = settingsPath;
    settings.appData = appData;
    return settings;
}

// What the settings pass read, as one text.
std::string loadedSettings(const StartSettings& location, const ProfileReader& reader) {
    StartSettings launcher = location;
    const bool loaded =
        readStartSettings(launcher, CodePage::singleByte(), reader, FileSources(), true, StandardErrorReporter());
    std::string text = loaded ? "loaded" : "not loaded";
    for (const std::string* value :
         {&launcher.productName, &launcher.productCode, &launcher.upgradeCode, &launcher.mainClass,
          &launcher.runtime.jrePath, &launcher.systemPath.value, &launcher.libraryPath.value})
        text += "|" + *value;
    const RuntimeCriteria& runtime = launcher.runtime;
    for (const JavaVersion* v : {&runtime.minimumVersion, &runtime.maximumVersion})
        for (std::int32_t part : v->parts) text += "|" + std::to_string(part);
    for (const std::string& v : runtime.preferredVersions) text += "|" + v;
    for (bool flag : {launcher.isService, runtime.jdkSource, runtime.jreSource, runtime.favorSource,
                      runtime.jrockitAllowed, runtime.javaSoftAllowed, runtime.jrockitPreferred,
                      runtime.javaSoftPreferred, launcher.failureCheck, launcher.overrideWorkingDir})
        text += flag ? "|1" : "|0";
    text += "|" + std::to_string(static_cast<int>(runtime.jvmType));
    for (const SettingText* value :
         {&launcher.classPath, &launcher.vmParameters, &launcher.outputFile, &launcher.errorFile, &launcher.cmd})
        text += "|" + value->value;
    text += "|" + launcher.splash.image;
    return text;
}

TEST(KnownSectionsOnProfileFiles, EveryAnswerIsTheSystemsOwn) {
    for (const SettingsFiles& files : kFiles) {
        SCOPED_TRACE(files.name);
        TempFolder folder;
        const std::string settings = folder.file("run.ini");
        const std::string appData = folder.makeFolder("appdata");
        if (files.settings) ASSERT_TRUE(writeFile(settings, files.settings));
        const UserSettingsLocation user =
            userSettingsLocation(CodePage::singleByte(), folder.file("run.exe"), appData, "My App", "PC");
        if (files.user) {
            folder.makeFolder("appdata\\My App\\PC");
            ASSERT_TRUE(writeFile(user.file, files.user));
        }

        // Key by key, in both files.
        KnownSectionsReader known(plainProfileReader(), systemSectionLister());
        for (const std::string& file : {settings, user.file}) {
            for (const char* section : kSections) {
                for (const std::string& s : {std::string(section), std::string(section) + "+"}) {
                    for (const char* key : kKeys) {
                        EXPECT_EQ(known.read(file, s, key), readProfileString(file, s, key))
                            << file << " [" << s << "] " << key;
                    }
                }
            }
        }

        // And as the loader puts them together, the per-user file included.
        StartSettings context = settingsFor(folder.file("run.exe"), settings, appData);
        KnownSectionsReader fresh(plainProfileReader(), systemSectionLister());
        EXPECT_EQ(loadedSettings(context, fresh), loadedSettings(context, plainProfileReader()));
    }
}

TEST(KnownSectionsOnProfileFiles, ALongSectionListIsReadWhole) {
    TempFolder folder;
    std::string text;
    for (int i = 0; i < 400; ++i)
        text += "[Section number " + std::to_string(i) + "]\r\nk=" + std::to_string(i) + "\r\n";
    text += "[Last]\r\nk=last\r\n";
    const std::string file = folder.write("run.ini", text);
    std::vector<std::string> names;
    ASSERT_TRUE(systemSectionLister().sectionNames(file, names));
    ASSERT_EQ(names.size(), 401u);
    EXPECT_EQ(names.back(), "Last");
    KnownSectionsReader known(plainProfileReader(), systemSectionLister());
    EXPECT_EQ(known.read(file, "Last", "k"), "last");
}

// The dialog's store writes the per-user file that an earlier read found
// absent: the launcher's own reader answers from the written file.
TEST(KnownSectionsOnProfileFiles, TheStoredRuntimeFolderIsReadBack) {
    TempFolder folder;
    const std::string previous = environmentVariable("APPDATA");
    ASSERT_TRUE(SetEnvironmentVariableA("APPDATA", folder.path().c_str()));
    char module[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, module, MAX_PATH);
    ASSERT_TRUE(length > 0 && length < MAX_PATH);
    StartSettings launcher = settingsFor(std::string(module, length), "", folder.path());
    launcher.productName = "My App";
    launcher.productCode = "PC";
    const std::string userFile = userSettingsFilePath(launcher, false, launcher.appData);
    ASSERT_EQ(userFile.rfind(folder.path(), 0), 0u) << userFile;

    EXPECT_EQ(systemProfileReader().read(userFile, kJre, "JRE Path"), "");
    storeConfirmedRuntimeFolder(launcher, "C:\\chosen");
    EXPECT_EQ(systemProfileReader().read(userFile, kJre, "JRE Path"), "C:\\chosen");
    storeConfirmedRuntimeFolder(launcher, "C:\\again");
    EXPECT_EQ(systemProfileReader().read(userFile, kJre, "JRE Path"), "C:\\again");
    SetEnvironmentVariableA("APPDATA", previous.empty() ? nullptr : previous.c_str());
}

// The file as it is now, whatever it was at the first read: a section added
// since, a file created since, and a file that was locked (no sharing) at
// the first read. Each answer is the system's own read of that moment.
TEST(KnownSectionsOnProfileFiles, AFileThatChangedAfterTheFirstReadIsReadAsItIsNow) {
    const std::string before = "[Java Runtime Environment]\r\nMain Class=a.B\r\n";
    const std::string after = before + "[Class Path+]\r\nClass Path=added.jar\r\n";
    enum class Then { Absent, Shorter, Locked };
    for (Then then : {Then::Absent, Then::Shorter, Then::Locked}) {
        SCOPED_TRACE(static_cast<int>(then));
        TempFolder folder;
        const std::string file = folder.file("run.ini");
        KnownSectionsReader known(plainProfileReader(), systemSectionLister());
        {
            UniqueFileHandle lock;
            if (then != Then::Absent) ASSERT_TRUE(writeFile(file, then == Then::Locked ? after : before));
            if (then == Then::Locked) {
                lock.reset(
                    CreateFileA(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
                ASSERT_TRUE(lock);
            }
            EXPECT_EQ(known.read(file, "Class Path+", "Class Path"),
                      readProfileString(file, "Class Path+", "Class Path"));
        }
        if (then != Then::Locked) ASSERT_TRUE(writeFile(file, after));
        EXPECT_EQ(known.read(file, "Class Path+", "Class Path"), "added.jar");
        EXPECT_EQ(known.read(file, "Java Runtime Environment", "Main Class"), "a.B");
    }
}

}  // namespace
