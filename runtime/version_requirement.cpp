#include "runtime/version_requirement.h"

#include "base/messages.h"
#include "resources/resource_ids.h"

std::string requirementText(const JavaVersion& minimum, const JavaVersion& maximum) {
    bool hasMinimum = !isUnset(minimum);
    bool hasMaximum = !isUnset(maximum);
    if (!hasMinimum && !hasMaximum) return formatMessage(loadString(IDS_LATEST_VERSION), {});
    if (!hasMinimum) return formatMessage(loadString(IDS_MAXIMUM_VERSION), {format(maximum)});
    if (!hasMaximum) return formatMessage(loadString(IDS_MINIMUM_VERSION), {format(minimum)});
    if (equal(minimum, maximum)) return formatMessage(loadString(IDS_VERSION_REQUIRED), {format(minimum)});
    return formatMessage(loadString(IDS_VERSION_BETWEEN), {format(minimum), format(maximum)});
}

std::string jreNotFoundMessage(JvmType jvmType, const JavaVersion& minimum, const JavaVersion& maximum) {
    unsigned id = jvmType == JvmType::Server ? IDS_JRE_NOT_FOUND_SERVER : IDS_JRE_NOT_FOUND;
    return formatMessage(loadString(id), {requirementText(minimum, maximum)});
}

std::string otherArchitectureMessage() {
    const bool own64 = sizeof(void*) == 8;
    return formatMessage(loadString(IDS_OTHER_ARCHITECTURE),
                         {own64 ? "32-bit" : "64-bit", own64 ? "64-bit" : "32-bit"});
}
