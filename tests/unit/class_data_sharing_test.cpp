#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "vmhost/class_data_sharing.h"

namespace {

using Texts = std::vector<std::string>;

JavaVersion parsed(const std::string& text) {
    JavaVersion v;
    v.parse(CodePage::singleByte(), text, 0);
    return v;
}

TEST(ClassDataSharing, SupportFollowsTheFeatureVersion) {
    const struct {
        const char* version;
        ArchiveSupport support;
    } cases[] = {
        {"", ArchiveSupport::None},
        {"1.8.0_392", ArchiveSupport::None},
        {"11.0.21", ArchiveSupport::None},
        {"12.0.2", ArchiveSupport::None},
        {"13", ArchiveSupport::WrittenAtExit},
        {"17.0.15", ArchiveSupport::WrittenAtExit},
        {"18.0.2.1", ArchiveSupport::WrittenAtExit},
        {"19", ArchiveSupport::AutoCreated},
        {"25.0.3", ArchiveSupport::AutoCreated},
    };
    for (const auto& c : cases) EXPECT_EQ(archiveSupport(parsed(c.version)), c.support) << c.version;
}

// The name holds the version and a digest that changes with each input.
TEST(ClassDataSharing, TheNameHoldsTheVersionAndTheDigest) {
    const struct {
        const char* version;
        std::uint32_t digest;
        const char* name;
    } cases[] = {
        {"17.0.15", 0x01234567u, "17.0.15-01234567"},
        {"21", 0xf, "21.0-0000000f"},
        {"1.8.0_392", 0xfedcba98u, "1.8.0.392-fedcba98"},
    };
    for (const auto& c : cases) EXPECT_EQ(archiveName(parsed(c.version), c.digest), c.name);

    // FNV-1a of "a" and of nothing, as published.
    EXPECT_EQ(archiveDigest(kArchiveDigestStart, "a", 1), 0xe40c292cu);
    EXPECT_EQ(archiveDigest(kArchiveDigestStart, "", 0), kArchiveDigestStart);
    // Continued piece by piece, the same as in one piece.
    EXPECT_EQ(archiveDigest(archiveDigest(kArchiveDigestStart, "ab", 2), "c", 1),
              archiveDigest(kArchiveDigestStart, "abc", 3));
    std::set<std::uint32_t> digests;
    for (const char* text : {"C:\\App\\a.jar", "C:\\App\\b.jar", "C:\\App\\a.jaR", "C:\\App\\a.jar;"})
        EXPECT_TRUE(digests.insert(archiveDigest(kArchiveDigestStart, text, std::strlen(text))).second) << text;
}

class FakeFiles : public ArchiveFiles {
public:
    bool exists(const std::string& path) override { return files.count(path) != 0; }
    bool canWrite(const std::string& path, const std::string& folder) override {
        probed.push_back(folder + "|" + path);
        return writable;
    }
    bool replace(const std::string& from, const std::string& to) override {
        if (!renames || !files.count(from)) return false;
        files[to] = files[from];
        files.erase(from);
        return true;
    }
    void removeOthers(const std::string& folder, const std::string& keep) override {
        for (auto it = files.begin(); it != files.end();) {
            const bool inFolder = it->first.rfind(folder, 0) == 0 && it->first.find('\\', folder.size()) == std::string::npos;
            it = inFolder && it->first != keep && !inUse.count(it->first) ? files.erase(it) : std::next(it);
        }
    }
    void remove(const std::string& path) override { files.erase(path); }

    std::map<std::string, std::string> files;
    std::set<std::string> inUse;
    Texts probed;
    bool writable = true;
    bool renames = true;
};

const std::string folder = "L\\Demo\\PC-7\\run\\";
const std::string name = "17.0.15-01234567";

// The first start writes under its own name and the end makes that the
// archive; the next start maps it. Before 19 the VM writes with the
// option of the first start alone; from 19 on the option that also maps
// and refreshes it is given either way.
TEST(ClassDataSharing, OptionsFollowTheVersion) {
    const std::string archive = folder + name + ".jsa";
    const std::string written = folder + name + ".4242.tmp";
    const struct {
        const char* version;
        Texts first, next;
    } cases[] = {
        {"11.0.21", {}, {}},
        {"", {}, {}},
        {"13", {"-Xshare:auto", "-XX:+VerifySharedSpaces", "-Xlog:cds=off", "-XX:ArchiveClassesAtExit=" + written},
         {"-Xshare:auto", "-XX:+VerifySharedSpaces", "-Xlog:cds=off", "-XX:SharedArchiveFile=" + archive}},
        {"18.0.2.1", {"-Xshare:auto", "-XX:+VerifySharedSpaces", "-Xlog:cds=off", "-XX:ArchiveClassesAtExit=" + written},
         {"-Xshare:auto", "-XX:+VerifySharedSpaces", "-Xlog:cds=off", "-XX:SharedArchiveFile=" + archive}},
        {"19", {"-Xshare:auto", "-XX:+VerifySharedSpaces", "-Xlog:cds=off", "-XX:+AutoCreateSharedArchive", "-XX:SharedArchiveFile=" + written},
         {"-Xshare:auto", "-XX:+VerifySharedSpaces", "-Xlog:cds=off", "-XX:+AutoCreateSharedArchive", "-XX:SharedArchiveFile=" + archive}},
        {"25.0.3", {"-Xshare:auto", "-XX:+VerifySharedSpaces", "-Xlog:cds=off", "-XX:+AutoCreateSharedArchive", "-XX:SharedArchiveFile=" + written},
         {"-Xshare:auto", "-XX:+VerifySharedSpaces", "-Xlog:cds=off", "-XX:+AutoCreateSharedArchive", "-XX:SharedArchiveFile=" + archive}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        FakeFiles files;
        // The options go after those already there.
        Texts options = {"-Djava.class.path=app.jar"};
        ArchivePlan first;
        planArchive(first, archiveSupport(parsed(c.version)), folder, name, 4242, files, options);
        Texts expected = {"-Djava.class.path=app.jar"};
        expected.insert(expected.end(), c.first.begin(), c.first.end());
        EXPECT_EQ(options, expected);
        EXPECT_EQ(files.probed, c.first.empty() ? Texts{} : Texts{folder + "|" + written});
        EXPECT_EQ(first.written, c.first.empty() ? "" : written);

        files.files[written] = "archive";
        finishArchive(first, files);
        if (c.first.empty()) continue;
        EXPECT_EQ(files.files, (std::map<std::string, std::string>{{archive, "archive"}}));
        EXPECT_TRUE(first.written.empty());
        // Once only: a second call (at System.exit, then after the VM ended) does nothing.
        files.files[written] = "again";
        finishArchive(first, files);
        EXPECT_EQ(files.files[archive], "archive");
        files.files.erase(written);

        files.probed.clear();
        options.clear();
        ArchivePlan next;
        planArchive(next, archiveSupport(parsed(c.version)), folder, name, 4243, files, options);
        EXPECT_EQ(options, c.next);
        EXPECT_TRUE(next.written.empty());
        EXPECT_TRUE(files.probed.empty());
        finishArchive(next, files);
        EXPECT_EQ(files.files, (std::map<std::string, std::string>{{archive, "archive"}}));
    }
}

// A new archive replaces the application's older ones, finished or left
// half written by a start that ended badly, and leaves alone what another
// start uses and what lies outside the folder.
TEST(ClassDataSharing, ANewArchiveRemovesTheOlderOnes) {
    FakeFiles files;
    Texts options;
    ArchivePlan plan;
    planArchive(plan, ArchiveSupport::WrittenAtExit, folder, name, 4242, files, options);
    const Texts kept = {"L\\Demo\\PC-7\\run.ini", "L\\Demo\\PC-7\\other\\17.0.2-01234567.jsa",
                        folder + "17.0.15-fedcba98.17.tmp"};
    const Texts older = {folder + "17.0.2-01234567.jsa", folder + "17.0.15-fedcba98.jsa"};
    for (const std::string& path : kept) files.files[path] = "x";
    for (const std::string& path : older) files.files[path] = "x";
    files.inUse.insert(kept.back());

    // A VM that wrote nothing (the disk filled up) leaves everything as it was.
    ArchivePlan failed = plan;
    finishArchive(failed, files);
    EXPECT_EQ(files.files.size(), kept.size() + older.size());

    files.files[plan.written] = "new";
    finishArchive(plan, files);
    Texts left;
    for (const auto& [path, content] : files.files) left.push_back(path);
    Texts expected = kept;
    expected.push_back(plan.archive);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    EXPECT_EQ(files.files[plan.archive], "new");
}

// No room or right to write: no options. A file the VM wrote that cannot
// become the archive: removed, nothing left.
TEST(ClassDataSharing, WhatCannotBeWrittenLeavesNothing) {
    for (bool writable : {false, true}) {
        SCOPED_TRACE(writable);
        FakeFiles files;
        files.writable = writable;
        files.renames = false;
        Texts options;
        ArchivePlan plan;
        planArchive(plan, ArchiveSupport::AutoCreated, folder, name, 4242, files, options);
        EXPECT_EQ(options.empty(), !writable);
        EXPECT_EQ(plan.archive.empty(), !writable);
        if (writable) files.files[plan.written] = "new";
        finishArchive(plan, files);
        EXPECT_TRUE(files.files.empty());
    }
}

}  // namespace
