#include "runtime/runtime_sources.h"

#include "base/trace.h"
#include "runtime/source_summary.h"

namespace {

bool isAllZero(const JavaVersion& v) {
    return v.parts[0] == 0 && v.parts[1] == 0 && v.parts[2] == 0 && v.parts[3] == 0;
}

}  // namespace

bool withinBounds(const RuntimeCriteria& criteria, const JavaVersion& version) {
    // An all-zero maximum is a failed parse and means no upper bound.
    if (!isAllZero(criteria.maximumVersion) && compare(version, criteria.maximumVersion) > 0) return false;
    return compare(version, criteria.minimumVersion) >= 0;
}

std::string versionRange(const RuntimeCriteria& criteria) {
    auto bound = [](const JavaVersion& v) { return isUnset(v) ? std::string("any") : format(v); };
    return bound(criteria.minimumVersion) + " to " + bound(criteria.maximumVersion);
}

const char* noVmLibrary(JvmType type) {
    return type == JvmType::Server ? "not chosen: no server VM (JVM Type server)" : "not chosen: no VM library";
}

const char* noVmLibraryVerdict(JvmType type) {
    return type == JvmType::Server ? sourceVerdict::noServerVm : sourceVerdict::noVmLibrary;
}

void traceSourceSummary(const char* keyPath, const SourceSummary& summary) {
    trace("runtime", {"registry HKLM\\", keyPath, ": ", summary.text()});
}

void traceKeyNotSearched(const char* keyPath) {
    trace("runtime", {"registry HKLM\\", keyPath, ": not searched (JVM Source, VM Provider)"});
}

bool isKeySearched(const RuntimeCriteria& criteria, const RuntimeRegistryKey& key) {
    bool kind = criteria.favorSource || (key.developmentKit ? criteria.jdkSource : criteria.jreSource);
    bool provider = key.javaSoft ? criteria.javaSoftAllowed || criteria.javaSoftPreferred
                                 : criteria.jrockitAllowed || criteria.jrockitPreferred;
    return kind && provider;
}

bool endsWithBackslash(const CodePage& cp, const std::string& text) {
    return !text.empty() && findLastChar(cp, text, '\\') == text.size() - 1;
}

std::string asFolder(const CodePage& cp, const std::string& path) {
    return endsWithBackslash(cp, path) ? path : path + '\\';
}

