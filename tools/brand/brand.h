#pragma once
// Branding a built launcher: its icon, version information, manifest and
// embedded settings block replaced, every other resource kept byte for byte.
#include <optional>
#include <string>
#include <vector>

#include "tools/brand/bytes.h"
#include "tools/brand/manifest_edit.h"

struct BrandRequest {
    std::optional<Bytes> iconFile;                                            // the .ico file's bytes
    std::optional<std::string> productName, company, description, copyright;  // UTF-8
    std::optional<std::string> fileVersion, productVersion;                   // "1.2.3.4"
    std::optional<Bytes> manifest;
    ManifestEdits manifestEdits;             // made in `manifest`, or else in the input's own
    std::optional<Bytes> embeddedBlock;      // RCDATA 8000 as it is to be stored
    std::optional<std::string> downloadUrl;  // the JRE Not Found dialog's link
    std::optional<Bytes> jar;                // the application's jar, carried after the image
    std::string outputFileName;              // OriginalFilename, e.g. "MyApp.exe"
};

enum class BrandResult {
    Branded,
    BadRequest,   // a version or text that cannot be stored
    NotPeImage,   // the input is no PE image, or its resources cannot be rebuilt,
                  // or it lacks what is to be replaced (the download address)
    Signed,       // the input carries an Authenticode signature
    BadIcon,      // the .ico is not one
    BadManifest,  // the manifest is not one
    BadJar,       // the jar is not a zip that can be carried
};

// The branded copy of `input` in `output`; on failure `error` says why and
// `output` is empty. The version information is edited in every language
// the input has it in, each string table named by a Translation entry;
// `replaced`, when given, lists what was replaced or edited.
BrandResult brandExecutable(const Bytes& input, const BrandRequest& request, Bytes& output, std::string& error,
                            std::vector<std::string>* replaced = nullptr);

// The application manifest `input` carries (empty when it has none).
BrandResult readManifest(const Bytes& input, Bytes& manifest, std::string& error);

// The resource identifier of the embedded settings block (RCDATA).
constexpr uint16_t kEmbeddedSettingsId = 8000;
