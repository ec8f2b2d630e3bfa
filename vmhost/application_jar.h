#pragma once
// The application's jar carried inside the launcher (placed after the
// image, its offsets positions in the exe, so that the exe is itself a jar),
// and the main class a jar's manifest names. The launcher reads no zip: it
// only looks at the end record at the tail of its own file, and the
// manifest is read through the VM's own java.util.jar.JarFile.
#include <jni.h>

#include <cstdint>
#include <string>

#include "vmhost/java_string.h"

// Whether `tail`, the last tail.size() bytes of a file of `fileSize` bytes
// whose image ends at `imageEnd` (the end of the last section's raw data),
// holds a zip end record that lies after the image and whose central
// directory, by the positions it holds, lies after the image and ends at
// the record. Its comment may end before the file does (a signature that it
// does not cover).
bool tailShowsCarriedJar(const std::string& tail, std::uint64_t fileSize, std::uint64_t imageEnd);

// The same for a signed file whose certificate table starts at `tableStart`
// (the signature covers everything before it but not the table itself):
// the record must lie before the table and its jar end there (up to the
// table's 8-byte alignment) or its comment reach the end of the file, and
// no record that a zip reader could take may lie in or after the table.
// False when `tableStart` is not after the image. `tableStart` is at most
// `fileSize` and not 0.
bool signedTailShowsCarriedJar(const std::string& tail, std::uint64_t fileSize, std::uint64_t imageEnd,
                               std::uint64_t tableStart);

// The value of the main section's "Main-Class" attribute in a manifest's
// text, read as java.util.jar.Manifest reads it: lines ended by CR LF, LF
// or CR (a last line without its end is not read) of at most 512 bytes
// with their end; "Name: value" with a name of 1 to 70 letters, digits,
// "_" and "-", one blank after the colon; a line that starts with one blank
// continues the one before; sections after the first empty line, each
// starting with "Name: "; the last of duplicate names (compared without
// regard to case) wins. The value without characters up to the blank at
// either end. False when the manifest is malformed anywhere, or the main
// section names no main class or an empty one.
bool manifestMainClass(const std::string& manifest, std::string& mainClass);

// Whether a main class name from a manifest (UTF-8) may be handed to the
// VM: valid modified UTF-8 (no four-byte form, no overlong form), no
// control character, ";" or "[", and non-empty parts between "." or "/".
bool isClassNameText(const std::string& name);

// The "Main-Class" of the jar at `path` (text in the ANSI code page), read
// through the VM: java.util.jar.JarFile, its "META-INF/MANIFEST.MF" entry
// and the entry's stream, which is all every class library has. The value
// is UTF-8. False when the jar cannot be opened, has no manifest or the
// manifest no main class; a Java exception on the way is printed.
bool jarMainClass(JNIEnv* env, const TextDecoder& decoder, const std::string& path, std::string& mainClass);

// ---- Win32 glue ------------------------------------------------------------

// Whether the executable at `modulePath` (this process's own) carries a jar:
// its image is the one mapped at the process's base, and the file's tail
// after it is read only when the file is longer than the image.
bool executableCarriesJar(const std::string& modulePath);
