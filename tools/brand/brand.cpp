#include "tools/brand/brand.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "tools/brand/icon_file.h"
#include "tools/brand/pe_image.h"
#include "tools/brand/resource_tree.h"
#include "tools/brand/version_info.h"
#include "resources/resource_ids.h"

namespace {

constexpr uint16_t kManifestId = 1;  // CREATEPROCESS_MANIFEST_RESOURCE_ID

bool isType(const Resource& r, uint16_t type) { return r.type.isId && r.type.id == type; }

// The first resource of `type` in lookup order, or null.
const Resource* firstOfType(const std::vector<Resource>& list, uint16_t type) {
    for (const Resource& r : list)
        if (isType(r, type)) return &r;
    return nullptr;
}

void removeWhere(std::vector<Resource>& list, uint16_t type, const ResourceName& name) {
    list.erase(
        std::remove_if(list.begin(), list.end(), [&](const Resource& r) { return isType(r, type) && r.name == name; }),
        list.end());
}

bool replaceIcon(std::vector<Resource>& list, const std::vector<IconImage>& images, uint16_t fallbackLanguage) {
    const Resource* old = firstOfType(list, ResourceTypeGroupIcon);
    ResourceName groupName = old ? old->name : ResourceName::number(1);
    uint16_t language = old ? old->language : fallbackLanguage;

    // Images of the replaced group go with it, unless another group shares them.
    std::set<uint16_t> dropped, kept;
    for (const Resource& r : list) {
        if (!isType(r, ResourceTypeGroupIcon)) continue;
        for (uint16_t id : iconGroupIds(r.data)) (r.name == groupName ? dropped : kept).insert(id);
    }
    removeWhere(list, ResourceTypeGroupIcon, groupName);
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Resource& r) {
                                  return isType(r, ResourceTypeIcon) && r.name.isId && dropped.count(r.name.id) &&
                                         !kept.count(r.name.id);
                              }),
               list.end());

    std::set<uint16_t> used;
    for (const Resource& r : list)
        if (isType(r, ResourceTypeIcon) && r.name.isId) used.insert(r.name.id);
    std::vector<uint16_t> ids;
    for (uint16_t id = 1; id != 0 && ids.size() < images.size(); ++id)
        if (!used.count(id)) ids.push_back(id);
    if (ids.size() < images.size()) return false;
    for (size_t i = 0; i < images.size(); ++i)
        list.push_back(Resource{ResourceName::number(ResourceTypeIcon), ResourceName::number(ids[i]), language, 0,
                                images[i].data});
    list.push_back(
        Resource{ResourceName::number(ResourceTypeGroupIcon), groupName, language, 0, buildIconGroup(images, ids)});
    return true;
}

std::string baseName(const std::string& fileName) {
    size_t dot = fileName.rfind('.');
    return dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
}

std::string hex4(uint16_t v) {
    char buf[5];
    std::snprintf(buf, sizeof buf, "%04X", v);
    return buf;
}

// A string-table block: 16 counted UTF-16 strings, identifiers 16 * (name - 1) onwards.
bool parseStringBlock(const Bytes& data, std::vector<std::u16string>& strings) {
    strings.assign(16, std::u16string());
    size_t at = 0;
    for (size_t i = 0; i < 16; ++i) {
        uint16_t length;
        if (!read16(data, at, length) || !inRange(data, at + 2, size_t(length) * 2)) return false;
        for (size_t k = 0; k < length; ++k) strings[i].push_back(char16_t(peek16(data, at + 2 + 2 * k)));
        at += 2 + size_t(length) * 2;
    }
    return true;
}

Bytes serializeStringBlock(const std::vector<std::u16string>& strings, const Bytes& original, size_t originalEnd) {
    Bytes out;
    for (const std::u16string& s : strings) {
        append16(out, uint16_t(s.size()));
        for (char16_t c : s) append16(out, uint16_t(c));
    }
    // Whatever followed the 16 strings stays.
    out.insert(out.end(), original.begin() + originalEnd, original.end());
    return out;
}

size_t stringBlockEnd(const std::vector<std::u16string>& strings) {
    size_t end = 0;
    for (const std::u16string& s : strings) end += 2 + 2 * s.size();
    return end;
}

// The download address is string IDS_DOWNLOAD_ADDRESS of every language's
// string table; every other string stays as it was.
bool replaceDownloadAddress(std::vector<Resource>& list, const std::u16string& address, std::string& languages) {
    const uint16_t block = IDS_DOWNLOAD_ADDRESS / 16 + 1, index = IDS_DOWNLOAD_ADDRESS % 16;
    bool found = false;
    for (Resource& r : list) {
        if (!isType(r, ResourceTypeString) || r.name != ResourceName::number(block)) continue;
        std::vector<std::u16string> strings;
        if (!parseStringBlock(r.data, strings) || strings[index].empty()) continue;
        size_t end = stringBlockEnd(strings);
        strings[index] = address;
        r.data = serializeStringBlock(strings, r.data, end);
        languages += (found ? ", " : "") + hex4(r.language);
        found = true;
    }
    return found;
}

bool looksLikeManifest(const Bytes& m) {
    static const char tag[] = "<assembly";
    return std::search(m.begin(), m.end(), tag, tag + sizeof tag - 1) != m.end();
}

}  // namespace

BrandResult brandExecutable(const Bytes& input, const BrandRequest& request, Bytes& output, std::string& error,
                            std::vector<std::string>* replaced) {
    output.clear();
    VersionEdits edits;
    if (request.fileVersion && !parseVersionNumber(*request.fileVersion, edits.fileVersion)) {
        error = "the file version \"" + *request.fileVersion + "\" is not up to four numbers of 0 to 65535";
        return BrandResult::BadRequest;
    }
    if (request.productVersion && !parseVersionNumber(*request.productVersion, edits.productVersion)) {
        error = "the product version \"" + *request.productVersion + "\" is not up to four numbers of 0 to 65535";
        return BrandResult::BadRequest;
    }
    edits.setFileVersion = bool(request.fileVersion);
    edits.setProductVersion = bool(request.productVersion);
    struct Text {
        const char16_t* key;
        std::optional<std::string> value;
    };
    std::optional<std::string> fileName, internalName;
    if (!request.outputFileName.empty()) {
        fileName = request.outputFileName;
        internalName = baseName(request.outputFileName);
    }
    std::vector<Text> texts = {{u"CompanyName", request.company},      {u"FileDescription", request.description},
                               {u"FileVersion", request.fileVersion},  {u"InternalName", internalName},
                               {u"LegalCopyright", request.copyright}, {u"OriginalFilename", fileName},
                               {u"ProductName", request.productName},  {u"ProductVersion", request.productVersion}};
    for (const Text& t : texts) {
        if (!t.value) continue;
        std::u16string wide;
        if (!utf8ToUtf16(*t.value, wide)) {
            error = "the text \"" + *t.value + "\" is not UTF-8";
            return BrandResult::BadRequest;
        }
        edits.strings.emplace_back(t.key, wide);
    }

    std::u16string address;
    if (request.downloadUrl) {
        // The launcher reads its strings in the ANSI code page, and an
        // address is ASCII (anything else percent-encoded).
        const std::string& url = *request.downloadUrl;
        bool plain = !url.empty() && url.size() <= 2048;
        for (char c : url) plain = plain && c > ' ' && c < 0x7F;
        if (!plain) {
            error = "the download address \"" + url +
                    "\" is not an address: printable ASCII without blanks, "
                    "up to 2048 characters (percent-encode anything else)";
            return BrandResult::BadRequest;
        }
        address.assign(url.begin(), url.end());
    }

    PeImage image;
    if (!image.parse(input, error)) return BrandResult::NotPeImage;
    if (image.isSigned()) {
        error =
            "the input carries an Authenticode signature, which rewriting would break: brand the unsigned "
            "launcher first and sign the branded copy afterwards";
        return BrandResult::Signed;
    }
    std::vector<Resource> resources;
    if (!image.readResources(input, resources, error)) return BrandResult::NotPeImage;

    std::vector<IconImage> images;
    if (request.iconFile && !parseIconFile(*request.iconFile, images, error)) return BrandResult::BadIcon;
    if (request.manifest && !looksLikeManifest(*request.manifest)) {
        error = "not a manifest: it has no <assembly> element";
        return BrandResult::BadManifest;
    }

    std::vector<std::string> done;
    // Version information: edited in every language the input has it in
    // (Windows shows the one of the user's language), or made in English.
    uint16_t language = 0x0409;
    bool anyVersion = false;
    std::string versionLanguages;
    for (Resource& r : resources) {
        if (!isType(r, ResourceTypeVersion)) continue;
        if (!anyVersion) language = r.language;
        VersionNode version;
        if (!parseVersionInfo(r.data, version, error) || !editVersionInfo(version, edits, error))
            return BrandResult::NotPeImage;
        r.data = serializeVersionInfo(version);
        if (r.data.empty()) {
            error = "the version texts are too long for the version information";
            return BrandResult::BadRequest;
        }
        versionLanguages += (anyVersion ? ", " : "") + hex4(r.language);
        anyVersion = true;
    }
    if (!anyVersion) {
        VersionNode version = emptyVersionInfo();
        if (!editVersionInfo(version, edits, error)) return BrandResult::NotPeImage;
        Resource fresh{ResourceName::number(ResourceTypeVersion), ResourceName::number(1), language, 0,
                       serializeVersionInfo(version)};
        if (fresh.data.empty()) {
            error = "the version texts are too long for the version information";
            return BrandResult::BadRequest;
        }
        resources.push_back(fresh);
        versionLanguages = hex4(language) + ", new";
    }
    done.push_back("version information (" + versionLanguages + ")");

    if (request.iconFile && !replaceIcon(resources, images, language)) {
        error = "not an icon file for this launcher: more images than free icon identifiers";
        return BrandResult::BadIcon;
    }
    if (request.iconFile) done.push_back("icon (" + std::to_string(images.size()) + " images)");

    if (request.manifest) {
        const Resource* old = nullptr;
        for (const Resource& r : resources)
            if (isType(r, ResourceTypeManifest) && r.name == ResourceName::number(kManifestId)) old = &r;
        uint16_t manifestLanguage = old ? old->language : 0;
        removeWhere(resources, ResourceTypeManifest, ResourceName::number(kManifestId));
        resources.push_back(Resource{ResourceName::number(ResourceTypeManifest), ResourceName::number(kManifestId),
                                     manifestLanguage, 0, *request.manifest});
        done.push_back("manifest");
    }
    if (request.manifestEdits.any()) {
        Resource* current = nullptr;
        for (Resource& r : resources)
            if (isType(r, ResourceTypeManifest) && r.name == ResourceName::number(kManifestId)) current = &r;
        std::string edited;
        if (!current) {
            error = "the input carries no manifest to edit: give one with --manifest";
            return BrandResult::BadManifest;
        }
        if (!editManifest(std::string(current->data.begin(), current->data.end()), request.manifestEdits, edited,
                          error))
            return BrandResult::BadManifest;
        current->data.assign(edited.begin(), edited.end());
        std::string what;
        const ManifestEdits& e = request.manifestEdits;
        if (e.executionLevel) what += "execution level " + *e.executionLevel;
        if (e.longPathAware) what += (what.empty() ? "" : ", ") + std::string("long-path aware");
        if (e.dpiAwareness) what += (what.empty() ? "" : ", ") + ("DPI awareness " + *e.dpiAwareness);
        if (request.manifest) done.pop_back();
        done.push_back("manifest (" + std::string(request.manifest ? "replaced, " : "") + what + ")");
    }

    if (request.embeddedBlock) {
        removeWhere(resources, ResourceTypeRcData, ResourceName::number(kEmbeddedSettingsId));
        resources.push_back(Resource{ResourceName::number(ResourceTypeRcData),
                                     ResourceName::number(kEmbeddedSettingsId), 0, 0, *request.embeddedBlock});
        done.push_back("embedded settings block");
    }

    if (request.downloadUrl) {
        std::string languages;
        if (!replaceDownloadAddress(resources, address, languages)) {
            error = "not a launcher: it has no download address (string " + std::to_string(IDS_DOWNLOAD_ADDRESS) +
                    ") to replace";
            return BrandResult::NotPeImage;
        }
        done.push_back("download address (" + languages + ")");
    }

    if (!image.withResources(input, resources, output, error)) {
        output.clear();
        return BrandResult::NotPeImage;
    }
    if (replaced) *replaced = done;
    return BrandResult::Branded;
}

BrandResult readManifest(const Bytes& input, Bytes& manifest, std::string& error) {
    manifest.clear();
    PeImage image;
    if (!image.parse(input, error)) return BrandResult::NotPeImage;
    std::vector<Resource> resources;
    if (!image.readResources(input, resources, error)) return BrandResult::NotPeImage;
    for (const Resource& r : resources)
        if (isType(r, ResourceTypeManifest) && r.name == ResourceName::number(kManifestId)) manifest = r.data;
    return BrandResult::Branded;
}
